#pragma once
#include "engine/core/Button.h"
#include "engine/core/Owner.h"
#include "foundation/GameMode.h"

// What the settings page and the back key ask of a game mode's window. The mode windows lie above the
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
  // The button that opens the settings page over the level.
  virtual eng::Button* SettingsButton() const = 0;
  // The back key with nothing open over the level: the pause a player expects, the settings page, as a
  // tap on the settings button opens it; nothing while a tap would not reach that button (the merge
  // mode's first game, a move under way). Leaving goes through the page's Home.
  void OnBackKey();
  // The settings page shows the vibration switch for the merge mode only.
  bool HasVibrationRow() const { return Mode() == GameMode::Mystery; }

  // The mode window on top of the home stack, if the top is one.
  static GameModeWindow* Current();
  // Sends the back keys that no pop-up took to the current mode window, while owner lives.
  static void ListenToBackKey(eng::Owner owner);
};
