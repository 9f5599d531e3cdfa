#pragma once
// The result panel of the daily board, over the triple-tile window once the board is won or lost: the
// attempt's result, a note when it is not the one that counts, the streak, the calendar of the last
// five weeks (won, lost, missed; today open) and three buttons: Share copies the day's result to the
// clipboard (the desktop's, or the kept text headless), Replay plays the board again, Home leaves.
//
//   UIManager::OpenUI<UIDailyWindow>(UIDailyWindow::Outcome{date, attempt, counted});
//
// The calendar's cells are clones of go_Cell, seven to a row, Monday first, laid out by code; the
// screen is mirrored for right-to-left languages as every template is.
#include <vector>

#include "tiles/DailyRecord.h"
#include "ui/UIBase.h"

class UIDailyView : public UIView {
 public:
  eng::Text* tx_Date = nullptr;
  eng::Text* tx_Result = nullptr;
  eng::Text* tx_Note = nullptr;
  eng::Text* tx_Streak = nullptr;
  eng::Node* go_Calendar = nullptr;
  eng::Node* go_Cell = nullptr;
  eng::Button* btn_Share = nullptr;
  eng::Button* btn_Replay = nullptr;
  eng::Button* btn_Home = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIDailyWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIDailyWindow : public UIWindow<UIDailyView> {
  TM_UI_WINDOW(UIDailyWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIDailyView>(UILayer::Window2); }

  struct Outcome {
    game::CivilDate date;
    daily::DailyResult attempt;
    bool counted = false;
  };
  static constexpr float kCell = 104.f, kGap = 16.f;

  Outcome outcome;

  void OnOpen(const UIParams& uiParams) override;
  // The day's counted result when there is one, else this attempt's, as text.
  std::string ShareText() const;
  void Share();

 private:
  void ShowCalendar();
};
