#include "wallet/WalletBridge.h"

#include "app/GameLauncher.h"
#include "engine/util/Log.h"

WalletBridge& WalletBridge::Get() {
  // A function-local static is made once even when two threads ask first.
  static WalletBridge bridge;
  return bridge;
}

bool WalletBridge::Active(const char* operation) const {
  if (GameLauncher::IsCashMode()) return true;
  eng::Log::Infof("wallet: {0} skipped outside cash mode", operation);
  return false;
}

void WalletBridge::OnTilesEliminated(eng::Vec3 p) {
  if (Active("OnTilesEliminated")) eng::Log::Infof("wallet: OnTilesEliminated({0}, {1}, {2})", p.x, p.y, p.z);
}

void WalletBridge::OnAmountTilesEliminated() {
  if (Active("OnAmountTilesEliminated")) eng::Log::Info("wallet: OnAmountTilesEliminated");
}

void WalletBridge::AddPigProgress(int count) {
  if (Active("AddPigProgress")) eng::Log::Infof("wallet: AddPigProgress({0})", count);
}

void WalletBridge::OnTileLevelPassed(int level) {
  if (Active("OnTileLevelPassed")) eng::Log::Infof("wallet: OnTileLevelPassed({0})", level);
}

void WalletBridge::CloseWallet() {
  if (Active("CloseWallet")) eng::Log::Info("wallet: CloseWallet");
}

void WalletBridge::ShowRevivePanel(const TileWindowCallbacks&) {
  if (Active("ShowRevivePanel")) eng::Log::Info("wallet: ShowRevivePanel");
}

void WalletBridge::ShowFailedPanel(const TileWindowCallbacks&) {
  if (Active("ShowFailedPanel")) eng::Log::Info("wallet: ShowFailedPanel");
}

void WalletBridge::ShowWallet() {
  if (Active("ShowWallet")) eng::Log::Info("wallet: ShowWallet");
}

void WalletBridge::HideWallet() {
  if (Active("HideWallet")) eng::Log::Info("wallet: HideWallet");
}

void WalletBridge::ShowTutorialHighlight(const TileWindowCallbacks&) {
  if (Active("ShowTutorialHighlight")) eng::Log::Info("wallet: ShowTutorialHighlight");
}

void WalletBridge::SetGameMode(GameMode mode) {
  if (Active("SetGameMode")) eng::Log::Infof("wallet: SetGameMode({0})", static_cast<int>(mode));
}

void WalletBridge::OpenWalletDelayed() {
  if (Active("OpenWalletDelayed")) eng::Log::Info("wallet: OpenWalletDelayed");
}
