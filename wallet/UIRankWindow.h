#pragma once
// The rank window, opened from the wallet's rank button: the day's generated list of 30 titles with
// their scores and second figures, rank 1 first, scrolling under its title. The first opening on a
// later date starts a new day whose list scales with the day number; every other opening shows the
// day's stored list unchanged (wallet/rank/RankList.h). No row stands for the player.
//
//   UIManager::OpenUI<UIRankWindow>();
#include <string>
#include <vector>

#include "ui/UIBase.h"
#include "wallet/rank/RankList.h"

// One shown row: the rank (or the medal of ranks 1 to 3), the localized title and the two figures.
// Part names inside the row template: tx_Rank, spr_Ranking, tx_Name, tx_Score, tx_Amount.
class RankElement : public eng::Component {
 public:
  eng::Text* rankText = nullptr;
  eng::Text* displayName = nullptr;
  eng::Text* scoreText = nullptr;
  eng::Text* amountText = nullptr;
  eng::Image* rankingImage = nullptr;
  std::vector<std::string> rankingIcons = {"Textures/wallet/medal_1", "Textures/wallet/medal_2",
                                           "Textures/wallet/medal_3"};

  void Bind();
  // Fills the row and answers the record it shows, with the title unlocalized.
  RankEntry InitText(const std::string& rank, const std::string& name, const std::string& score,
                     const std::string& amount);
};

class UIRankView : public UIView {
 public:
  eng::Button* btn_Close = nullptr;
  eng::Text* tx_Date = nullptr;
  eng::Node* go_RankElements = nullptr;
  eng::Node* go_RankElement = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIRankWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIRankWindow : public UIWindow<UIRankView> {
  TM_UI_WINDOW(UIRankWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIRankView>(UILayer::Window2); }

  int rankOpenDay = 0;
  // The scores by row index (rank 30 first), when the list was made at this opening.
  std::vector<int> randomNumbers = std::vector<int>(RankList::kRows, 0);
  std::vector<RankElement*> rows;
  std::vector<RankEntry> entries;

  void OnOpen(const UIParams& uiParams) override;
  void UpdateLoginDay();
  void AdvanceRankDay();
  void GenerateRankList();

 private:
  RankElement* AddRow(std::size_t index);
  void ShowRows(const std::vector<RankEntry>& list);
};
