#pragma once
#include "foundation/GameMode.h"
#include "ui/UIBase.h"

class UIHomePageView : public UIView {
 public:
  eng::Image* spr_Bg = nullptr;
  eng::Button* btn_Mystery = nullptr;
  eng::Button* btn_Classic = nullptr;
  eng::Button* btn_Daily = nullptr;
  eng::Button* btn_setting = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIHomePageWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override {
    return {UI_FIELD(spr_Bg, "spr_Bg"), UI_FIELD(btn_Mystery, "spr_Bg/btn_Mystery"),
            UI_FIELD(btn_Classic, "spr_Bg/btn_Classic"), UI_FIELD(btn_Daily, "spr_Bg/btn_Daily"),
            UI_FIELD(btn_setting, "spr_Bg/btn_setting")};
  }
};

// The home page's model holds nothing.
struct HomePageModel {};

// The bottom page of the home tab: starts the two game modes and the daily board, and opens the
// settings page.
class UIHomePageWindow : public UIWindow<UIHomePageView> {
  TM_UI_WINDOW(UIHomePageWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIHomePageView>(UILayer::Normal); }

  HomePageModel model;
  bool walletOpened = false;

  void OnOpen(const UIParams& uiParams) override;
  void OnShow() override;

  // The mode start of both mode buttons: refused without a network, else the loading overlay shows and
  // the mode window is pushed on the home stack (it hides the overlay when it shows).
  static void StartMode(GameMode mode);
  // The day's board in the triple-tile window, started as the mode buttons start theirs.
  static void StartDaily();
  // The key of the notice that the player's progress cannot be saved, or none while it can.
  static const char* SaveNotice();
};
