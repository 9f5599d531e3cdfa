#pragma once
// The only way the game modes reach the wallet overlay:
//
//   WalletBridge::Get().OnTilesEliminated(position);   // credits the elimination from there
//   WalletBridge::Get().ShowRevivePanel(window->Callbacks());
//
// Every operation acts only in cash mode (GameLauncher::IsCashMode, which always answers true) and
// returns at once. Each takes the wallet window from the UI manager, which opens and shows it when it
// is not open; CloseWallet destroys it, and the next call makes a fresh one. Main thread only.
#include "engine/core/Math.h"
#include "foundation/GameMode.h"
#include "wallet/TileWindowCallbacks.h"

class WalletBridge {
 public:
  // The single bridge, made on first use; it registers the driver's {"cmd":"state","of":"wallet"}.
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
  // The home page shows again after a level: no pop-up of the level stays over it. Opens nothing.
  void CloseLevelPopups();
  void SetGameMode(GameMode mode);
  // 1.4 s later the overlay opens and slides in.
  void OpenWalletDelayed();

 private:
  WalletBridge();
  bool Active(const char* operation) const;
};
