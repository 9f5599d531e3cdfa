#pragma once
#include <vector>

#include "engine/core/Node.h"
#include "tiles/rules/DailyBoard.h"

class TileCheckerboard;
class TripleTile;

// The state of one triple-tile level; it dies with its window.
struct TripleTileModel {
  TileCheckerboard* tileOfCheckerboard = nullptr;
  TripleTile* previousTripleTileOfPiece = nullptr;  // what Undo would return
  std::vector<eng::Node*> clearEffect;              // a stack of the effects not playing
  bool reviveUsed = false;
  bool moveOutUsed = false;
  bool undoUsed = false;
  bool shuffleUsed = false;
  int levelIndex = 0;
  // The day's board instead of the stored level: props free, no wallet, a result that may count.
  bool daily = false;
  int dailyTaps = 0;
  double dailyStart = 0.0;  // the engine's clock when the board was built
  game::CivilDate dailyDate;
};
