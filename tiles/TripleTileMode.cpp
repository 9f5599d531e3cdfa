/*
 * Answers the driver's state query with a JSON snapshot of the open triple-tile window. The
 * registered function looks up the window and reads its board and model anew on each query,
 * without changing them. Tiles are referred to by index throughout, so the row, the temporary
 * slots and the undo entry can be matched with the tile list.
 */
#include "tiles/TripleTileMode.h"

#include <algorithm>

#include "engine/driver/Driver.h"
#include "tiles/DailyPlay.h"
#include "tiles/TileCheckerboard.h"
#include "tiles/TripleTile.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/UIManager.h"

namespace {

using Json = nlohmann::ordered_json;

// Keeps the order of the given list, so the row reads from its first slot on.
Json IndicesOf(const std::vector<TripleTile*>& tiles) {
  Json a = Json::array();
  for (const TripleTile* t : tiles) a.push_back(t->index);
  return a;
}

// Where a tile is. A triple leaves the row 0.1 s after its tap and is hidden at 0.75 s; in between it
// counts as eliminated already, while "eliminated" counts the hidden ones.
const char* PlaceOf(const TileCheckerboard& board, const TripleTile* t) {
  // The row is asked first: a fresh triple is flagged at its tap but stays in the row for another
  // 0.1 s.
  if (board.InRow(t)) return "row";
  if (board.InTemporarySlots(t)) return "temporary";
  if (t->eliminating) return "eliminated";
  return "board";
}

Json BoardState() {
  auto window = std::static_pointer_cast<UITripleTileWindow>(UIManager::Find(typeid(UITripleTileWindow)));
  TileCheckerboard* board = window ? window->Board() : nullptr;
  // Covers both a closed window and one that has no board.
  if (!board) {
    Json e;
    e["ok"] = false;
    e["error"] = "no triple-tile window is open";
    return e;
  }
  Json a;
  a["ok"] = true;
  a["levelIndex"] = window->GetLevelIndex();
  a["busy"] = board->IsBusy();
  a["row"] = IndicesOf(board->currentCollectionSlots);
  a["temporary"] = IndicesOf(board->temporarySlotsOfPiece);
  const TripleTile* undo = window->model ? window->model->previousTripleTileOfPiece : nullptr;
  a["undo"] = undo ? Json(undo->index) : Json(nullptr);
  a["eliminated"] = board->EliminatedCount();
  const TripleTileModel* m = window->model.get();
  // Without a model each prop reads as unused.
  a["props"] = {{"moveOutUsed", m && m->moveOutUsed},
                {"undoUsed", m && m->undoUsed},
                {"shuffleUsed", m && m->shuffleUsed},
                {"reviveUsed", m && m->reviveUsed}};
  // Indexed by the numeric value of the window's Prop, so the order here must follow that enum.
  static const char* const kPropNames[] = {"moveOut", "undo", "shuffle"};
  const auto open = window->OpenProp();
  a["propPopup"] = open ? Json(kPropNames[static_cast<int>(*open)]) : Json(nullptr);
  Json tiles = Json::array();
  for (const TripleTile* t : board->allTripleTileOfPiece) {
    Json j;
    j["index"] = t->index;
    j["type"] = t->tileType;
    j["layer"] = t->layer;
    j["place"] = PlaceOf(*board, t);
    j["covered"] = t->isCovered;
    tiles.push_back(j);
  }
  a["tiles"] = tiles;
  return a;
}

}  // namespace

// Hands over the function itself, not a snapshot, so registering needs no open window.
void RegisterTripleTileDriverState() {
  eng::Driver::Get().RegisterState("tiles", BoardState);
  daily::RegisterDailyDriverState();
}
