#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Event.h"
#include "engine/core/Image.h"
#include "engine/tween/Tween.h"
#include "tiles/rules/TileRules.h"

class TileCheckerboard;

// One tile of a triple-tile level: a face image, a dark mask shown while other tiles lie over it,
// and a tap target. Its node is named "Tile_" + its index in the board's allTripleTileOfPiece.
class TripleTile : public eng::Component {
 public:
  std::string tileType;  // the face image's name; equal types match
  int layer = 0;         // a smaller layer lies higher
  eng::Image* mask = nullptr;
  eng::Image* selfColor = nullptr;
  TileCheckerboard* tileOfCheckerboard = nullptr;
  game::TileRect worldRect;  // footprint for the covering test, fixed when the board is built
  eng::Vec3 initPosition;    // world position on the board, taken at Init
  eng::Vec2 initAnchoredPosition;
  eng::NodeHandle initFatherTransform;
  // The tiles lying over this one; present from the first time the tile is covered.
  std::optional<std::vector<TripleTile*>> overThisTripleTileOfPieces;
  bool isCovered = false;
  // Raised with this tile when it is tapped away from the board; the tiles beneath listen.
  eng::Event<TripleTile*> eliminateCallBack;
  eng::Button* button = nullptr;
  int index = -1;
  // Part of a triple from its tap: out of the row 0.1 s later, hidden at 0.75 s.
  bool eliminating = false;
  // The size the tile is drawn at on the board (its layout record's); in the row it takes kRowSize.
  eng::Vec2 boardSize{102.f, 114.f};
  static constexpr eng::Vec2 kRowSize{102.f, 114.f};

  // Finds the face, the mask and the tap target on the tile's node and wires the tap.
  void Bind();
  void Init(const std::string& type, int layer, const std::vector<TripleTile*>& coveringList,
            TileCheckerboard* board);
  void Cover();
  void Uncover();
  void EnableClick();
  void DisableClick();
  bool ReactsToTaps() const { return button && button->interactable; }
  void OnCoveringTileLeft(TripleTile* tile);
  void OnTileClick();
  void ReturnToBoard(const std::vector<TripleTile*>& allTiles);
  // Shows the image of the active set with that name and takes its name as the type.
  void SetFace(const std::string& imageName);
  // Moves the tile to a world position. A move still under way towards another place stops first: two
  // moves on one tile would leave it where the older one ends, not where its latest place is.
  eng::TweenHandle MoveTo(eng::Vec3 target, float seconds, eng::EaseType ease, float delay = 0.f);
  // Whether a move under way (or waiting for its delay) ends at target.
  bool MovingTo(eng::Vec3 target) const;
  // Stops a move under way where the tile stands.
  void StopMove();
  // Leaves the board's size for the row's, looking the same: the scale takes up the difference.
  void TakeRowSize();

 private:
  eng::TweenHandle move_;
  eng::Vec3 moveTarget_;
  void Settle();
  void Eliminate(const std::vector<TripleTile*>& matches, TripleTile* second);
};
