#pragma once
// The wallet overlay: a window above both game modes with the cash and diamond balances, the
// withdrawal button, the piggy bank, the goals and rank buttons, the records panel and the lucky
// chest, and its pop-ups (withdrawal, bonus, the ad pop-up of every twelfth elimination, the revive
// and failed panels of the triple-tile mode). The modes reach it only through WalletBridge.
//
//   auto w = UIManager::GetUI<UIWalletWindow>();
//   w->OnTilesEliminated(position);   // a burst flies the credit into the balance in 1.4 s
//
// Credits: at most nine cash and three diamond bursts fly at once; a credit that finds no free burst
// is added at once with its float-up label, so no elimination goes unpaid. Closing the window, the
// pause notice (the app going to the background, and quitting) store every credit still on its way:
// the bursts in the air, the one an open ad pop-up holds and the lucky chest's second half. What
// lands after a pause then shows its label and adds nothing more, so the stored balance, the shown
// one and the goals (which counted the elimination at once) agree whenever the game ends.
// Timers, flights and ad answers belong to the window's screen: none of them runs once it is closed.
// The records panel shows the lines of its RecordsTicker (ticker/RecordsTicker.h): closed, a pill of
// the head with the one line in its band; open, it widens over the screen and shows all three bands.
// The amounts are play money: no screen of the wallet pays anything out or asks for payment details.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"
#include "engine/tween/Tween.h"
#include "foundation/GameMode.h"
#include "ui/UIBase.h"
#include "wallet/TileWindowCallbacks.h"
#include "wallet/WalletModel.h"
#include "wallet/WalletStatistics.h"

class FlyToWallet;

