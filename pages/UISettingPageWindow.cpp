/*
 * Runs the settings pop-up from opening to close. OnOpen keeps the opener, picks the rows that
 * suit it, shows the first panel and wires buttons and switches; OnShow then plays the opening
 * motion. Switches take their state from UserData and write each change straight back. The close
 * button goes through CloseWithAnimation, while replay and home close the page at once. Handlers
 * that act on the opener hold it weakly, since an ad can outlast both the page and the window
 * below it.
 */
#include "pages/UISettingPageWindow.h"

#include <cstdlib>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Input.h"
#include "engine/core/Modal.h"
#include "engine/loop/Replay.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "pages/GameModeWindow.h"
#include "pages/ShortPath.h"
#include "ui/BuildSettings.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "ui/widgets/PopupAnimation.h"
#include "ui/widgets/SlideSwitch.h"

namespace {

// The row that holds an element: the element's parent, or its parent's parent for the vibration
// switch, which sits in a block of its own inside the row.
void ShowParent(eng::Component* element, bool show) {
  if (element && element->node()->parent()) element->node()->parent()->setActive(show);
}

void ShowGrandParent(eng::Node* element, bool show) {
  eng::Node* p = element ? element->parent() : nullptr;
  if (p && p->parent()) p->parent()->setActive(show);
}

// Asking twice gives the same component: the first call adds the switch to the node and later ones
// find it. A null node gives null.
SlideSwitch* SwitchOf(eng::Node* n) { return n ? n->getOrAdd<SlideSwitch>() : nullptr; }

// A button missing from the view is skipped, so BindButtons needs no check of its own for each
// one.
void OnClick(eng::Button* b, eng::Node* owner, std::function<void()> fn) {
  if (b) b->onClick.Add(std::move(fn), owner);
}

}  // namespace

// Maps each view field to its node's path in the prefab. The prefixes add up: more +
// "Share/btn_ShareWithFriends" becomes
// "go_Panel/PopupContainer/go_MoreSettingPanel/Share/btn_ShareWithFriends". The title and the back
// arrow sit under Head, outside both panels, which is why ShowMorePanel has to switch them
// separately. A node renamed or moved in the prefab needs its path changed here.
std::vector<UIFieldAttribute> UISettingPageView::FieldAttributes() {
  const std::string panel = "go_Panel/PopupContainer/";
  const std::string main = panel + "go_MainPanel/";
  const std::string more = panel + "go_MoreSettingPanel/";
  return {UI_FIELD(go_Panel, "go_Panel"),
          UI_FIELD(btn_closeUISettingPageWindow, panel + "Head/btn_closeUISettingPageWindow"),
          UI_FIELD(tx_SettingTitle, panel + "Head/tx_SettingTitle"),
          UI_FIELD(go_MainPanel, panel + "go_MainPanel"),
          UI_FIELD(go_soundSwitchController, main + "Sound/go_soundSwitchController"),
          UI_FIELD(go_BGMSwitchController, main + "BGM/go_BGMSwitchController"),
          UI_FIELD(go_VibrationSwitchController, main + "Vibration/go_Switch/go_VibrationSwitchController"),
          UI_FIELD(go_DeadEndHintSwitchController, main + "DeadEndHint/go_DeadEndHintSwitchController"),
          UI_FIELD(btn_replayGame, main + "Replay/btn_replayGame"),
          UI_FIELD(btn_MoreSetting, main + "More Settings/btn_MoreSetting"),
          UI_FIELD(btn_BackHome, main + "Home/btn_BackHome"),
          UI_FIELD(go_MoreSettingPanel, panel + "go_MoreSettingPanel"),
          UI_FIELD(go_MotionSwitchController, more + "Motion/go_MotionSwitchController"),
          UI_FIELD(btn_BackToMainPanel, panel + "Head/btn_BackToMainPanel"),
          UI_FIELD(btn_AboutUs, more + "AboutUs/btn_AboutUs"),
          UI_FIELD(btn_ShareWithFriends, more + "Share/btn_ShareWithFriends"),
          UI_FIELD(btn_PrivacyPolicy, more + "Privacy/btn_PrivacyPolicy"),
          UI_FIELD(btn_TermsOfService, more + "Terms/btn_TermsOfService"),
          UI_FIELD(btn_SaveReplay, more + "SaveReplay/btn_SaveReplay")};
}

void UISettingPageWindow::OnOpen(const UIParams& uiParams) {
  model = std::make_unique<SettingPageModel>();
  // The pointer form of any_cast gives null instead of throwing when the parameter holds something
  // else. The type must match exactly: a shared_ptr to a derived window does not count. The opener
  // has to be set before ShowRows and BindButtons, which both read it.
  if (auto* w = std::any_cast<std::shared_ptr<UIBaseWindow>>(&uiParams)) currentUIBaseWindow = *w;
  if (!View) return;
  ShowRows();
  ShowMorePanel(false);
  BindButtons();
  BindSwitches();
  if (View->go_Panel) model->_popAnimation = View->go_Panel->getOrAdd<PopupAnimation>();
}

