#pragma once
// The rating dialog: five stars, a written-feedback panel and a thank-you panel.
//
//   EvaluateController::ShowIn(gameContextNode);  // made from "UIPrefab/UIEvaluateDialog" once, shown
//
// It lives in the UI framework so that the app context (which shows it, and lies above the framework)
// reaches it with a plain call. It is made the first time it is asked for and then kept: hiding it
// keeps its panels as they were, and its buttons are bound on its first showing only.
//
// Stars: a star lights itself and those before it; the fifth also opens the store page and thanks.
// "Rate in the store" opens the store page and thanks. "Leave feedback" swaps the stars for the text
// box. Submit without a star only writes "Please select the rating before submitting~" to the log;
// with one to four stars it closes the dialog, with five it thanks. Submit, OK, close and the store
// shortcut mark the player as having rated (UserData::HasRated). Submit shows while the stars or the
// text box show; the close button also answers the back key.
#include <string>
#include <vector>

#include "engine/core/Button.h"

class TextField;

class EvaluateController : public eng::Component {
 public:
  static constexpr const char* kTemplate = "UIPrefab/UIEvaluateDialog";
  static constexpr const char* kNoStarLog = "Please select the rating before submitting~";
  static constexpr int kStars = 5;

  std::vector<eng::Button*> list;
  eng::Button* selectedBefore = nullptr;
  eng::Node* popStart = nullptr;
  eng::Node* popInput = nullptr;
  eng::Node* popEnd = nullptr;
  eng::Button* closeButton = nullptr;
  eng::Button* confirmButton = nullptr;
  eng::Button* okButton = nullptr;
  std::string selectedSprite = "Textures/ui/star_on";
  std::string noSelectedSprite = "Textures/ui/star_off";
  TextField* evaluateContent = nullptr;
  eng::Button* fingerFiveToShop = nullptr;
  int selectedIndex = -1;

  // The dialog, made under host (drawn below host's other children) when there is none yet, shown.
  static EvaluateController* ShowIn(eng::Node* host);
  // The dialog once made, else none.
  static EvaluateController* Instance();

  void Show();
  void Hide();
  bool IsShowing() const;
  void OnStarClicked(int index);

  void Start() override { Bind(); }
  void OnDestroy() override;

 private:
  void Bind();
  void ShowOnly(eng::Node* panel);
  void OpenStorePage();
  void Rated();
  void RefreshConfirm();
  void OnConfirm();
  bool bound_ = false;
};
