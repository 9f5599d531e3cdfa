#pragma once
// The goals window, opened from the wallet's missions button: pass-level goals and elimination goals
// in two tabs of scrolling rows, each finished goal with its claim button.
//
//   UIManager::OpenUI<UIGoalsWindow>();   // the pass-level tab, its rows built from the stored list
//
// The rows are read from the stored lists ("CoreTripleTileGoals", "CoreTripleTileGoalsClear") when a
// tab is first shown, and do not follow the wallet while the window is open. A claim goes through
// the wallet window (GoalRows.h). A missing or damaged list shows no rows.
#include <vector>

#include "ui/UIBase.h"
#include "wallet/GoalRows.h"

class UIGoalsView : public UIView {
 public:
  eng::Button* btn_PassLevel = nullptr;
  eng::Button* btn_Clear = nullptr;
  eng::Button* btn_Close = nullptr;
  eng::Node* go_PassLevelScrollView = nullptr;
  eng::Node* go_ClearScrollView = nullptr;
  eng::Node* go_PassLevelContainer = nullptr;
  eng::Node* go_ClearContainer = nullptr;
  eng::Node* go_ConnectOfPassLevelScrollView = nullptr;
  eng::Node* go_ConnectOfClearScrollView = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIGoalsWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIGoalsWindow : public UIWindow<UIGoalsView> {
  TM_UI_WINDOW(UIGoalsWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIGoalsView>(UILayer::Window2); }

  bool levelRowsBuilt = false;
  bool clearRowsBuilt = false;
  std::vector<LevelGoalRow*> levelRows;
  std::vector<ClearGoalRow*> clearRows;

  void OnOpen(const UIParams& uiParams) override;
  void ShowLevelGoals();
  void ShowClearGoals();

 private:
  GoalTab levelTab_, clearTab_;
  void FillLevelGoals();
  void FillClearGoals();
  void SelectTab(bool level);
  // A row cloned from the template under the container, shown.
  template <class Row>
  Row* AddRow(eng::Node* rowTemplate, eng::Node* container, std::size_t index, const char* name);
};
