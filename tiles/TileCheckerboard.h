#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Template.h"
#include "engine/tween/Ease.h"
#include "tiles/rules/TileRules.h"

class TripleTile;
class UITripleTileWindow;

// One image of a tile set: its name (the tile type) and the sprite that draws it.
struct TileImage {
  std::string name;
  std::string sprite;
};

// The board of the triple-tile window: the area the layer containers fill, the row of eight
// collection slots, the three temporary slots, the hidden container of eliminated tiles, the two tile
// image sets and the lists of tiles. It lives on go_Checkerboard.
//
// Children it expects: go_BoardArea, go_CollectionSlots/Slot_0..7, go_RowTiles (drawn above the slot
// frames, it holds the tiles of the row), go_TemporarySlots/Slot_0..2 and go_FinishCollection. The
// image sets come from Datas/tileSkins.
class TileCheckerboard : public eng::Component {
 public:
  std::shared_ptr<const eng::Template> layerPrefab, tilePrefab;
  eng::Node* boardArea = nullptr;
  std::vector<eng::Node*> collectionSlotsList;
  std::vector<eng::Node*> temporarySlotsList;
  eng::Node* finishCollection = nullptr;
  eng::Node* rowTiles = nullptr;
  std::vector<TileImage> typeImagesOfNormal, typeImagesOfMajiang;
  std::string normalGameBg, majiangGameBg;
  std::map<std::string, std::string> nameMapName;
  bool isBusy = false;
  std::vector<TripleTile*> allTripleTileOfPiece;
  std::vector<TripleTile*> temporarySlotsOfPiece;
  std::vector<TripleTile*> currentCollectionSlots;
  // The window the board belongs to; it owns the board's node, so it outlives every tile callback.
  UITripleTileWindow* window = nullptr;

  // Finds the parts and loads the templates and image sets; false (logged) when something is missing.
  bool Bind();

  bool IsBusy() const { return isBusy; }
  void SetBusy(bool busy) { isBusy = busy; }

  // The active image set and its backdrop, chosen by the skin the first time either is asked for.
  const std::vector<TileImage>& TypeImages();
  const std::string& GameBg();
  const std::map<std::string, std::string>& NameMapName();
  void BuildNameMap();
  // Every type shows its own picture: the daily board looks the same to every player.
  void UseOwnNames();
  const TileImage* FindImage(const std::string& name);

  // A new layer container in the board area, on top of those made before.
  eng::Node* CreateLayer(int layerIndex);
  // A tile at the placement in the layer, drawn at the record's size, named by its index, appended
  // to allTripleTileOfPiece.
  TripleTile* CreateTile(eng::Node* layerContainer, const game::TileRecord& record);

  // World positions of the slots. Past the last collection slot the row goes on at the same pitch, so
  // a tile never lacks a place.
  eng::Vec3 CollectionSlotPosition(int index) const;
  eng::Vec3 TemporarySlotPosition(int index) const;
  // Every row tile from index `from` slides to the position of its index.
  void SlideRow(int from, float duration, eng::EaseType ease);
  // Flies a row tile to a temporary slot in 0.1 s and parks it there, tappable.
  void ParkInTemporarySlot(TripleTile* tile, int slot);
  int EliminatedCount() const;
  bool InRow(const TripleTile* t) const;
  bool InTemporarySlots(const TripleTile* t) const;

  // The once-a-minute usage event while the board is shown.
  void StartMinuteReports();

 private:
  bool skinChosen_ = false;
  bool majiang_ = false;
  bool nameMapBuilt_ = false;
  void ChooseSkin();
};