// Clearing the flag lets a page that is shown again be closed again; left set, CloseWithAnimation
// would return at once.
void UISettingPageWindow::OnShow() {
  closing = false;
  if (model && model->_popAnimation) model->_popAnimation->PlayOpen();
}

void UISettingPageWindow::ShowRows() {
  // Null when there is no opener or it is not a mode window. Replay, home and vibration are then
  // hidden, and the dead-end hint stays.
  auto* mode = dynamic_cast<GameModeWindow*>(currentUIBaseWindow.get());
  ShowParent(View->btn_replayGame, mode != nullptr);
  ShowParent(View->btn_BackHome, mode != nullptr);
  ShowGrandParent(View->go_VibrationSwitchController, mode && mode->HasVibrationRow());
  // With no mode the hint can be set ahead of a game; with one, the row shows in Classic only. The
  // switch's parent is the row here, unlike the vibration switch.
  if (View->go_DeadEndHintSwitchController && View->go_DeadEndHintSwitchController->parent())
    View->go_DeadEndHintSwitchController->parent()->setActive(!mode || mode->Mode() == GameMode::Classic);
}

// The two panels are kept opposite: one is active exactly when the other is not. The arrow and the
// title follow the same flag, so go through here instead of activating a panel directly.
void UISettingPageWindow::ShowMorePanel(bool more) {
  if (View->go_MainPanel) View->go_MainPanel->setActive(!more);
  if (View->go_MoreSettingPanel) View->go_MoreSettingPanel->setActive(more);
  // The back arrow leads from the second panel to the first, and takes the back key there.
  if (View->btn_BackToMainPanel) View->btn_BackToMainPanel->node()->setActive(more);
  if (View->tx_SettingTitle)
    View->tx_SettingTitle->text = LanguageManager::GetText(more ? "More Settings" : "Settings");
  eng::Node::markChanged();
}

void UISettingPageWindow::CloseWithAnimation() {
  // Further presses while the page shrinks are ignored, or the sound and the motion would start
  // over.
  if (closing) return;
  closing = true;
  PlaySound(GameAudio::ClosePop);
  // Captures nothing and finds the page by type when it runs, so a page that has gone by the end
  // of the motion is not touched through a stale pointer.
  auto finish = [] {
    auto page = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
    if (page && page->View) page->ShowMorePanel(false);
    UIManager::CloseUI<UISettingPageWindow>();
  };
  PopupAnimation* pop = model ? model->_popAnimation : nullptr;
  // Without a view or its panel there is no motion to wait for, so the page closes right away.
  if (!pop) return finish();
  // Set before PlayClose, so that the callback is in place however soon the motion ends.
  pop->closePopFinish = finish;
  pop->PlayClose();
}

void UISettingPageWindow::ShareWithFriends() {
  std::string url = BuildSettings::WebAddress(BuildSettings::kStoreUrl);
  // A build without a store address copies nothing and shows no toast.
  if (url.empty()) return;
  eng::Clipboard::SetText(url);
  eng::Log::Infof("settings: copied {0}", url);
  if (auto* context = GameContext::GetOrCreate()) context->ShowToast(LanguageManager::GetText("Link copied"));
}

void UISettingPageWindow::SaveReplay() {
  std::string error;
  // Saved before the context is looked up: the replay is written even when there is nowhere to
  // show a toast. Without HOME, ShortPath gets an empty home and the path keeps its root instead
  // of "~".
  auto file = eng::ReplayRecorder::Get().SaveSession(&error);
  auto* context = GameContext::GetOrCreate();
  if (!context) return;
  // The toast names the file short, so it stands whole on a line of its own.
  const char* home = std::getenv("HOME");
  if (file)
    context->ShowToast(eng::Log::Format(LanguageManager::GetText("Replay saved to {0}"),
                                        ShortPath(*file, home ? home : "")));
  else
    context->ShowToast(LanguageManager::GetText("The replay could not be saved"));
}

