#pragma once
// The goals window, opened from the wallet's missions button. For now it is a card with its title
// and a close button; the two tabs of elimination and pass-level goals with their claims come next,
// reading the lists the wallet stores (WalletGoals.h).
#include "ui/UIBase.h"

class UIGoalsView : public UIView {
 public:
  eng::Button* btn_Close = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIGoalsWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIGoalsWindow : public UIWindow<UIGoalsView> {
  TM_UI_WINDOW(UIGoalsWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIGoalsView>(UILayer::Window2); }

  void OnOpen(const UIParams& uiParams) override;
};
