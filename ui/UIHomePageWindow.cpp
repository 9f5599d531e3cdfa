/*
 * Connects the home page's buttons to the settings page and the game modes. StartMode checks the
 * network and the mode's registration, then opens the window and pushes it onto the current
 * navigation controller.
 */
#include "ui/UIHomePageWindow.h"

#include "audio_text/LanguageManager.h"
#include "audio_text/SoundManager.h"
#include "engine/device/Device.h"
#include "engine/util/Log.h"
#include "ui/ModeWindows.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "ui/UISettingPageWindow.h"

namespace {

void PlayClick() {
  if (auto* s = SoundManager::GetOrCreate()) s->PlaySound(GameAudio::ButtonClick, false);
}

}  // namespace

void UIHomePageWindow::OnOpen(const UIParams&) {
  if (!View) return;
  if (View->btn_Classic) View->btn_Classic->onClick.Add([] { StartMode(GameMode::Classic); });
  if (View->btn_Mystery) View->btn_Mystery->onClick.Add([] { StartMode(GameMode::Mystery); });
  if (View->btn_setting)
    View->btn_setting->onClick.Add([] {
      eng::Log::Info("home: settings tapped");
      PlayClick();
      // The handler captures nothing and looks up the home window by type at click time, so it
      // holds no pointer to a window that may be gone.
      UIManager::OpenUI<UISettingPageWindow>(UIManager::Find(typeid(UIHomePageWindow)), true);
    });
}

void UIHomePageWindow::StartMode(GameMode mode) {
  const char* name = mode == GameMode::Classic ? "Classic" : "Mystery";
  eng::Log::Infof("home: {0} tapped", name);
  if (!eng::Network::Reachable()) {
    ModeWindows::ShowToast(LanguageManager::GetText("Request failed check the network"));
    return;
  }
  // This check comes before the loading overlay and click sound, so an unregistered mode triggers
  // neither.
  if (!ModeWindows::Has(mode)) {
    // Nothing to wait for, so no loading overlay either.
    eng::Log::Infof("home: the {0} mode is not available yet", name);
    return;
  }
  ModeWindows::ShowLoading();
  PlayClick();
  auto* nav = UINavigation::Get().CurNavigationController();
  auto window = ModeWindows::Open(mode);
  // Either a missing controller or a missing window ends the attempt, and the overlay shown above
  // must be hidden again. On success it is not hidden here.
  if (!nav || !window) {
    eng::Log::Errorf("home: the {0} mode did not open", name);
    ModeWindows::HideLoading();
    return;
  }
  nav->Push(window, true);
}

void UIHomePageWindow::OnShow() {
  // The wallet overlay is asked to open on the first show of the run only.
  if (walletOpened) return;
  // The flag is set before the call, so a nested show cannot request the wallet twice.
  walletOpened = true;
  ModeWindows::OpenWalletDelayed();
}
