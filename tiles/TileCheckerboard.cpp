/*
 * Holds the board's slots, image sets and tile lists, and turns indices into places on screen.
 * Bind has to succeed before layers and tiles are made, because those calls use the loaded
 * templates directly. The skin and the name map are settled on first use and then kept, so
 * pictures and backdrop agree. A tile stays in the full list from its creation, while the row and
 * temporary lists say where it is now.
 */
#include "tiles/TileCheckerboard.h"

#include <algorithm>

#include "app/GameLauncher.h"
#include "app/TrackerManager.h"
#include "engine/res/Resources.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "tiles/TripleTile.h"
#include "tiles/rules/TileLevelCheck.h"

namespace {

// One set of data/Datas/tileSkins.json: its image names, drawn by the sprites under its prefix.
void ReadSkin(const nlohmann::json& all, const char* key, const std::vector<std::string>& names,
              std::vector<TileImage>& images, std::string& background) {
  // If the key is absent, the prefix stays empty and the background keeps its value, but every
  // name still gets an entry.
  std::string prefix;
  if (const auto* skin = eng::FindCI(all, key)) {
    eng::JsonReadCI(*skin, "sprites", prefix);
    eng::JsonReadCI(*skin, "background", background);
  }
  images.clear();
  for (const auto& name : names) images.push_back({name, prefix + name});
}

// Stops at the first gap, so a slot's place in the list is always its number. With Slot_0 and
// Slot_2 but no Slot_1, the list holds one slot, and Bind sees the short count.
std::vector<eng::Node*> Slots(eng::Node* holder, int count, const char* what) {
  std::vector<eng::Node*> slots;
  for (int i = 0; i < count; ++i) {
    eng::Node* s = holder ? holder->find("Slot_" + std::to_string(i)) : nullptr;
    if (!s) {
      eng::Log::Errorf("TileCheckerboard: no {0} slot {1}", what, i);
      break;
    }
    slots.push_back(s);
  }
  return slots;
}

}  // namespace

bool TileCheckerboard::Bind() {
  eng::Node* n = node();
  boardArea = n->find("go_BoardArea");
  finishCollection = n->find("go_FinishCollection");
  rowTiles = n->find("go_RowTiles");
  collectionSlotsList = Slots(n->find("go_CollectionSlots"), game::kCollectionSlots, "collection");
  temporarySlotsList = Slots(n->find("go_TemporarySlots"), game::kTemporarySlots, "temporary");
  layerPrefab = eng::Templates::Load("UIPrefab/TripleTileLayer");
  tilePrefab = eng::Templates::Load("UIPrefab/TripleTile");
  // Kept until the end rather than returned here, so that the image sets are still loaded and
  // their errors logged as well.
  bool ok = boardArea && finishCollection && rowTiles && layerPrefab && tilePrefab &&
            static_cast<int>(collectionSlotsList.size()) == game::kCollectionSlots &&
            static_cast<int>(temporarySlotsList.size()) == game::kTemporarySlots;
  if (finishCollection) finishCollection->setActive(false);

  auto text = eng::Resources::Get().LoadText("Datas/tileSkins");
  std::string error;
  auto names = text ? game::ParseTileSkins(*text, &error) : std::nullopt;
  if (!names) {
    eng::Log::Errorf("TileCheckerboard: no tile images: {0}", text ? error : "Datas/tileSkins is missing");
    return false;
  }
  // The first parse gave the image names; this one is for each set's sprite prefix and background.
  auto all = eng::ParseOrNull(*text);
  ReadSkin(all, "normal", names->normal, typeImagesOfNormal, normalGameBg);
  ReadSkin(all, "majiang", names->majiang, typeImagesOfMajiang, majiangGameBg);
  if (!ok) eng::Log::Error("TileCheckerboard: the board's screen lacks parts");
  return ok;
}

// Later changes of SkinMode have no effect on this board. Mode 1 picks the normal set, any other
// value the majiang one.
void TileCheckerboard::ChooseSkin() {
  if (skinChosen_) return;
  skinChosen_ = true;
  majiang_ = GameLauncher::SkinMode != 1;
}

const std::vector<TileImage>& TileCheckerboard::TypeImages() {
  ChooseSkin();
  return majiang_ ? typeImagesOfMajiang : typeImagesOfNormal;
}

const std::string& TileCheckerboard::GameBg() {
  ChooseSkin();
  return majiang_ ? majiangGameBg : normalGameBg;
}

const std::map<std::string, std::string>& TileCheckerboard::NameMapName() {
  if (!nameMapBuilt_) BuildNameMap();
  return nameMapName;
}

// Shuffles the plain types among themselves: each pick leaves the pool, so no two names share a
// picture. Of three names, the first draws from three, the second from two and the third takes
// what is left. Special types get no entry. Every call draws anew from the shared source, so an
// extra call would shift the later draws of a replay.
void TileCheckerboard::BuildNameMap() {
  nameMapBuilt_ = true;
  nameMapName.clear();
  std::vector<std::string> names;
  for (const auto& image : TypeImages())
    if (!game::TileRules::IsSpecialType(image.name)) names.push_back(image.name);
  std::vector<std::string> pool = names;
  // The shared source: the app seeds it fresh at every start, or from --seed so a run can be replayed.
  auto& random = eng::Random::Shared();
  for (const auto& name : names) {
    int pick = random.Range(0, static_cast<int>(pool.size()));
    nameMapName[name] = pool[pick];
    pool.erase(pool.begin() + pick);
  }
}

