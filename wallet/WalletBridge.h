#pragma once
#include <functional>

#include "engine/core/Math.h"
#include "foundation/GameMode.h"

// What the wallet overlay may call back into the triple-tile window: its revive moves three tiles out
// of the row, its failed panel restarts the level, the end of its tutorial highlight finishes the
// tutorial. The window hands these over with the calls that may lead to them.
struct TileWindowCallbacks {
  std::function<void(bool granted)> moveOutTiles;
  std::function<void()> restartLevel;
  std::function<void()> finishTutorial;
  std::function<int()> levelIndex;
};

// The only way the game modes reach the wallet overlay. Every operation acts only in cash mode. The
// overlay comes later; until then each operation writes what it was asked to the log.
class WalletBridge {
 public:
  // The single bridge, made on first use.
  static WalletBridge& Get();

  void OnTilesEliminated(eng::Vec3 position);
  void OnAmountTilesEliminated();
  void AddPigProgress(int count);
  void OnTileLevelPassed(int level);
  void CloseWallet();
  void ShowRevivePanel(const TileWindowCallbacks& window);
  void ShowFailedPanel(const TileWindowCallbacks& window);
  void ShowWallet();
  void HideWallet();
  void ShowTutorialHighlight(const TileWindowCallbacks& window);
  void SetGameMode(GameMode mode);
  void OpenWalletDelayed();

 private:
  WalletBridge() = default;
  bool Active(const char* operation) const;
};
