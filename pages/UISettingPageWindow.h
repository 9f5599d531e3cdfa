#pragma once
#include <memory>

#include "pages/SettingPageModel.h"
#include "ui/UIBase.h"

class SlideSwitch;

class UISettingPageView : public UIView {
 public:
  eng::Node* go_Panel = nullptr;
  eng::Button* btn_closeUISettingPageWindow = nullptr;
  eng::Text* tx_SettingTitle = nullptr;
  eng::Node* go_MainPanel = nullptr;
  eng::Node* go_soundSwitchController = nullptr;
  eng::Node* go_BGMSwitchController = nullptr;
  eng::Node* go_VibrationSwitchController = nullptr;
  eng::Node* go_MotionSwitchController = nullptr;
  eng::Node* go_DeadEndHintSwitchController = nullptr;
  eng::Button* btn_replayGame = nullptr;
  eng::Button* btn_MoreSetting = nullptr;
  eng::Button* btn_BackHome = nullptr;
  eng::Node* go_MoreSettingPanel = nullptr;
  eng::Button* btn_BackToMainPanel = nullptr;
  eng::Button* btn_AboutUs = nullptr;
  eng::Button* btn_ShareWithFriends = nullptr;
  eng::Button* btn_PrivacyPolicy = nullptr;
  eng::Button* btn_TermsOfService = nullptr;
  eng::Button* btn_SaveReplay = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UISettingPageWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

// The settings page, a pop-up over whichever page opened it (the open parameter): the sound, music,
// vibration and dead-end hint switches, replay and back home for a game mode, and a second panel with
// about us, share, privacy, terms and saving a replay of the session. Rows by opener: the home page
// shows neither replay, back home nor vibration; the triple-tile window adds replay and back home; the
// merge window adds vibration too and drops the dead-end hint, which only the triple-tile mode gives. It
// grows in when shown and shrinks out before it closes; the back key closes it (or leaves the second panel).
class UISettingPageWindow : public UIWindow<UISettingPageView> {
  TM_UI_WINDOW(UISettingPageWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UISettingPageView>(UILayer::Window); }

  // The window that opened the page.
  std::shared_ptr<UIBaseWindow> currentUIBaseWindow;
  std::unique_ptr<SettingPageModel> model;
  // The close button was pressed: the page is on its way out.
  bool closing = false;

  void OnOpen(const UIParams& uiParams) override;
  void OnShow() override;

  SlideSwitch* SoundSwitch() const;
  SlideSwitch* MusicSwitch() const;
  SlideSwitch* VibrationSwitch() const;
  SlideSwitch* MotionSwitch() const;
  SlideSwitch* DeadEndHintSwitch() const;

  // The close button: the page shrinks out, then closes on its first panel.
  void CloseWithAnimation();
  // The device's share sheet: the desktop copies the store page's address and says so.
  static void ShareWithFriends();
  // Writes the session's replay into the state folder and says where, for a bug report.
  static void SaveReplay();

 private:
  void ShowRows();
  void BindButtons();
  void BindSwitches();
  void ShowMorePanel(bool more);
};
