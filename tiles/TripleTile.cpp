/*
 * Runs one tile's life from the board through the row to its elimination, or back to the board.
 * Init gives it a face, remembers its place and subscribes it to the tiles lying over it. A tap
 * inserts it into the board's row and notifies the tiles beneath, and then its sequence either
 * settles the tile or eliminates a triple. The board's busy flag blocks further taps until the row
 * is up to date, 0.1 s later, while the animations run on. The row, the temporary slots and the
 * busy flag belong to the board and are shared by its tiles.
 */
#include "tiles/TripleTile.h"

#include <algorithm>
#include <cmath>

#include "app/RequestFailedToast.h"
#include "audio_text/SoundEffect.h"
#include "engine/device/Device.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "tiles/TileCheckerboard.h"
#include "tiles/TileShared.h"
#include "tiles/UITripleTileWindow.h"
#include "wallet/WalletBridge.h"

namespace {

constexpr float kRowStep = 0.1f;  // busy time; the settle check and the row's removal of a triple
constexpr float kGrowSeconds = 0.15f;
constexpr float kShrinkSeconds = 0.35f;
constexpr float kFlySeconds = 0.25f;
// By now the scaling (0.15 + 0.35 = 0.5 s) and the tapped tile's flight (0.1 + 0.25 = 0.35 s) are
// over.
constexpr float kGatherAt = 0.6f;  // the triple flies together
constexpr float kGatherSeconds = 0.15f;
constexpr float kRowScale = 0.9f;
constexpr float kReturnSeconds = 0.2f;

}  // namespace

void TripleTile::Bind() {
  eng::Node* n = node();
  selfColor = n->get<eng::Image>();
  button = n->getOrAdd<eng::Button>();
  if (eng::Node* m = n->find("spr_Mask")) mask = m->get<eng::Image>();
  // Clearing first keeps a repeated Bind from handling one tap twice.
  button->onClick.RemoveAll();
  button->onClick.Add([this] { OnTileClick(); });
}

void TripleTile::SetFace(const std::string& imageName) {
  const TileImage* image = tileOfCheckerboard ? tileOfCheckerboard->FindImage(imageName) : nullptr;
  if (!image) {
    eng::Log::Errorf("TripleTile: no tile image named {0}", imageName);
    // The name still becomes the type, so tiles sharing the missing image match one another; the
    // sprite stays as it was.
    tileType = imageName;
    return;
  }
  tileType = image->name;
  if (selfColor) selfColor->sprite = image->sprite;
  eng::Node::markChanged();
}

eng::TweenHandle TripleTile::MoveTo(eng::Vec3 target, float seconds, eng::EaseType ease, float delay) {
  move_.Kill();
  moveTarget_ = target;
  move_ = eng::tween::Move(node(), target, seconds).SetEase(ease).SetDelay(delay);
  return move_;
}

bool TripleTile::MovingTo(eng::Vec3 target) const {
  // Without an active move the answer is false, even when the tile already stands at target.
  return move_.IsActive() && std::abs(moveTarget_.x - target.x) < 1e-4f &&
         std::abs(moveTarget_.y - target.y) < 1e-4f && std::abs(moveTarget_.z - target.z) < 1e-4f;
}

void TripleTile::Init(const std::string& type, int layerIndex, const std::vector<TripleTile*>& coveringList,
                      TileCheckerboard* board) {
  tileOfCheckerboard = board;
  // The layout's ordinary types go through the level's random picture map; both specials keep theirs.
  std::string imageName = type;
  if (!game::TileRules::IsSpecialType(type) && board) {
    const auto& map = board->NameMapName();
    if (auto it = map.find(type); it != map.end())
      imageName = it->second;
    else
      eng::Log::Errorf("TripleTile: the layout type {0} is no tile image", type);
  }
  SetFace(imageName);
  layer = layerIndex;
  // The node must already be placed, sized and parented: ReturnToBoard restores exactly what is
  // recorded from here on.
  initPosition = node()->worldPosition();
  initAnchoredPosition = node()->rt.anchoredPosition;
  boardSize = node()->rt.sizeDelta;
  initFatherTransform = node()->parent() ? node()->parent()->handle() : eng::NodeHandle();
  if (!coveringList.empty()) {
    // Each covering tile gets its own listener, and the list holds those still to leave. A tile
    // that starts uncovered gets no list at all.
    Cover();
    overThisTripleTileOfPieces = coveringList;
    for (TripleTile* c : coveringList)
      c->eliminateCallBack.Add([this](TripleTile* t) { OnCoveringTileLeft(t); }, node());
  } else {
    Uncover();
  }
}