void TileCheckerboard::UseOwnNames() {
  // Marks the map as built, so NameMapName does not shuffle over it later.
  nameMapBuilt_ = true;
  nameMapName.clear();
  for (const auto& image : TypeImages())
    if (!game::TileRules::IsSpecialType(image.name)) nameMapName[image.name] = image.name;
}

// The pointer leads into the active set's own list, so it holds until Bind fills that list again;
// null when no image has the name.
const TileImage* TileCheckerboard::FindImage(const std::string& name) {
  const auto& images = TypeImages();
  auto it = std::find_if(images.begin(), images.end(), [&](const TileImage& i) { return i.name == name; });
  return it == images.end() ? nullptr : &*it;
}

eng::Node* TileCheckerboard::CreateLayer(int layerIndex) {
  eng::Node* layer = eng::Templates::Instantiate(*layerPrefab, boardArea);
  layer->stretchToParent();
  layer->setName("Layer_" + std::to_string(layerIndex));
  return layer;
}

TripleTile* TileCheckerboard::CreateTile(eng::Node* layerContainer, const game::TileRecord& record) {
  eng::Node* n = eng::Templates::Instantiate(*tilePrefab, layerContainer);
  // Taken before the append, so a tile's index is its position in allTripleTileOfPiece.
  // SolveStateOf names covering tiles by this index, so the list must not be reordered or thinned
  // out.
  const int index = static_cast<int>(allTripleTileOfPiece.size());
  n->setName("Tile_" + std::to_string(index));
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.5f};
  n->rt.anchoredPosition = {record.initPositionX, record.initPositionY};
  // A record without a full size keeps the template's.
  if (record.width > 0.f && record.height > 0.f) n->rt.sizeDelta = {record.width, record.height};
  auto* tile = n->add<TripleTile>();
  tile->index = index;
  tile->Bind();
  tile->worldRect = game::TileRules::Footprint(record);
  allTripleTileOfPiece.push_back(tile);
  return tile;
}

eng::Vec3 TileCheckerboard::CollectionSlotPosition(int index) const {
  const int last = static_cast<int>(collectionSlotsList.size()) - 1;
  if (last < 0) return {};
  if (index <= last) return collectionSlotsList[std::max(index, 0)]->worldPosition();
  eng::Vec3 end = collectionSlotsList[last]->worldPosition();
  // The pitch is the step between the last two slots. With slot 6 at x 600 and slot 7 at x 700,
  // index 9 lands at 700 + 2 * 100 = 900. A lone slot gives no pitch, so everything past it stacks
  // there.
  eng::Vec3 pitch = last > 0 ? end - collectionSlotsList[last - 1]->worldPosition() : eng::Vec3{};
  return end + pitch * static_cast<float>(index - last);
}

eng::Vec3 TileCheckerboard::TemporarySlotPosition(int index) const {
  if (temporarySlotsList.empty()) return {};
  int i = std::clamp(index, 0, static_cast<int>(temporarySlotsList.size()) - 1);
  return temporarySlotsList[i]->worldPosition();
}

// Positions follow the order of currentCollectionSlots, so the list must be changed before this is
// called.
void TileCheckerboard::SlideRow(int from, float duration, eng::EaseType ease) {
  for (int i = std::max(from, 0); i < static_cast<int>(currentCollectionSlots.size()); ++i) {
    // A tile still flying in to this very place keeps its flight.
    TripleTile* t = currentCollectionSlots[i];
    const eng::Vec3 p = CollectionSlotPosition(i);
    if (!t->MovingTo(p)) t->MoveTo(p, duration, ease);
  }
}

void TileCheckerboard::ParkInTemporarySlot(TripleTile* tile, int slot) {
  if (!tile || temporarySlotsList.empty()) return;
  eng::Node* target =
      temporarySlotsList[std::clamp(slot, 0, static_cast<int>(temporarySlotsList.size()) - 1)];
  eng::Node* n = tile->node();
  // The node changes parent only when the flight ends, but the lists below change at once, so
  // InRow and InTemporarySlots already give the new place during the flight. The gap left in the
  // row is not closed here; that takes a SlideRow.
  tile->MoveTo(target->worldPosition(), 0.1f, eng::EaseType::OutQuad).OnComplete([n, target] {
    n->setParent(target, true);
  });
  tile->EnableClick();
  std::erase(currentCollectionSlots, tile);
  temporarySlotsOfPiece.push_back(tile);
}

// Counts nodes under the container, so a tile counts only once its node has been moved there.
int TileCheckerboard::EliminatedCount() const {
  return finishCollection ? static_cast<int>(finishCollection->childCount()) : 0;
}

bool TileCheckerboard::InRow(const TripleTile* t) const {
  return std::find(currentCollectionSlots.begin(), currentCollectionSlots.end(), t) !=
         currentCollectionSlots.end();
}

bool TileCheckerboard::InTemporarySlots(const TripleTile* t) const {
  return std::find(temporarySlotsOfPiece.begin(), temporarySlotsOfPiece.end(), t) !=
         temporarySlotsOfPiece.end();
}

void TileCheckerboard::StartMinuteReports() {
  eng::Node* n = node();
  // The callback holds a handle, not the pointer, so it can tell when the node is gone. A tick
  // while the board is hidden sends nothing.
  eng::NodeSchedules::Get().Schedule(n, 60.f, 60.f, [h = n->handle()] {
    if (h && h->activeInHierarchy()) TrackerManager::SendEvent("classic_mins_1_d7");
  });
}