void UISettingPageWindow::BindButtons() {
  eng::Node* owner = UIGo();
  // The back key takes the second panel's back arrow while it shows, else the close button.
  eng::Modal::Declare(owner,
                      eng::BackKey::Press({View->btn_BackToMainPanel, View->btn_closeUISettingPageWindow}));
  OnClick(View->btn_closeUISettingPageWindow, owner, [this] { CloseWithAnimation(); });
  // Weak, so that the handlers stored on the buttons do not keep the opener alive. The page's own
  // shared pointer does that while the page holds it.
  std::weak_ptr<UIBaseWindow> opener = currentUIBaseWindow;
  OnClick(View->btn_replayGame, owner, [opener] {
    PlaySound(GameAudio::ButtonClick);
    // Merge or triple-tile, the opener knows how to play its level again.
    auto restart = [opener] {
      // The ad may end after the opener has closed (left by other means): nothing to restart then.
      auto window = opener.lock();
      // The lock may give null, and the cast of a null pointer is null too, so one test of mode
      // covers both. The status is checked as well because another shared pointer can keep a
      // closed window in memory.
      auto* mode = dynamic_cast<GameModeWindow*>(window.get());
      if (mode && window->WindowStatus != UIWindowStatus::Closed)
        mode->ReplayLevel();
      else
        eng::Log::Warn("settings: the page's opener is gone; nothing to replay");
    };
    // The restart goes to the ad service as a callback and captures only the weak opener, not this
    // page. That is what allows the page to close on the next line while the ad may still be
    // running.
    AdService::GetOrCreate()->ShowInterstitial("ReplayChallengeGame", restart);
    UIManager::CloseUI<UISettingPageWindow>();
  });
  OnClick(View->btn_MoreSetting, owner, [this] {
    PlaySound(GameAudio::ButtonClick);
    ShowMorePanel(true);
  });
  OnClick(View->btn_BackToMainPanel, owner, [this] {
    PlaySound(GameAudio::ButtonClick);
    ShowMorePanel(false);
  });
  // If the opener has gone or is not a mode window, the current navigation controller pops its top
  // instead. The page then closes without its shrinking motion.
  OnClick(View->btn_BackHome, owner, [opener] {
    PlaySound(GameAudio::ButtonClick);
    // Through the mode window, so a merge level is saved as its own back button saves it.
    if (auto* mode = dynamic_cast<GameModeWindow*>(opener.lock().get()))
      mode->BackHome();
    else if (auto* nav = UINavigation::Get().CurNavigationController())
      nav->Pop();
    UIManager::CloseUI<UISettingPageWindow>();
  });
  OnClick(View->btn_AboutUs, owner, [] {
    PlaySound(GameAudio::ButtonClick);
    BuildSettings::OpenWebPage(BuildSettings::kMakerSiteUrl);
  });
  OnClick(View->btn_ShareWithFriends, owner, [] {
    PlaySound(GameAudio::ButtonClick);
    ShareWithFriends();
  });
  OnClick(View->btn_PrivacyPolicy, owner, [] {
    PlaySound(GameAudio::ButtonClick);
    BuildSettings::OpenWebPage(BuildSettings::kPrivacyUrl);
  });
  OnClick(View->btn_TermsOfService, owner, [] {
    PlaySound(GameAudio::ButtonClick);
    BuildSettings::OpenWebPage(BuildSettings::kTermsUrl);
  });
  OnClick(View->btn_SaveReplay, owner, [] {
    PlaySound(GameAudio::ButtonClick);
    SaveReplay();
  });
}

// Binds the hidden rows too: ShowRows only deactivates nodes, so each switch present in the view
// gets its stored value and its handler whatever the opener. The motion switch is on when motion
// is reduced, not when it plays.
void UISettingPageWindow::BindSwitches() {
  struct Row {
    SlideSwitch* sw;
    bool on;
    void (*store)(bool);
  };
  const Row rows[] = {{SoundSwitch(), UserData::SoundEffectsOn(), &UserData::SetSoundEffectsOn},
                      {MusicSwitch(), UserData::MusicOn(), &UserData::SetMusicOn},
                      {VibrationSwitch(), UserData::VibrationOn(), &UserData::SetVibrationOn},
                      {MotionSwitch(), UserData::ReduceMotionOn(), &UserData::SetReduceMotionOn},
                      {DeadEndHintSwitch(), UserData::DeadEndHintOn(), &UserData::SetDeadEndHintOn}};
  for (const Row& r : rows) {
    if (!r.sw) continue;
    // The setter is copied into the handler because rows is a local array that ends with this
    // function, while the handler runs on later clicks.
    r.sw->clickSlideSwitch = [store = r.store](bool on) {
      PlaySound(GameAudio::ButtonClick);
      store(on);
    };
    r.sw->SetOn(r.on);
  }
}

// Null until the page has a view. Otherwise this is the same component BindSwitches wired, as are
// the four below.
SlideSwitch* UISettingPageWindow::SoundSwitch() const {
  return View ? SwitchOf(View->go_soundSwitchController) : nullptr;
}
SlideSwitch* UISettingPageWindow::MusicSwitch() const {
  return View ? SwitchOf(View->go_BGMSwitchController) : nullptr;
}
SlideSwitch* UISettingPageWindow::VibrationSwitch() const {
  return View ? SwitchOf(View->go_VibrationSwitchController) : nullptr;
}
SlideSwitch* UISettingPageWindow::MotionSwitch() const {
  return View ? SwitchOf(View->go_MotionSwitchController) : nullptr;
}
SlideSwitch* UISettingPageWindow::DeadEndHintSwitch() const {
  return View ? SwitchOf(View->go_DeadEndHintSwitchController) : nullptr;
}
