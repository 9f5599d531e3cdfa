#include "ui/UISettingPageWindow.h"

#include "audio_text/LanguageManager.h"
#include "audio_text/SoundManager.h"
#include "engine/util/Log.h"
#include "ui/ModeWindows.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"

namespace {

void PlayClick(GameAudio id) {
  if (auto* s = SoundManager::GetOrCreate()) s->PlaySound(id, false);
}

}  // namespace

void UISettingPageWindow::OnOpen(const UIParams& uiParams) {
  if (auto* w = std::any_cast<std::shared_ptr<UIBaseWindow>>(&uiParams)) currentUIBaseWindow = *w;
  if (!View) return;
  GameMode mode = ModeWindows::ModeOf(currentUIBaseWindow.get());
  bool inMode = mode != GameMode::None;
  if (View->tx_SettingTitle) View->tx_SettingTitle->text = LanguageManager::GetText("Settings");
  // The replay and back-home rows are the parents of their buttons.
  if (View->btn_replayGame) View->btn_replayGame->node()->parent()->setActive(inMode);
  if (View->btn_BackHome) View->btn_BackHome->node()->parent()->setActive(inMode);

  if (View->btn_closeUISettingPageWindow)
    View->btn_closeUISettingPageWindow->onClick.Add([] {
      PlayClick(GameAudio::ClosePop);
      UIManager::CloseUI<UISettingPageWindow>();
    });
  // Only the merge window replays the merge level; any other opener replays the triple-tile level.
  GameMode replayMode = mode == GameMode::Mystery ? GameMode::Mystery : GameMode::Classic;
  if (View->btn_replayGame)
    View->btn_replayGame->onClick.Add([replayMode] {
      PlayClick(GameAudio::ButtonClick);
      // The interstitial before a replay comes with the ads; the restart runs at once meanwhile.
      ModeWindows::Restart(replayMode);
      UIManager::CloseUI<UISettingPageWindow>();
    });
  if (View->btn_BackHome)
    View->btn_BackHome->onClick.Add([] {
      PlayClick(GameAudio::ButtonClick);
      if (auto* nav = UINavigation::Get().CurNavigationController()) nav->Pop();
      UIManager::CloseUI<UISettingPageWindow>();
    });
}
