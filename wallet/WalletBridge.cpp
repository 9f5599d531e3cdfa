/*
 * Passes what happens in the game modes on to the wallet window, each call behind a cash-mode
 * test. The bridge keeps no window pointer: calls that need the window fetch it afresh, so one
 * closed between two calls is replaced by the next. Some operations test the mode themselves,
 * staying silent outside cash mode, and others go through Active, which logs the refusal too.
 */
#include "wallet/WalletBridge.h"

#include "app/GameLauncher.h"
#include "engine/timer/Timer.h"
#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletDriverState.h"

namespace {

std::shared_ptr<UIWalletWindow> Window() { return UIManager::GetUI<UIWalletWindow>(); }

}  // namespace

WalletBridge& WalletBridge::Get() {
  // A function-local static is made once even when two threads ask first.
  static WalletBridge bridge;
  return bridge;
}

WalletBridge::WalletBridge() { RegisterWalletDriverState(); }

// Both answers are logged, so a call that had no effect can still be found in the log under its
// operation name.
bool WalletBridge::Active(const char* operation) const {
  if (GameLauncher::IsCashMode()) {
    eng::Log::Infof("wallet: {0}", operation);
    return true;
  }
  eng::Log::Infof("wallet: {0} skipped outside cash mode", operation);
  return false;
}

void WalletBridge::OnTilesEliminated(eng::Vec3 p) {
  if (!GameLauncher::IsCashMode()) return;
  eng::Log::Infof("wallet: OnTilesEliminated({0}, {1}, {2})", p.x, p.y, p.z);
  if (auto w = Window()) w->OnTilesEliminated(p);
}

void WalletBridge::OnAmountTilesEliminated() {
  if (!Active("OnAmountTilesEliminated")) return;
  if (auto w = Window()) w->ShowBonusPopup();
}

void WalletBridge::AddPigProgress(int count) {
  if (!GameLauncher::IsCashMode()) return;
  eng::Log::Infof("wallet: AddPigProgress({0})", count);
  if (auto w = Window()) w->AddPigProgress(count);
}

void WalletBridge::OnTileLevelPassed(int level) {
  if (!GameLauncher::IsCashMode()) return;
  eng::Log::Infof("wallet: OnTileLevelPassed({0})", level);
  if (auto w = Window()) w->OnTileLevelPassed(level);
}

void WalletBridge::CloseWallet() {
  if (Active("CloseWallet")) UIManager::CloseUI<UIWalletWindow>();
}

// The window copies the callbacks into its tileWindow, so the reference need only last for this
// call.
void WalletBridge::ShowRevivePanel(const TileWindowCallbacks& window) {
  if (!Active("ShowRevivePanel")) return;
  if (auto w = Window()) w->ShowRevivePanel(window);
}

void WalletBridge::ShowFailedPanel(const TileWindowCallbacks& window) {
  if (!Active("ShowFailedPanel")) return;
  if (auto w = Window()) w->ShowFailedPanel(window);
}

void WalletBridge::ShowWallet() {
  if (Active("ShowWallet")) UIManager::ShowUI<UIWalletWindow>();
}

void WalletBridge::HideWallet() {
  if (Active("HideWallet")) UIManager::HideUI<UIWalletWindow>();
}

void WalletBridge::ShowTutorialHighlight(const TileWindowCallbacks& window) {
  if (!Active("ShowTutorialHighlight")) return;
  if (auto w = Window()) w->ShowTutorialHighlight(window);
}

// Looks the window up with Find instead of Window(), which would open one just to hide its
// pop-ups. The cast fits because the lookup key is this very type.
void WalletBridge::CloseLevelPopups() {
  if (!GameLauncher::IsCashMode()) return;
  if (auto w = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow))))
    w->CloseLevelPopups();
}

void WalletBridge::SetGameMode(GameMode mode) {
  if (!GameLauncher::IsCashMode()) return;
  eng::Log::Infof("wallet: SetGameMode({0})", static_cast<int>(mode));
  if (auto w = Window()) w->SetGameMode(mode);
}

// Cash mode is tested now, not when the timer fires. The callback captures nothing and looks for
// the window at that moment, so it holds no pointer that could go stale during the wait.
void WalletBridge::OpenWalletDelayed() {
  if (!Active("OpenWalletDelayed")) return;
  eng::TimerUtility::Get().Register(UIWalletWindow::kSlideInDelay, [] {
    // A mode may have opened it meanwhile, and hidden it under a pop-up: it stays as it is.
    if (UIManager::Find(typeid(UIWalletWindow))) return;
    // Opened hidden, so the first frame it shows is already at the start of its slide.
    if (auto w = UIManager::OpenUI<UIWalletWindow>({}, false)) w->SlideIn();
  });
}
