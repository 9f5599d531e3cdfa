#include "ui/pages/UISettingPageWindow.h"

#include "app/AdService.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/SoundManager.h"
#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "ui/pages/GameModeWindow.h"

namespace {

void PlayClick(GameAudio id) {
  if (auto* s = SoundManager::GetOrCreate()) s->PlaySound(id, false);
}

}  // namespace

void UISettingPageWindow::OnOpen(const UIParams& uiParams) {
  if (auto* w = std::any_cast<std::shared_ptr<UIBaseWindow>>(&uiParams)) currentUIBaseWindow = *w;
  if (!View) return;
  bool inMode = dynamic_cast<GameModeWindow*>(currentUIBaseWindow.get()) != nullptr;
  if (View->tx_SettingTitle) View->tx_SettingTitle->text = LanguageManager::GetText("Settings");
  // The replay and back-home rows are the parents of their buttons.
  if (View->btn_replayGame) View->btn_replayGame->node()->parent()->setActive(inMode);
  if (View->btn_BackHome) View->btn_BackHome->node()->parent()->setActive(inMode);

  if (View->btn_closeUISettingPageWindow)
    View->btn_closeUISettingPageWindow->onClick.Add([] {
      PlayClick(GameAudio::ClosePop);
      UIManager::CloseUI<UISettingPageWindow>();
    });
  if (View->btn_replayGame)
    View->btn_replayGame->onClick.Add([opener = std::weak_ptr<UIBaseWindow>(currentUIBaseWindow)] {
      PlayClick(GameAudio::ButtonClick);
      // The restart waits for the interstitial (shown or not); the mode window may be gone by then.
      AdService::GetOrCreate()->ShowInterstitial("ReplayChallengeGame", [opener] {
        auto window = opener.lock();
        if (auto* mode = dynamic_cast<GameModeWindow*>(window.get()))
          mode->ReplayLevel();
        else
          eng::Log::Warn("settings: the page's opener is gone or not a game mode; nothing to replay");
      });
      UIManager::CloseUI<UISettingPageWindow>();
    });
  if (View->btn_BackHome)
    View->btn_BackHome->onClick.Add([opener = std::weak_ptr<UIBaseWindow>(currentUIBaseWindow)] {
      PlayClick(GameAudio::ButtonClick);
      // The mode window leaves as its own back button does (the merge window saves its level).
      if (auto* mode = dynamic_cast<GameModeWindow*>(opener.lock().get()))
        mode->BackHome();
      else if (auto* nav = UINavigation::Get().CurNavigationController())
        nav->Pop();
      UIManager::CloseUI<UISettingPageWindow>();
    });
}