// Changes the look and the tap state only; the list of covering tiles is the caller's to keep in
// step.
void TripleTile::Cover() {
  if (mask) mask->node()->setActive(true);
  DisableClick();
  isCovered = true;
  eng::Node::markChanged();
}

void TripleTile::Uncover() {
  if (mask) mask->node()->setActive(false);
  EnableClick();
  isCovered = false;
  eng::Node::markChanged();
}

void TripleTile::EnableClick() {
  if (button) button->interactable = true;
}

void TripleTile::DisableClick() {
  if (button) button->interactable = false;
}

// Opens the tile when its last cover goes. With two tiles over it, the first to leave shrinks the
// list to one and changes nothing else; the second empties it and uncovers the tile. A tile not in
// the list is ignored.
void TripleTile::OnCoveringTileLeft(TripleTile* tile) {
  if (!overThisTripleTileOfPieces) return;
  auto& over = *overThisTripleTileOfPieces;
  auto it = std::find(over.begin(), over.end(), tile);
  if (it == over.end()) return;
  over.erase(it);
  if (over.empty()) Uncover();
}

void TripleTile::StopMove() { move_.Kill(); }

void TripleTile::TakeRowSize() {
  eng::Node* n = node();
  if (n->rt.sizeDelta == kRowSize) return;
  // A tile 51 wide gives 51 / 102 = 0.5: it becomes 102 wide at half its former scale and so looks
  // as wide as before. The factor comes from the width alone.
  const float grow = n->rt.sizeDelta.x / kRowSize.x;
  n->rt.sizeDelta = kRowSize;
  n->rt.scale = n->rt.scale * grow;
}

