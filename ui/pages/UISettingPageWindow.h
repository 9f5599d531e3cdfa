#pragma once
#include <memory>

#include "ui/UIBase.h"

class UISettingPageView : public UIView {
 public:
  eng::Node* go_Panel = nullptr;
  eng::Button* btn_closeUISettingPageWindow = nullptr;
  eng::Text* tx_SettingTitle = nullptr;
  eng::Node* go_MainPanel = nullptr;
  eng::Button* btn_replayGame = nullptr;
  eng::Button* btn_BackHome = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UISettingPageWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override {
    return {UI_FIELD(go_Panel, "go_Panel"),
            UI_FIELD(btn_closeUISettingPageWindow, "go_Panel/btn_closeUISettingPageWindow"),
            UI_FIELD(tx_SettingTitle, "go_Panel/tx_SettingTitle"),
            UI_FIELD(go_MainPanel, "go_Panel/go_MainPanel"),
            UI_FIELD(btn_replayGame, "go_Panel/go_MainPanel/Replay/btn_replayGame"),
            UI_FIELD(btn_BackHome, "go_Panel/go_MainPanel/Home/btn_BackHome")};
  }
};

// The settings page over whichever page opened it (the open parameter). For now it holds what the
// game modes need to be left or replayed: replay and back home, shown when a mode window opened it,
// and its close button. The switches, the second panel and the pop-up animation come later.
class UISettingPageWindow : public UIWindow<UISettingPageView> {
  TM_UI_WINDOW(UISettingPageWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UISettingPageView>(UILayer::Window); }

  // The window that opened the page.
  std::shared_ptr<UIBaseWindow> currentUIBaseWindow;

  void OnOpen(const UIParams& uiParams) override;
};
