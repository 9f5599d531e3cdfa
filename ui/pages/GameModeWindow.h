#pragma once
#include "foundation/GameMode.h"

// What the settings page asks of the mode window that opened it. The mode windows lie above the
// pages (they open the settings page), so the page reaches back through this interface alone.
class GameModeWindow {
 public:
  virtual ~GameModeWindow() = default;
  virtual GameMode Mode() const = 0;
  // Closes this window and plays its level again in a fresh one.
  virtual void ReplayLevel() = 0;
  // Leaves for the home page as the window's own back button does: pops it off the home stack. The
  // merge window saves its level first.
  virtual void BackHome();
};