class UIWalletView : public UIView {
 public:
  eng::Image* spr_Bg = nullptr;
  eng::Node* go_Head = nullptr;
  eng::Node* go_Left = nullptr;
  eng::Image* spr_CashIcon = nullptr;
  eng::Text* tx_CurrentAmount = nullptr;
  eng::Text* tx_AddAmount = nullptr;
  eng::Button* btn_Withdrawal = nullptr;
  eng::Image* spr_DiamondIcon = nullptr;
  eng::Text* tx_diamondAmount = nullptr;
  eng::Text* tx_AddDiamondAmount = nullptr;
  eng::Button* btn_PigReward = nullptr;
  eng::Image* spr_PigProgress = nullptr;
  eng::Button* btn_Missions = nullptr;
  eng::Button* btn_Rank = nullptr;
  eng::Image* spr_RecordBg = nullptr;
  eng::Node* go_RecordRows = nullptr;
  eng::Node* go_RecordRow = nullptr;
  eng::Button* btn_down = nullptr;
  eng::Button* btn_up = nullptr;
  eng::Button* btn_LuckChest = nullptr;
  eng::Node* go_ChestMask = nullptr;
  eng::Button* btn_GetReward = nullptr;
  eng::Button* btn_GiveUp = nullptr;
  eng::Node* go_PassLevelPop = nullptr;
  eng::Image* spr_PassLevelCashIcon = nullptr;
  eng::Text* tx_PassLevelAmount = nullptr;
  eng::Text* tx_TodayClearances = nullptr;
  eng::Text* tx_AverageChallenge = nullptr;
  eng::Text* tx_AverageWithdrawal = nullptr;
  eng::Text* tx_PassLevelTip = nullptr;
  eng::Text* tx_PassLevelDate = nullptr;
  eng::Button* btn_ClosePassLevel = nullptr;
  eng::Node* go_Clear12Pop = nullptr;
  eng::Image* spr_Clear12Diamond = nullptr;
  eng::Text* tx_Clear12Amount = nullptr;
  eng::Button* btn_getOneClear = nullptr;
  eng::Button* btn_getDoubleClear = nullptr;
  eng::Node* go_Congratulations = nullptr;
  eng::Image* spr_CongratulationsCashIcon = nullptr;
  eng::Text* tx_CongratulationsAmount = nullptr;
  eng::Text* tx_CongratulationsDiamond = nullptr;
  eng::Button* btn_CongratulationsOfClaim = nullptr;
  eng::Button* btn_CongratulationsOfGiveUp = nullptr;
  eng::Node* go_Revive = nullptr;
  eng::Text* tx_ReviveClearances = nullptr;
  eng::Text* tx_ReviveChallenge = nullptr;
  eng::Text* tx_ReviveWithdrawal = nullptr;
  eng::Button* btn_ReviveButton = nullptr;
  eng::Button* btn_ReviveClose = nullptr;
  eng::Node* go_Failed = nullptr;
  eng::Text* tx_FailedAmount = nullptr;
  eng::Text* tx_FailedLevel = nullptr;
  eng::Button* btn_FailedContinue = nullptr;
  eng::Node* go_BeginnerGuideMask = nullptr;
  eng::Node* go_FlyCash = nullptr;
  eng::Node* go_FlyDiamond = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UIWalletWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UIWalletWindow : public UIWindow<UIWalletView> {
  TM_UI_WINDOW(UIWalletWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIWalletView>(UILayer::Window); }

  // The ads' cadence: every twelfth elimination from triple-tile level 3 on goes through the ad pop-up.
  static constexpr int kAdInterval = 12;
  static constexpr int kAdMinLevel = 3;
  static constexpr const char* kRepeatingAdCountKey = "repeatingAdCount";
  static constexpr const char* kFinish4InterKey = "Finish4Inter";
  static constexpr float kAdPopupDelay = 1.5f;
  static constexpr float kChestSecondHalfDelay = 1.f;
  static constexpr int kChestDiamonds = 3;
  static constexpr float kLabelRise = 25.f, kLabelSeconds = 1.f;
  static constexpr float kPigFillSeconds = 0.5f;
  static constexpr float kRecordsCollapsed = 140.f, kRecordsExpanded = 1400.f, kRecordsSeconds = 0.5f;
  // Open, the records panel also widens so its lines can be read.
  static constexpr float kRecordsExpandedWidth = 1040.f;
  // The lines' column inside the records panel. Closed, its middle band is the pill's, between the
  // panel's icon and its arrow (the narrow pill's line starts where the icon stands: it hides); open,
  // the three bands lie below the head of the panel. A row's line starts 90 px into it.
  static constexpr float kRecordsClosedLeft = 6.f, kRecordsNarrowLeft = -66.f, kRecordsClosedRight = 66.f;
  static constexpr float kRecordsOpenLeft = 20.f, kRecordsOpenRight = 20.f, kRecordsOpenTop = -280.f;
  // Closed, the panel also takes the piggy bank's place while the piggy bank does not show.
  static constexpr float kRecordsWideWidth = 570.f;
  static constexpr float kSlideInDelay = 1.4f, kSlideInSeconds = 0.5f;
  static constexpr float kSlideTopOffset = 460.f, kSlideBottomOffset = -180.f;

  std::unique_ptr<WalletModel> model;
  GameMode gameMode = GameMode::None;
  // Language code -> currency icon, for the languages that have their own.
  std::map<std::string, std::string> languageMapCurrency;
  int repeatingAdCount = 0;
  eng::Vec3 lastEliminationPosition;
  WalletStatistics statistics;
  // Whether the balance still shows the "0" of a record made at this opening.
  bool freshRecord = false;
  bool tutorialHighlight = false;
  TileWindowCallbacks tileWindow;

  void OnOpen(const UIParams& uiParams) override;
  void OnClose(const UIParams& uiParams) override;

  // A credited elimination at a screen position: the cadence, the credit, the elimination goals.
  void OnTilesEliminated(eng::Vec3 position);
  void FlyCashFrom(eng::Vec3 start, float amount);
  void FlyDiamondsFrom(eng::Vec3 start, float amount);
  // Adds to the balances (stored at once), refreshes the texts and floats the added amounts up.
  void AddToWallet(float diamonds, float cash);
  // Puts every credit still on its way into the stored balances now; `why` is for the log.
  void StoreCreditsOnTheirWay(const char* why);
  void AddPigProgress(int count);
  void OnTileLevelPassed(int level);
  // The goals window's claims: every goal of that id is claimed, and the list stored.
  void MarkClearGoalClaimed(int goalId);
  void MarkLevelGoalClaimed(int goalId);
  void ShowBonusPopup();
  void OpenWithdrawal();
  void ShowRevivePanel(const TileWindowCallbacks& window);
  void ShowFailedPanel(const TileWindowCallbacks& window);
  void ShowTutorialHighlight(const TileWindowCallbacks& window);
  // Leaving a level: its pop-ups go with it. The elimination an ad pop-up holds is credited at once,
  // unless its ad is showing already, whose end credits it.
  void CloseLevelPopups();
  void SetGameMode(GameMode mode);
  // The home page's first showing: the overlay slides in from the screen's edges.
  void SlideIn();

  // The names of the pop-ups showing: "withdrawal", "bonus", "ad", "revive", "failed", "chest".
  std::vector<std::string> VisiblePopups() const;
  int CashInFlight() const;
  int DiamondsInFlight() const;
  // The cash text as the balance shows it.
  std::string BalanceText() const;

 private:
  std::vector<FlyToWallet*> cashEffects_, diamondEffects_;
  // The elimination an open ad pop-up holds; it is credited once, by the first way out taken.
  bool adPending_ = false;
  // A way out has been taken and its ad is showing.
  bool adChosen_ = false;
  // The way out taken pays the pop-up's diamond too.
  bool adWithDiamond_ = false;
  // The pop-up's cash, and its diamond, are in the stored balance already.
  bool adCashStored_ = false;
  bool adDiamondStored_ = false;
  eng::Vec3 adPosition_;
  int adTimer_ = 0;
  // The lucky chest's second half: still to add, and added early by a pause.
  float chestPending_ = 0.f;
  float chestStored_ = 0.f;
  eng::TweenHandle addLabel_, addDiamondLabel_;
  eng::Vec2 addLabelHome_, addDiamondLabelHome_;
  eng::Node* leftHome_ = nullptr;
  float recordsWidth_ = 0.f;
  bool recordsOpen_ = false;
  eng::TweenHandle recordsTween_;
  int leftIndex_ = 0;

  void BindButtons();
  void BindPopupButtons();
  void ShowAdPopup();
  void BindEffects();
  void PutCurrencyIcons();
  void RefreshBalances();
  // The texts and the float-up labels of an amount the balances hold already.
  void ShowAdded(float diamonds, float cash);
  void FloatUp(eng::Text* label, eng::Vec2 home, eng::TweenHandle& tween, const std::string& text);
  // stored: the amount is in the balance already, the burst only shows it coming.
  void Fly(std::vector<FlyToWallet*>& stack, int kind, eng::Vec3 start, float amount, bool stored = false);
  void Landed(FlyToWallet* effect, int kind, float amount);
  // The three ways out of the ad pop-up.
  void AdPopupAutomatic();
  void AdPopupClaim();
  void AdPopupWatch();
  void InterstitialThenCredit(bool withDiamond);
  void CloseAdPopup();
  void EndTutorialHighlight();
  void SetRecordsHeight(float height, bool expanded);
  // Lays the lines out for the panel's size as it is now (it changes while the panel opens or closes).
  void PlaceRecordRows();
  float ClosedRecordsWidth() const;
  // Gives the closed panel its width for the piggy bank's visibility.
  void FitClosedRecords();
  void StartRecordsTicker();
  // The rewarded ad of a wallet button; paid runs only while the window is open.
  void Rewarded(const char* placement, std::function<void()> paid);
  void After(float seconds, std::function<void()> fn, int* id = nullptr);
  eng::Vec3 WorldOf(const eng::Component* c) const;
};
