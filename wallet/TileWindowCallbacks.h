#pragma once
#include <functional>

// What the wallet overlay may call back into the triple-tile window: its revive moves three tiles out
// of the row, its failed panel restarts the level, the end of its tutorial highlight finishes the
// tutorial. The window hands these over with the calls that may lead to them; each finds the open
// window when it runs, so a callback kept past the window's life does nothing.
struct TileWindowCallbacks {
  std::function<void(bool granted)> moveOutTiles;
  std::function<void()> restartLevel;
  std::function<void()> finishTutorial;
  std::function<int()> levelIndex;
};