// Handles a tap from the board or from a temporary slot. Everything that decides the outcome,
// meaning the row order, the match and the eliminating flags, is fixed at once; the sequence only
// plays it out and calls back at set times.
void TripleTile::OnTileClick() {
  TileCheckerboard* board = tileOfCheckerboard;
  if (!board) return;
  UITripleTileWindow* window = board->window;
  if (!eng::Network::Reachable()) {
    ShowRequestFailedToast();
    return;
  }
  if (isCovered || board->IsBusy()) return;
  auto& row = board->currentCollectionSlots;
  // A full row has failed the level: it never takes a ninth tile.
  if (static_cast<int>(row.size()) >= game::kCollectionSlots) return;
  PlaySound(GameAudio::ClickPiece);
  // A tile moved out earlier can be tapped again and then gives up its temporary slot; for one
  // from the board this does nothing.
  std::erase(board->temporarySlotsOfPiece, this);
  // Released 0.1 s later, by the triple's callback or by Settle. Each path past this point must
  // reach one of them, or the board stops taking taps.
  board->SetBusy(true);
  DisableClick();
  if (window) window->CountTap();

  // Has to be asked before the insertion, since afterwards the tile would find itself.
  const bool joinsItsType =
      std::any_of(row.begin(), row.end(), [this](TripleTile* t) { return t->tileType == tileType; });
  const int slot = game::TileRules::InsertIndex(row, tileType, [](TripleTile* t) { return t->tileType; });
  row.insert(row.begin() + slot, this);
  // Identical tiles stand together: the tiles right of the newcomer make room.
  if (joinsItsType) board->SlideRow(slot + 1, kRowStep, eng::EaseType::OutQuad);

  // Collected in row order and including this tile, which is already inserted. Tiles flagged by an
  // earlier triple are not counted again.
  std::vector<TripleTile*> matches;
  if (joinsItsType)
    for (TripleTile* t : row)
      if (t->tileType == tileType && !t->eliminating) matches.push_back(t);
  const bool triple = static_cast<int>(matches.size()) >= game::kMatchCount;

  // Row tiles lie above every slot frame, wherever they slide.
  eng::Node* n = node();
  TakeRowSize();
  n->setParent(board->rowTiles, true);
  // One timeline for the tap: grow until 0.15 s, shrink until 0.5 s, the row update at 0.1 s and,
  // for a triple, the gathering from 0.6 s to 0.75 s.
  auto seq = eng::tween::Sequence();
  seq.Append(eng::tween::Scale(n, 1.2f, kGrowSeconds).SetEase(eng::EaseType::InOutBack));
  seq.Append(eng::tween::Scale(n, kRowScale, kShrinkSeconds).SetEase(eng::EaseType::InOutBack));
  if (triple) {
    // Flagged at the tap, while the three are still in the row, so that moving tiles out or
    // shuffling passes them over.
    for (TripleTile* t : matches) t->eliminating = true;
    // Takes the triple out of the row and accepts taps again long before the tiles vanish. This
    // path skips Settle, so a tap that completes a triple is not tested for a full row.
    seq.InsertCallback(kRowStep, [board, matches] {
      for (TripleTile* t : matches) std::erase(board->currentCollectionSlots, t);
      board->SetBusy(false);
      if (board->window) board->window->OnTapSettled();
    });
    // The second match already sat in the row; the others gather where it stands when they go, which
    // a slide of the row since the tap may have changed: each flight reads both ends as it starts.
    TripleTile* second = matches[1];
    for (TripleTile* t : matches) {
      if (t == second) continue;
      struct Ends {
        bool read = false;
        eng::Vec3 from, to;
      };
      // On the heap because the setter outlives this loop and must keep its state between calls;
      // each flight has its own.
      auto ends = std::make_shared<Ends>();
      auto gather = eng::tween::To([] { return 0.f; },
                                   [t, second, ends](float k) {
                                     if (!ends->read) {
                                       ends->read = true;
                                       // A slide still running would pull against the gathering,
                                       // so both tiles are stopped before their positions are
                                       // read.
                                       second->StopMove();
                                       t->StopMove();
                                       ends->from = t->node()->worldPosition();
                                       ends->to = second->node()->worldPosition();
                                     }
                                     t->node()->setWorldPosition(eng::Lerp(ends->from, ends->to, k));
                                   },
                                   1.f, kGatherSeconds)
                        .SetEase(eng::EaseType::InSine)
                        .SetTarget(t->node());
      // Placed at a fixed time rather than appended, so the flights run side by side and the
      // sequence ends at 0.6 + 0.15 = 0.75 s.
      seq.Insert(kGatherAt, gather);
    }
    seq.OnComplete([this, matches, second] { Eliminate(matches, second); });
  } else {
    seq.InsertCallback(kRowStep, [this] { Settle(); });
  }
  seq.SetTarget(n);
  // Kept out of the sequence as the tile's own move, so that a later MoveTo can replace it while
  // the scaling goes on.
  MoveTo(board->CollectionSlotPosition(slot), kFlySeconds, eng::EaseType::OutSine, kRowStep);

  // The tiles beneath drop this one; those left with nothing over them open at once.
  eliminateCallBack.Invoke(this);
  // The tiles beneath have dropped this one, so a later tap from a temporary slot has nobody to
  // tell. ReturnToBoard subscribes them afresh; listeners left here would then be doubled.
  eliminateCallBack.RemoveAll();

  // The first three taps in level 0 each advance the guide by one step. From step 3 on, taps leave
  // the counter alone.
  if (window && UserData::NeedTileTutorial() && window->GetLevelIndex() == 0) {
    switch (window->tutorialStep) {
      case 0:
        window->TutorialStep1();
        break;
      case 1:
        window->TutorialStep2();
        break;
      case 2:
        window->TutorialStep3();
        break;
      default:
        return;
    }
    ++window->tutorialStep;
  }
}

// Ends a tap that made no triple, 0.1 s after it. OnTileClick has already checked the board
// pointer.
void TripleTile::Settle() {
  TileCheckerboard* board = tileOfCheckerboard;
  UITripleTileWindow* window = board->window;
  // A tile moved out of the row before it settled has nothing to undo.
  if (window && board->InRow(this)) window->SetPreviousTile(this);
  const bool failed = game::TileRules::RowFailed(static_cast<int>(board->currentCollectionSlots.size()));
  if (failed) {
    int level = window ? window->GetLevelIndex() : 0;
    if (!(window && window->IsDaily())) tiles::SendLevelEndEvents(level);
    eng::Log::Info("游戏失败~");
    if (window) window->OnLevelFailed();
  }
  // Released after a failure too, but the dead-end check is run only while the level goes on.
  board->SetBusy(false);
  if (window && !failed) window->OnTapSettled();
}

