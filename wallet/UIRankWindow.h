#pragma once
// The rank window, opened from the wallet's rank button. For now it is a card with its title and a
// close button; the day's thirty generated rows come next.
#include "ui/UIBase.h"

class UIRankView : public UIView {
 public:
  eng::Button* btn_Close = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIRankWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIRankWindow : public UIWindow<UIRankView> {
  TM_UI_WINDOW(UIRankWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIRankView>(UILayer::Window2); }

  void OnOpen(const UIParams& uiParams) override;
};
