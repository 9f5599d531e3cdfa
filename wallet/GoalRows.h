#pragma once
// The rows of the goals window, one component on each cloned row, and its two tab headers.
//
//   auto* row = clone->add<ClearGoalRow>();
//   row->Bind();               // the row's parts, by name
//   row->ShowRow(goal);        // texts, "3/8", the bar, claim button or in-progress marker
//
// A claim pays only what the row's own label shows as done: OnClaim reads "a/b" back and pays when
// the two numbers are equal, through the wallet window (which stores the claim at once) and
// AddToWallet(reward, 0). The button is then disabled and reads "Claimed", so a row pays once.
#include <string>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"
#include "wallet/WalletGoals.h"

class UIWalletWindow;

// Part names inside a row template: tx_Title (pass-level rows), tx_Text, tx_Progress, spr_ProgressInner,
// tx_Reward, GetAwardOfClear (a button with the label tx_Caption) and InProgress.
class GoalRow : public eng::Component {
 public:
  // The tab headers' looks (image 0 unselected, image 1 selected) and, third, a "Hard" row's background.
  static const std::vector<std::string>& SelectedAndNoSelectedSprites();

  eng::Text* title = nullptr;
  eng::Text* text = nullptr;
  eng::Text* progressTitle = nullptr;
  eng::Image* progressInner = nullptr;
  eng::Text* reward = nullptr;
  eng::Button* GetAwardOfClear = nullptr;
  eng::Text* claimLabel = nullptr;
  eng::Node* InProgress = nullptr;
  eng::Image* background = nullptr;
  int goalId = 0;
  int rewardAmount = 0;

  void Bind();
  void OnClaim();

 protected:
  // Steps 1 to 4 of showing a row; the progress label reads first/second.
  void Show(int id, const std::string& rowText, int first, int second, int progress, int target, int diamonds,
            bool claimed);
  virtual void MarkClaimed(UIWalletWindow& wallet) = 0;
  void ShowClaimed();
};

class ClearGoalRow : public GoalRow {
 public:
  void ShowRow(const ClearGoal& goal);

 protected:
  void MarkClaimed(UIWalletWindow& wallet) override;
};

class LevelGoalRow : public GoalRow {
 public:
  // The label shows the target first: 5/2 for two of five.
  void ShowRow(const LevelGoal& goal);

 protected:
  void MarkClaimed(UIWalletWindow& wallet) override;
};

// A tab button's header: its image and the two titles, one for each look.
struct GoalTab {
  eng::Image* image = nullptr;
  eng::Node* tabTitleSelected = nullptr;
  eng::Node* tabTitleNoSelected = nullptr;
  void Bind(eng::Node* tabButton);
  void SetSelected(bool selected);
};