// Ends the triple at 0.75 s: hides its tiles, credits them, then either closes up the row or
// finishes the level.
void TripleTile::Eliminate(const std::vector<TripleTile*>& matches, TripleTile* second) {
  TileCheckerboard* board = tileOfCheckerboard;
  UITripleTileWindow* window = board->window;
  PlaySound(GameAudio::composite);
  // Read before the tiles are hidden and moved to another parent; the clear effect and the wallet
  // both start from this point.
  const eng::Vec3 p = second->node()->worldPosition();
  for (TripleTile* t : matches) {
    t->node()->setActive(false);
    t->node()->setParent(board->finishCollection, true);
  }
  if (window) window->PlayClearEffect(p);
  // The daily board credits nothing and counts toward no ad.
  const bool daily = window && window->IsDaily();
  if (!daily) WalletBridge::Get().OnTilesEliminated(p);
  // Compared only after all matches have been filed away, so the last triple of the level counts
  // itself.
  if (board->EliminatedCount() < static_cast<int>(board->allTripleTileOfPiece.size())) {
    board->SlideRow(0, 0.5f, eng::EaseType::OutQuad);
    // All matches share this tile's type, so one test covers them. It looks for the marker
    // anywhere in the name, and the amount marker is tried first.
    if (!daily && tileType.find(game::kAmountType) != std::string::npos)
      WalletBridge::Get().OnAmountTilesEliminated();
    else if (!daily && tileType.find(game::kPigType) != std::string::npos)
      WalletBridge::Get().AddPigProgress(3);
  } else {
    eng::Log::Info("游戏通关~");
    int level = window ? window->GetLevelIndex() : 0;
    if (!daily) {
      tiles::SendLevelEndEvents(level);
      WalletBridge::Get().OnTileLevelPassed(level);
    }
    if (window) window->After(1.f, [window] { window->OnLevelCompleted(); });
  }
  // Any remembered tile is dropped, so Undo cannot bring back one that was just eliminated.
  if (window) window->SetPreviousTile(nullptr);
}

// Undoes a tap: leaves the row, covers the tiles beneath again and flies home. The covering is
// restored at once, before the flight ends.
void TripleTile::ReturnToBoard(const std::vector<TripleTile*>& allTiles) {
  TileCheckerboard* board = tileOfCheckerboard;
  if (!board) return;
  std::erase(board->currentCollectionSlots, this);
  std::erase(board->temporarySlotsOfPiece, this);
  for (TripleTile* z : allTiles) {
    // Only deeper tiles count, those with a larger layer: a tile on layer 0 covers an overlapping
    // one on layer 2, not the reverse.
    if (z == this || !(layer < z->layer) || !game::TileRules::Overlaps(worldRect, z->worldRect)) continue;
    z->Cover();
    if (z->overThisTripleTileOfPieces) {
      auto& over = *z->overThisTripleTileOfPieces;
      if (std::find(over.begin(), over.end(), this) == over.end()) {
        // The list entry and the listener belong together: with the entry alone, the tile beneath
        // would never hear that this one left and would stay covered.
        over.push_back(this);
        eliminateCallBack.Add([z](TripleTile* t) { z->OnCoveringTileLeft(t); }, z->node());
      }
    }
  }
  EnableClick();
  if (!initFatherTransform) return;
  // It keeps the 0.9 it took in the row, of its board size: the flight grows it there. Its tap's
  // animation, if still running, ends here.
  eng::Node* n = node();
  // Must come before the new tweens are made, as it ends whatever runs on this node.
  eng::TweenManager::Get().KillAll(n);
  // For a board width of 51 this is 0.5, so the flight ends at scale 0.45 on a tile 102 wide, 45.9
  // across. The landing swaps that for width 51 at scale 0.9, again 45.9, so nothing jumps.
  const float boardScale = boardSize.x / kRowSize.x;
  eng::tween::Scale(n, kRowScale * boardScale, kReturnSeconds).SetEase(eng::EaseType::OutQuad);
  MoveTo(initPosition, kReturnSeconds, eng::EaseType::OutQuad).OnComplete([this, n, board] {
    // Looked up again on landing, since the container may have gone during the flight.
    eng::Node* f = initFatherTransform.get();
    if (!f) return;
    n->setParent(f, true);
    // Relative to the parent, so it can be set only after the tile is back in its container.
    n->rt.anchoredPosition = initAnchoredPosition;
    n->rt.sizeDelta = boardSize;
    n->rt.scale = {kRowScale, kRowScale};
    board->SlideRow(0, 1.f, eng::EaseType::OutQuad);
  });
}
