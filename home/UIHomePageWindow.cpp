#include "home/UIHomePageWindow.h"

#include "app/GameContext.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/SoundEffect.h"
#include "engine/device/Device.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "pages/UISettingPageWindow.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletBridge.h"

void UIHomePageWindow::OnOpen(const UIParams&) {
  if (!View) return;
  if (View->btn_Classic) View->btn_Classic->onClick.Add([] { StartMode(GameMode::Classic); });
  if (View->btn_Mystery) View->btn_Mystery->onClick.Add([] { StartMode(GameMode::Mystery); });
  if (View->btn_Daily) View->btn_Daily->onClick.Add([] { StartDaily(); });
  if (View->btn_setting)
    View->btn_setting->onClick.Add([] {
      eng::Log::Info("home: settings tapped");
      PlaySound(GameAudio::ButtonClick);
      UIManager::OpenUI<UISettingPageWindow>(UIManager::Find(typeid(UIHomePageWindow)), true);
    });
}

namespace {

// Refused without a network, else the loading overlay shows and the window is pushed on the home stack.
void Start(const char* name, const std::function<std::shared_ptr<UIBaseWindow>()>& open) {
  eng::Log::Infof("home: {0} tapped", name);
  GameContext* context = GameContext::GetOrCreate();
  if (!eng::Network::Reachable()) {
    if (context) context->ShowToast(LanguageManager::GetText("Request failed check the network"));
    return;
  }
  if (context && context->gameLoading) context->gameLoading->ShowLoading();
  PlaySound(GameAudio::ButtonClick);
  auto* nav = UINavigation::Get().CurNavigationController();
  std::shared_ptr<UIBaseWindow> window = open();
  if (!nav || !window) {
    eng::Log::Errorf("home: the {0} mode did not open", name);
    if (context && context->gameLoading) context->gameLoading->HiddenLoading();
    return;
  }
  nav->Push(window, true);
}

}  // namespace

void UIHomePageWindow::StartMode(GameMode mode) {
  if (mode == GameMode::Mystery)
    return Start("Mystery", [] { return UIManager::OpenUI<UICompositingModeWindow>({}, true); });
  Start("Classic", [] { return UIManager::OpenUI<UITripleTileWindow>({}, true); });
}

void UIHomePageWindow::StartDaily() {
  Start("Daily", [] {
    return UIManager::OpenUI<UITripleTileWindow>(UIParams(UITripleTileWindow::DailyParams{}), true);
  });
}

const char* UIHomePageWindow::SaveNotice() {
  switch (eng::SettingsStore::Get().saveProblem()) {
    case eng::SettingsStore::SaveProblem::None:
      return nullptr;
    case eng::SettingsStore::SaveProblem::DiskFull:
      return "Your progress cannot be saved: the disk is full";
    case eng::SettingsStore::SaveProblem::ReadOnly:
    case eng::SettingsStore::SaveProblem::Failing:
      break;
  }
  return "Your progress cannot be saved: the profile cannot be written";
}

void UIHomePageWindow::OnShow() {
  // Every show while saving is impossible: a player who plays on should know the game is not kept.
  if (const char* notice = SaveNotice())
    if (GameContext* context = GameContext::GetOrCreate())
      context->ShowToast(LanguageManager::GetText(notice));
  // The wallet overlay is asked to open on the first show of the run only. Back from a mode, what the
  // level had open goes with it, and an open overlay is told no mode shows, so the triple-tile mode's
  // piggy bank leaves with it; a closed one starts without it and is not opened for that.
  if (walletOpened) {
    WalletBridge::Get().CloseLevelPopups();
    if (UIManager::Find(typeid(UIWalletWindow))) WalletBridge::Get().SetGameMode(GameMode::None);
    return;
  }
  walletOpened = true;
  WalletBridge::Get().OpenWalletDelayed();
}
