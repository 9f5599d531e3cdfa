// The wallet overlay through its bridge, on the virtual clock: credits and their bursts, the ad
// cadence, the pop-ups and their buttons (tapped through the tap routing), the tutorial highlight,
// the slide-in, the currency of the language and the driver's state.
#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "test_triple_support.h"
#include "wallet/FlyToWallet.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/UIRankWindow.h"
#include "wallet/WalletBridge.h"
#include "wallet/ticker/RecordsTicker.h"

namespace triple {
namespace {

// The tests act on the wallet through its bridge and the buttons, then compare three views of the
// result: the window's texts, its model and the settings store. Time passes in the steps the tests
// ask for, so landing times can be bracketed closely.
class WalletTest : public TripleTest {
 public:
  void SetUp() override {
    TripleTest::SetUp();
    // Level 3 pays 0.1 an elimination in English and has the ad pop-up on every twelfth. Tests
    // that need another amount or no pop-up set their own level before opening the wallet.
    UserData::SetClassicLevel(3);
  }
  static WalletBridge& Bridge() { return WalletBridge::Get(); }
  // The wallet over the triple-tile mode, as the mode's window shows it.
  static std::shared_ptr<UIWalletWindow> OpenWallet() {
    // Setting the mode opens the wallet if none is open; after CloseWallet this gives a new window
    // with a new model.
    Bridge().SetGameMode(GameMode::Classic);
    return Wallet();
  }
  // Cash and Diamonds read the open window's model, so they need a wallet that is open. StoredCash
  // reads the store and also works after the wallet is closed.
  static float Cash() { return Wallet()->model->trueColorData->cashBalance; }
  static float Diamonds() { return Wallet()->model->trueColorData->diamondBalance; }
  static float StoredCash() {
    return nlohmann::json::parse(eng::SettingsStore::Get().GetString("walletData"))["cashBalance"]
        .get<float>();
  }
  // The position is where the burst starts in the world; the burst test compares against the same
  // point.
  static void Eliminate() { Bridge().OnTilesEliminated({0.5f, -1.f, 0.f}); }
  static int Events(const std::string& name) { return Count("INFO: tracker: event " + name); }
  // The state goes through the driver's text protocol, a JSON line in and a JSON line out, so the
  // tests see what a driver client sees.
  static nlohmann::json State() {
    return nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"wallet"})"));
  }
};

TEST_F(WalletTest, AFreshBalanceShowsZeroUntilItsFirstCreditLands) {
  auto w = OpenWallet();
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0");
  EXPECT_EQ(w->View->tx_diamondAmount->text, "0.00");
  Eliminate();
  // A burst lands 1.4 s after its elimination. The checks at 1.39 s and 1.41 s hold the landing
  // between them.
  Seconds(1.39);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0") << "the burst is still in the air";
  EXPECT_FALSE(gametest::Logged("INFO: sound: play addAmount"));
  Seconds(0.02);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0.10") << "level 3 pays 0.1 in English";
  EXPECT_TRUE(gametest::Logged("INFO: sound: play addAmount"));
  EXPECT_FLOAT_EQ(StoredCash(), 0.1f);
  EXPECT_TRUE(w->View->tx_AddAmount->node()->activeSelf());
  EXPECT_EQ(w->View->tx_AddAmount->text, "+$0.10");
  // The label appeared at 1.4 s and this is 2.46 s, just past its one second.
  Seconds(1.05);
  EXPECT_FALSE(w->View->tx_AddAmount->node()->activeSelf()) << "the label rises for a second, then hides";
}

TEST_F(WalletTest, ABurstSpreadsHoldsFliesAndPulsesIntoTheBalance) {
  auto w = OpenWallet();
  Eliminate();
  ASSERT_EQ(w->CashInFlight(), 1);
  FlyToWallet* burst = nullptr;
  // The bursts are children that wait inactive until used, so after a single elimination the
  // active child is the one in flight.
  for (auto& c : w->View->go_FlyCash->children())
    if (c->activeSelf()) burst = c->get<FlyToWallet>();
  ASSERT_TRUE(burst);
  eng::Node* n = burst->node();
  const eng::Vec3 start{0.5f, -1.f, 0.f};
  EXPECT_TRUE(Near(n->worldPosition(), start));
  // From here the clock stands at 0.15 s (spread), 0.5 s (still at the start), 0.9 s (at the cash
  // icon), 1.15 s (the pulse at its height) and 1.41 s (landed and hidden).
  Seconds(0.15);
  EXPECT_NEAR(n->rt.scale.x, 0.5f, 1e-3f);
  // Each icon lies half a unit out, spread evenly round the start.
  for (eng::Node* icon : burst->qianList)
    EXPECT_NEAR((icon->worldPosition() - start).xy().length(), 0.5f, 1e-3f);
  Seconds(0.35);
  EXPECT_TRUE(Near(n->worldPosition(), start)) << "it holds until 0.5 s";
  Seconds(0.4);
  EXPECT_TRUE(Near(n->worldPosition(), w->View->spr_CashIcon->node()->worldPosition()));
  EXPECT_NEAR(n->rt.scale.x, 1.f, 1e-3f);
  // The icons that were spread out have drawn together again on the burst's centre.
  for (eng::Node* icon : burst->qianList) EXPECT_TRUE(Near(icon->worldPosition(), n->worldPosition()));
  Seconds(0.25);
  EXPECT_NEAR(n->rt.scale.x, 1.15f, 1e-3f);
  Seconds(0.26);
  EXPECT_FALSE(n->activeSelf());
  EXPECT_EQ(w->CashInFlight(), 0);
}

TEST_F(WalletTest, UnderCalmMotionABurstStandsAtTheWalletAndLandsOnTime) {
  UserData::SetReduceMotionOn(true);
  auto w = OpenWallet();
  Eliminate();
  FlyToWallet* burst = nullptr;
  for (auto& c : w->View->go_FlyCash->children())
    if (c->activeSelf()) burst = c->get<FlyToWallet>();
  ASSERT_TRUE(burst);
  eng::Node* n = burst->node();
  const eng::Vec3 target = w->View->spr_CashIcon->node()->worldPosition();
  // For 1.3 s the burst neither moves nor scales. The next 0.09 s lead to 1.39 s, and 0.02 s more
  // pass the landing at 1.4 s, so calm motion changes the look and not the time of the credit.
  for (int i = 0; i < 13; ++i) {
    Seconds(0.1);
    EXPECT_TRUE(Near(n->worldPosition(), target)) << i;
    EXPECT_EQ(n->rt.scale.x, 1.f);
  }
  Seconds(0.09);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0") << "still 1.4 s before it lands";
  Seconds(0.02);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0.10");
  EXPECT_FALSE(n->activeSelf());
  UserData::SetReduceMotionOn(false);
}

// Nine bursts fly at once; a credit that finds none free is added at once, with its label, so the
// tenth of ten quick eliminations is not lost.
TEST_F(WalletTest, TenEliminationsWithinTheFlightAllPay) {
  auto w = OpenWallet();
  // The nine start within 0.8 s, and the check comes at 0.9 s, before the first could land at 1.4
  // s. All nine bursts are therefore in use when the tenth elimination arrives.
  for (int i = 0; i < 9; ++i) {
    Eliminate();
    Seconds(0.1);
  }
  EXPECT_EQ(w->CashInFlight(), 9);
  EXPECT_FLOAT_EQ(Cash(), 0.f);
  Eliminate();
  // The count stays at 9 because the tenth credit gets no burst; it goes straight to the model and
  // the store.
  EXPECT_EQ(w->CashInFlight(), 9);
  EXPECT_FLOAT_EQ(Cash(), 0.1f) << "the tenth is credited at once";
  EXPECT_FLOAT_EQ(StoredCash(), 0.1f);
  EXPECT_TRUE(w->View->tx_AddAmount->node()->activeSelf());
  Seconds(1.5);
  EXPECT_EQ(w->CashInFlight(), 0);
  // Ten additions of 0.1f do not make exactly 1 in floats, so a small tolerance is needed.
  EXPECT_NEAR(Cash(), 1.f, 1e-5f);
  EXPECT_NEAR(StoredCash(), 1.f, 1e-5f);
}

TEST_F(WalletTest, ClosingWithCreditsInTheAirAddsThem) {
  OpenWallet();
  Eliminate();
  Seconds(0.5);
  // The burst is 0.5 s into its 1.4 s flight. Closing must add the credit itself, since no window
  // is left for it to land in.
  Bridge().CloseWallet();
  EXPECT_FALSE(Wallet());
  EXPECT_FLOAT_EQ(StoredCash(), 0.1f);
  OpenWallet();
  EXPECT_EQ(Wallet()->View->tx_CurrentAmount->text, "$0.10");
}

// What the twelfth elimination does at a level: whether the pop-up opens, and where the counter
// stands afterwards. Without the pop-up nothing resets it, so at level 2 it goes on to 12.
struct CadenceCase {
  int level;
  bool adOnTwelfth;
  int counterAfter;
};

TEST_F(WalletTest, EveryTwelfthEliminationFromLevelThreeGoesThroughTheAdPopup) {
  for (const CadenceCase c : {CadenceCase{3, true, 0}, CadenceCase{2, false, 12}, CadenceCase{4, true, 0}}) {
    SCOPED_TRACE(c.level);
    // The wallet is closed before the level changes so that each case gets a new window, whose
    // counter starts at 0.
    Bridge().CloseWallet();
    UserData::SetClassicLevel(c.level);
    auto w = OpenWallet();
    const float amount =
        wallet::EliminationAmount(w->model->countryMappingPrice, GameMode::Classic, "en", c.level);
    // The balances carry over from case to case, so the checks at the end compare differences, not
    // totals.
    const float cashBefore = Cash(), diamondsBefore = Diamonds();
    // With 0.2 s between eliminations and a flight of 1.4 s, about seven bursts are in the air at
    // once. That stays below nine, so each credit flies.
    for (int i = 0; i < 11; ++i) {
      Eliminate();
      Seconds(0.2);
    }
    EXPECT_FALSE(PopupShows("ad"));
    Seconds(1.5);
    // Emptying the log here makes the checks below speak of the twelfth elimination alone.
    eng::Log::TakeLines();
    Eliminate();
    EXPECT_EQ(PopupShows("ad"), c.adOnTwelfth);
    // Logged has to match whole lines here. At level 2 the longer line checked next is written too
    // and begins with the same words, yet this bare one must be absent.
    EXPECT_EQ(gametest::Logged("INFO: PlayRepeatingAd~"), c.adOnTwelfth);
    EXPECT_TRUE(gametest::Logged(eng::Log::Format("INFO: PlayRepeatingAd~:11,11,{0},3", c.level)));
    Seconds(1.49);
    EXPECT_EQ(PopupShows("ad"), c.adOnTwelfth) << "the interstitial comes 1.5 s later";
    Seconds(0.02);
    EXPECT_FALSE(PopupShows("ad"));
    EXPECT_EQ(gametest::Logged("INFO: ads: interstitial ClearPiece (ads off)"), c.adOnTwelfth);
    // The pop-up ends at 1.5 s and its burst needs 1.4 s more, so the twelfth credit lands at 2.9
    // s. This wait reaches 3.01 s.
    Seconds(1.5);
    EXPECT_NEAR(Cash() - cashBefore, 12 * amount, 1e-4f) << "the twelfth pays the same";
    EXPECT_FLOAT_EQ(Diamonds() - diamondsBefore, c.adOnTwelfth ? 1.f : 0.f);
    EXPECT_EQ(w->model->eliminationsSinceAd, c.counterAfter);
  }
}

TEST_F(WalletTest, TheFourthCadenceAdMarksFinish4Inter) {
  auto w = OpenWallet();
  auto& store = eng::SettingsStore::Get();
  for (int ad = 1; ad <= 4; ++ad) {
    for (int i = 0; i < 12; ++i) {
      Eliminate();
      Seconds(0.2);
    }
    // The twelfth elimination comes 2.2 s into the round and its pop-up ends by itself at 3.7 s.
    // This wait reaches 4.4 s, so the ad has been counted before the checks.
    Seconds(2);
    EXPECT_EQ(w->repeatingAdCount, ad);
    EXPECT_EQ(store.GetInt("repeatingAdCount"), ad);
    // The key must be absent after the first three ads and appear with the fourth, after 48
    // eliminations.
    EXPECT_EQ(store.HasKey("Finish4Inter"), ad == 4) << ad;
  }
  EXPECT_EQ(store.GetInt("Finish4Inter"), 1);
  // The count carries over to the next wallet window.
  Bridge().CloseWallet();
  // The new window takes its count from the store, where each ad wrote it.
  EXPECT_EQ(OpenWallet()->repeatingAdCount, 4);
}

// The ad pop-up pays its elimination once, whichever way out comes first.
struct AdWayCase {
  const char* name;
  int button;  // 0: wait, 1: Claim, 2: Watch ad
  float diamonds;
};

TEST_F(WalletTest, TheAdPopupPaysItsEliminationOnceWhicheverWayOut) {
  for (const AdWayCase c :
       {AdWayCase{"wait", 0, 1.f}, AdWayCase{"claim", 1, 0.f}, AdWayCase{"watch", 2, 0.f}}) {
    SCOPED_TRACE(c.name);
    Bridge().CloseWallet();
    // The keys are deleted after the close, because closing may itself store credits. Each case
    // then starts from zero and can check absolute amounts.
    eng::SettingsStore::Get().DeleteKey("walletData");
    eng::SettingsStore::Get().DeleteKey("repeatingAdCount");
    auto w = OpenWallet();
    // Setting the counter to 11 makes the next elimination the twelfth, without playing the eleven
    // before it.
    w->model->eliminationsSinceAd = 11;
    Eliminate();
    ASSERT_TRUE(PopupShows("ad"));
    Seconds(0.5);
    if (c.button == 1) TapButton(w->View->btn_getOneClear);
    if (c.button == 2) TapButton(w->View->btn_getDoubleClear);
    EXPECT_EQ(PopupShows("ad"), c.button == 0);
    // If a button's way out left the automatic one running, a second payment would start at 1.5 s.
    // The clock is now at 1.7 s, and the next wait lets such a credit land and show in the cash.
    Seconds(1.2);  // past the automatic 1.5 s
    EXPECT_FALSE(PopupShows("ad"));
    Seconds(1.5);
    EXPECT_FLOAT_EQ(Cash(), 0.1f);
    EXPECT_FLOAT_EQ(Diamonds(), c.diamonds);
    EXPECT_EQ(w->repeatingAdCount, c.button == 2 ? 0 : 1) << "only the interstitial ways count";
    EXPECT_EQ(w->model->eliminationsSinceAd, 0);
    // The log is not emptied between the cases, so the watch case, the one that writes this line,
    // comes last.
    EXPECT_EQ(gametest::Logged("INFO: ads: better-paying ClearPiece (ads off)"), c.button == 2);
  }
}

TEST_F(WalletTest, AnEliminationWhileTheAdPopupWaitsIsPaidDirectly) {
  auto w = OpenWallet();
  w->model->eliminationsSinceAd = 11;
  Eliminate();
  Seconds(0.3);
  // The pop-up has been open for 0.3 s. This elimination gets its own burst, which lands at 1.7 s,
  // while the pop-up's credit follows at 2.9 s; both are in by the check at 3.3 s.
  Eliminate();
  Seconds(3);
  EXPECT_FLOAT_EQ(Cash(), 0.2f);
  EXPECT_EQ(w->repeatingAdCount, 1) << "one interstitial";
}

TEST_F(WalletTest, TheLuckyChestPaysThreeDiamondsAfterASecondAndThreeWhenTheBurstLands) {
  auto w = OpenWallet();
  TapButton(w->View->btn_LuckChest);
  EXPECT_TRUE(PopupShows("chest"));
  EXPECT_FALSE(w->View->btn_LuckChest->node()->activeSelf()) << "one chest per window";
  TapButton(w->View->btn_GetReward);
  EXPECT_FALSE(PopupShows("chest"));
  // One burst stands for both halves of the reward: three diamonds are added at 1 s while it flies
  // and three when it lands at 1.4 s. The steps below stop at 0.99, 1.01 and 1.41 s.
  EXPECT_EQ(w->DiamondsInFlight(), 1);
  Seconds(0.99);
  EXPECT_FLOAT_EQ(Diamonds(), 0.f);
  Seconds(0.02);
  EXPECT_FLOAT_EQ(Diamonds(), 3.f);
  Seconds(0.4);
  EXPECT_FLOAT_EQ(Diamonds(), 6.f);
  EXPECT_EQ(w->View->tx_diamondAmount->text, "6.00");
  // Giving up another window's chest pays nothing.
  Bridge().CloseWallet();
  w = OpenWallet();
  // The chest is back because the window is new. The six diamonds come from the store and must not
  // change.
  TapButton(w->View->btn_LuckChest);
  TapButton(w->View->btn_GiveUp);
  Seconds(2);
  EXPECT_FALSE(PopupShows("chest"));
  EXPECT_FLOAT_EQ(Diamonds(), 6.f);
}

TEST_F(WalletTest, TheBonusPaysItsAmountAndADiamondAfterTheAd) {
  auto w = OpenWallet();
  Bridge().OnAmountTilesEliminated();
  ASSERT_TRUE(PopupShows("bonus"));
  // The pop-up writes its amounts in their shortest form, "$1.6" and "1", and not with the two
  // decimals of the balance.
  EXPECT_EQ(w->View->tx_CongratulationsAmount->text, "$1.6");
  EXPECT_EQ(w->View->tx_CongratulationsDiamond->text, "1");
  TapButton(w->View->btn_CongratulationsOfClaim);
  EXPECT_TRUE(gametest::Logged("INFO: ads: rewarded WalletBonusClaim (ads off)"));
  EXPECT_FALSE(PopupShows("bonus"));
  // With ads off the rewarded ad grants at once, so the bursts start at the tap and have landed
  // after 1.5 s.
  Seconds(1.5);
  EXPECT_FLOAT_EQ(Cash(), 1.6f);
  EXPECT_FLOAT_EQ(Diamonds(), 1.f);
  // The second bonus is given up, so the cash must still be the 1.6 of the first.
  Bridge().OnAmountTilesEliminated();
  TapButton(w->View->btn_CongratulationsOfGiveUp);
  Seconds(1.5);
  EXPECT_FALSE(PopupShows("bonus"));
  EXPECT_FLOAT_EQ(Cash(), 1.6f);
}

TEST_F(WalletTest, ThreePigTriplesOpenTheBonusAndEmptyTheBank) {
  auto w = OpenWallet();
  eng::Image* bar = w->View->spr_PigProgress;
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.f);
  Bridge().AddPigProgress(3);
  // The bar moves to its new value in about half a second: at 0.25 s it is on its way, at 0.55 s
  // it has arrived. It is measured in ninths, since the ninth point opens the bank.
  Seconds(0.25);
  EXPECT_GT(bar->fillAmount, 0.f);
  EXPECT_LT(bar->fillAmount, 3.f / 9.f);
  Seconds(0.3);
  EXPECT_FLOAT_EQ(bar->fillAmount, 3.f / 9.f);
  Bridge().AddPigProgress(3);
  Seconds(0.6);
  EXPECT_FLOAT_EQ(bar->fillAmount, 6.f / 9.f);
  EXPECT_FALSE(PopupShows("bonus"));
  Bridge().AddPigProgress(3);
  EXPECT_TRUE(PopupShows("bonus"));
  EXPECT_EQ(w->model->pigProgress, 0);
  // No time passes between the third triple and this check, so emptying the bar must not be
  // animated as filling it is.
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.f) << "the bar empties at once";
}

struct TipCase {
  GameMode mode;
  const char* tip;
};

TEST_F(WalletTest, TheWithdrawalPopupShowsTheBalanceTheFiguresAndThatItIsPlayMoney) {
  // The date and the hourly figures come from the clock, so it is fixed for the whole test.
  eng::DateTime::SetOverride(1718000000);
  auto w = OpenWallet();
  Eliminate();
  Seconds(1.5);
  for (const TipCase c : {TipCase{GameMode::Classic, "After level 5, withdraw your full balance."},
                          TipCase{GameMode::Mystery, "After level 50, withdraw your full balance."}}) {
    // The mode changes under the open wallet. The tip must follow it, while the balance stays as
    // earned.
    Bridge().SetGameMode(c.mode);
    TapButton(w->View->btn_Withdrawal);
    ASSERT_TRUE(PopupShows("withdrawal"));
    EXPECT_EQ(w->View->tx_PassLevelTip->text, c.tip);
    EXPECT_EQ(w->View->tx_PassLevelAmount->text, "$0.10");
    // The expected date is read from the local clock because the day at this instant depends on
    // the machine's time zone. Month and day are written without leading zeros.
    const eng::LocalDateTime now = eng::DateTime::NowLocal();
    EXPECT_EQ(w->View->tx_PassLevelDate->text, eng::Log::Format("{0}/{1}/{2}", now.year, now.month, now.day));
    EXPECT_GE(std::stoi(w->View->tx_TodayClearances->text), 10);
    EXPECT_EQ(w->View->tx_AverageWithdrawal->text.substr(0, 1), "$");
    eng::Node* line = w->View->go_PassLevelPop->find("go_PassLevelPanel/tx_PlayMoney");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->activeInHierarchy());
    EXPECT_EQ(line->get<eng::Text>()->text, "The balance is play money and cannot be paid out.");
    TapButton(w->View->btn_ClosePassLevel);
    EXPECT_FALSE(PopupShows("withdrawal"));
  }
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ClosePop"));
}

TEST_F(WalletTest, TheTutorialHighlightEndsOnWithdrawalAndSendsItsEventsOnce) {
  auto w = OpenWallet();
  int finished = 0;
  TileWindowCallbacks window;
  // Counting the calls lets the end of the test prove that a second withdrawal does not finish the
  // tutorial again.
  window.finishTutorial = [&] { ++finished; };
  Bridge().ShowTutorialHighlight(window);
  EXPECT_TRUE(w->View->go_BeginnerGuideMask->activeSelf());
  // The balance is lifted out of the darkened head by changing its parent. The tap on withdrawal
  // must put it back under go_Head, as checked below, or it would vanish with the mask.
  EXPECT_EQ(w->View->go_Left->parent(), w->View->go_BeginnerGuideMask) << "the balance stands above the mask";
  // The mask takes every other tap: the chest does not open under it.
  TapButton(w->View->btn_LuckChest);
  EXPECT_FALSE(PopupShows("chest"));
  // This single tap does two things: it ends the highlight with its events, and it opens the
  // withdrawal pop-up as usual.
  TapButton(w->View->btn_Withdrawal);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Events("Tutorial3Imp"), 1);
  EXPECT_EQ(Events("TutorialComplete"), 1);
  EXPECT_FALSE(w->View->go_BeginnerGuideMask->activeSelf());
  EXPECT_EQ(w->View->go_Left->parent(), w->View->go_Head);
  EXPECT_TRUE(PopupShows("withdrawal"));
  TapButton(w->View->btn_ClosePassLevel);
  TapButton(w->View->btn_Withdrawal);
  EXPECT_TRUE(PopupShows("withdrawal"));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Events("TutorialComplete"), 1);
}

TEST_F(WalletTest, TheRevivePaysOutThroughTheTileWindowAndItsCloseLeadsToTheFailedPanel) {
  eng::DateTime::SetOverride(1718000000);
  auto w = OpenWallet();
  int movedOut = 0, restarted = 0;
  TileWindowCallbacks window;
  // Adding the flag itself counts granted calls alone: a call with false would leave movedOut at
  // 0.
  window.moveOutTiles = [&](bool granted) { movedOut += granted; };
  window.restartLevel = [&] { ++restarted; };
  // The index starts at 0, so 3 is shown as "Level 4" on the failed panel.
  window.levelIndex = [] { return 3; };
  Bridge().ShowRevivePanel(window);
  ASSERT_TRUE(PopupShows("revive"));
  EXPECT_EQ(w->View->tx_ReviveWithdrawal->text.substr(0, 1), "$");
  EXPECT_GE(std::stoi(w->View->tx_ReviveChallenge->text), 10);
  EXPECT_TRUE(w->View->go_Revive->find("go_RevivePanel/tx_PlayMoney")->activeInHierarchy());
  TapButton(w->View->btn_ReviveButton);
  EXPECT_TRUE(gametest::Logged("INFO: ads: rewarded WalletRevive (ads off)"));
  EXPECT_EQ(movedOut, 1);
  EXPECT_FALSE(PopupShows("revive"));

  Bridge().ShowRevivePanel(window);
  TapButton(w->View->btn_ReviveClose);
  // Comparing the whole list proves both that the failed panel opened and that the revive panel
  // went away.
  EXPECT_EQ(w->VisiblePopups(), std::vector<std::string>{"failed"});
  EXPECT_EQ(w->View->tx_FailedLevel->text, "Level 4");
  // The failed panel writes an empty balance with its decimals, unlike the wallet's head, which
  // shows "$0".
  EXPECT_EQ(w->View->tx_FailedAmount->text, "$0.00");
  EXPECT_TRUE(w->View->go_Failed->find("go_FailedPanel/tx_PlayMoney")->activeInHierarchy());
  TapButton(w->View->btn_FailedContinue);
  EXPECT_EQ(restarted, 1);
  EXPECT_FALSE(Wallet()) << "the wallet closes with the level";
  // Still 1 from the first panel: closing the second one moved no tiles out.
  EXPECT_EQ(movedOut, 1);
}

// The revive panel writes its withdrawal figure with a plain "$" whatever the language's own symbol,
// which the withdrawal pop-up's figure beside it carries; both in the language's writing of money.
TEST_F(WalletTest, TheRevivePanelsWithdrawalFigureKeepsThePlainDollar) {
  eng::DateTime::SetOverride(1718000000);
  for (auto [code, symbol] :
       {std::pair{"ko", "₩"}, std::pair{"de", "€"}, std::pair{"zh-Hant-HK", "NT$"}, std::pair{"ru", "₽"}}) {
    SCOPED_TRACE(code);
    Bridge().CloseWallet();
    UseLanguage(code);
    auto w = OpenWallet();
    TapButton(w->View->btn_Withdrawal);
    ASSERT_TRUE(PopupShows("withdrawal"));
    // The pop-up's text serves as the model for the revive panel's. Just the symbol is exchanged,
    // wherever it stands, so its place, the spacing and the separators must all agree. The fixed
    // clock keeps both on the same hour's figure.
    const std::string withSymbol = w->View->tx_AverageWithdrawal->text;
    const std::size_t at = withSymbol.find(symbol);
    ASSERT_NE(at, std::string::npos) << withSymbol;
    std::string withDollar = withSymbol;
    withDollar.replace(at, std::string(symbol).size(), "$");
    TapButton(w->View->btn_ClosePassLevel);
    // Empty callbacks will do, as no button of the panel is tapped here.
    Bridge().ShowRevivePanel(TileWindowCallbacks{});
    EXPECT_EQ(w->View->tx_ReviveWithdrawal->text, withDollar);
    // The figure keeps the language's separators: a comma before the cents in German and Russian.
    const bool comma = std::string(code) == "de" || std::string(code) == "ru";
    EXPECT_EQ(withDollar.find(',') != std::string::npos, comma) << withDollar;
  }
}

TEST_F(WalletTest, TheRecordsPanelOpensAndClosesInHalfASecond) {
  auto w = OpenWallet();
  eng::Node* panel = w->View->spr_RecordBg->node();
  EXPECT_FLOAT_EQ(panel->size().y, 140.f);
  EXPECT_FALSE(w->View->btn_up->node()->activeSelf());
  TapButton(w->View->btn_down);
  // The height runs from 140 to 1400. At 0.25 s it must lie strictly between the two, and at 0.52
  // s it must have arrived exactly; the arrows have changed places by then.
  Seconds(0.25);
  EXPECT_GT(panel->size().y, 140.f);
  EXPECT_LT(panel->size().y, 1400.f);
  Seconds(0.27);
  EXPECT_FLOAT_EQ(panel->size().y, 1400.f);
  EXPECT_FALSE(w->View->btn_down->node()->activeSelf());
  EXPECT_TRUE(w->View->btn_up->node()->activeSelf());
  TapButton(w->View->btn_up);
  Seconds(0.52);
  EXPECT_FLOAT_EQ(panel->size().y, 140.f);
  EXPECT_TRUE(w->View->btn_down->node()->activeSelf());
}

// The lines a player sees in the closed records panel: the rows shown whose label the panel's rect does
// not clip away. Each lies whole inside the pill, between the panel's icon (when it shows) and its
// arrow, without its star.
std::vector<std::string> LinesInClosedPanel(const UIWalletWindow& w) {
  std::vector<std::string> seen;
  eng::Node* panel = w.View->spr_RecordBg->node();
  const eng::Rect p = panel->canvasBounds();
  eng::Node* iconNode = panel->find("spr_RecordIcon");
  // Without an icon an empty rect at the panel's left edge takes its place, so the check against
  // its right side becomes a check against the panel's own edge.
  const eng::Rect icon = iconNode->activeSelf() ? iconNode->canvasBounds() : eng::Rect{p.x, p.y, 0.f, 0.f};
  const eng::Rect arrow = w.View->btn_down->node()->canvasBounds();
  for (const RecordRow& r : panel->get<RecordsTicker>()->extractRecords) {
    if (!r.rectTransform->activeInHierarchy()) continue;
    const eng::Rect b = r.messageText->node()->canvasBounds();
    // No overlap means the panel clips the row away, and it is skipped. Any overlap must be the
    // entire label, so a line cut in half fails here instead of counting as seen.
    const eng::Rect in = b.intersect(p);
    if (in.w <= 0.f || in.h <= 0.f) continue;
    EXPECT_EQ(in, b) << r.messageText->text << " is cut by the pill's edge";
    EXPECT_GE(b.x, icon.xMax()) << r.messageText->text;
    EXPECT_LE(b.xMax(), arrow.x) << r.messageText->text;
    EXPECT_FALSE(r.payIcon->node()->activeInHierarchy()) << r.messageText->text;
    seen.push_back(r.messageText->text);
  }
  return seen;
}

// Closed, the records panel is a pill of the head showing one line, the row in the ticker's middle
// band, which the next row takes over at each 10 s step. Beside the piggy bank the pill is narrow;
// without it, it takes the piggy bank's place too. Neither way does it reach the buttons beside it.
TEST_F(WalletTest, ClosedTheRecordsPanelShowsTheLineInItsBandStepByStep) {
  const auto lines = RecordsTicker::Lines();
  for (GameMode mode : {GameMode::Classic, GameMode::None}) {
    SCOPED_TRACE(mode == GameMode::Classic ? "beside the piggy bank" : "without the piggy bank");
    Bridge().CloseWallet();
    // Setting GameMode::None opens a wallet too, just without the piggy bank.
    Bridge().SetGameMode(mode);
    auto w = Wallet();
    gametest::Frame();  // the ticker starts
    eng::Node* panel = w->View->spr_RecordBg->node();
    EXPECT_FLOAT_EQ(panel->size().x, mode == GameMode::Classic ? 330.f : UIWalletWindow::kRecordsWideWidth);
    EXPECT_FLOAT_EQ(panel->size().y, 140.f);
    const eng::Rect p = panel->canvasBounds();
    // Hidden neighbours are skipped. Without the piggy bank the missions button is the one that
    // limits the wider pill.
    for (eng::Node* beside : {w->View->btn_PigReward->node(), w->View->btn_Missions->node()})
      if (beside->activeInHierarchy()) {
        EXPECT_LT(p.xMax(), beside->canvasBounds().x) << beside->name();
      }
    EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{lines[0]});
    // The first row must hold until just before the 10 s step. The next wait covers the remaining
    // 0.1 s and the move itself, and one more full step brings the third line.
    Seconds(RecordsTicker::kStepSeconds - 0.1);
    EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{lines[0]});
    Seconds(0.1 + RecordsTicker::kMoveSeconds);  // the first step has landed
    EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{lines[1]});
    Seconds(RecordsTicker::kStepSeconds);
    EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{lines[2]});
  }
}

// Leaving the triple-tile mode while the panel is closing still closes it to the width of the screen
// it lands on.
TEST_F(WalletTest, TheRecordsPanelClosesToTheWidthOfTheModeShowing) {
  auto w = OpenWallet();
  gametest::Frame();
  eng::Node* panel = w->View->spr_RecordBg->node();
  TapButton(w->View->btn_down);
  Seconds(0.55);
  TapButton(w->View->btn_up);
  // The panel is 0.2 s into its half-second closing when the mode changes. A target width fixed at
  // the tap would leave it at 330.
  Seconds(0.2);
  Bridge().SetGameMode(GameMode::None);
  Seconds(0.55);
  EXPECT_FLOAT_EQ(panel->size().x, UIWalletWindow::kRecordsWideWidth);
  EXPECT_FLOAT_EQ(panel->size().y, 140.f);
  EXPECT_TRUE(w->View->btn_down->node()->activeSelf());
  EXPECT_FALSE(w->View->btn_up->node()->activeSelf());
  EXPECT_EQ(LinesInClosedPanel(*w).size(), 1u);
  // With the panel closed and at rest, a change of mode sets the width at once, without an
  // animation.
  Bridge().SetGameMode(GameMode::Classic);
  EXPECT_FLOAT_EQ(panel->size().x, 330.f);
}

// The records ticker in the overlay's own panel: closed, the pill shows the line in its band; open, it
// widens over the screen and the lines in all three bands show inside it.
TEST_F(WalletTest, TheRecordsPanelScrollsItsLinesEveryTenSecondsInsideThePanel) {
  auto w = OpenWallet();
  gametest::Frame();  // the ticker starts
  eng::Node* panel = w->View->spr_RecordBg->node();
  eng::Node* lines = w->View->go_RecordRows;
  auto* ticker = panel->get<RecordsTicker>();
  ASSERT_TRUE(ticker);
  ASSERT_EQ(ticker->extractRecords.size(), 30u);
  EXPECT_EQ(ticker->extractRecords[10].messageText->text, RecordsTicker::Lines()[10]);
  EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{RecordsTicker::Lines()[0]})
      << "closed, the line of the pill's band";
  // Unlike LinesInClosedPanel, this lists every active row and demands that each lies wholly
  // inside the panel, since the open panel has room for all its bands.
  auto shownInside = [&] {
    std::vector<std::string> shown;
    const eng::Rect p = panel->canvasBounds();
    for (const RecordRow& r : ticker->extractRecords) {
      if (!r.rectTransform->activeSelf()) continue;
      const eng::Rect b = r.messageText->node()->canvasBounds();
      EXPECT_TRUE(b.x >= p.x && b.xMax() <= p.xMax() && b.y >= p.y && b.yMax() <= p.yMax())
          << r.messageText->text << " lies outside the panel";
      shown.push_back(r.messageText->text);
    }
    return shown;
  };
  TapButton(w->View->btn_down);
  Seconds(0.55);
  EXPECT_TRUE(lines->activeSelf());
  EXPECT_FLOAT_EQ(panel->size().x, UIWalletWindow::kRecordsExpandedWidth);
  const auto lineList = RecordsTicker::Lines();
  EXPECT_EQ(shownInside(), (std::vector<std::string>{lineList[0], lineList[1]}))
      << "the bands before the first step";
  // The panel has been open for 0.55 s, so this ends at about 12 s, after the step at 10 s. The
  // following 10 s take in the step at 20 s.
  Seconds(9.5 + 2);  // the first step at 10 s has landed
  EXPECT_EQ(shownInside(), (std::vector<std::string>{lineList[0], lineList[1], lineList[2]}));
  Seconds(10);
  EXPECT_EQ(shownInside(), (std::vector<std::string>{lineList[1], lineList[2], lineList[3]}));
  // A tap on the open panel closes it again.
  TapNode(panel->find("spr_RecordIcon"));
  Seconds(0.55);
  EXPECT_FLOAT_EQ(panel->size().x, 330.f);
  EXPECT_FLOAT_EQ(panel->size().y, 140.f);
  EXPECT_EQ(LinesInClosedPanel(*w), std::vector<std::string>{lineList[2]}) << "the line in the pill's band";
  EXPECT_TRUE(w->View->btn_down->node()->activeSelf());
  // A new wallet window starts the ticker over.
  Bridge().CloseWallet();
  auto again = OpenWallet();
  gametest::Frame();
  auto* fresh = again->View->spr_RecordBg->node()->get<RecordsTicker>();
  ASSERT_TRUE(fresh);
  // The ticker belongs to the window, so the steps of the closed wallet are not carried over.
  EXPECT_EQ(fresh->countRepeating, 0);
  EXPECT_EQ(fresh->extractRecords[0].messageText->text, lineList[0]);
}

TEST_F(WalletTest, TheHomePagesFirstShowingSlidesTheWalletInAfterOnePointFourSeconds) {
  // The home page asked when the scene started; start the count from a clean clock here.
  UIManager::CloseUI<UIWalletWindow>();
  // The opening already asked for must be cancelled, or the wallet could appear before the 1.39 s
  // check.
  eng::TimerUtility::Get().CancelAll();
  Bridge().OpenWalletDelayed();
  Seconds(1.39);
  EXPECT_FALSE(Wallet());
  Seconds(0.02);
  auto w = Wallet();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->WindowStatus, UIWindowStatus::Shown);
  eng::Node* bg = w->View->spr_Bg->node();
  // The slide starts with the background's edges far off their anchors, more than 400 above and
  // 150 below. Half a second later both offsets must be exactly 0.
  EXPECT_GT(bg->offsetMax().y, 400.f);
  EXPECT_LT(bg->offsetMin().y, -150.f);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(bg->offsetMax().y, 0.f);
  EXPECT_FLOAT_EQ(bg->offsetMin().y, 0.f);
}

TEST_F(WalletTest, TheLanguagesCurrencyIsOnTheWalletThePopupAndEveryBurst) {
  for (auto [code, icon, symbol] : {std::tuple{"ko", "Textures/wallet/currency_krw", "₩"},
                                    std::tuple{"de", "Textures/wallet/currency_eur", "€"},
                                    std::tuple{"en", "Textures/wallet/currency_usd", "$"}}) {
    SCOPED_TRACE(code);
    Bridge().CloseWallet();
    UseLanguage(code);
    auto w = OpenWallet();
    EXPECT_EQ(w->View->spr_CashIcon->sprite, icon);
    EXPECT_EQ(w->View->spr_PassLevelCashIcon->sprite, icon);
    // The icons are checked in all the bursts, also those not in use, because any of them may
    // carry the next credit.
    for (auto& burst : w->View->go_FlyCash->children())
      for (auto& q : burst->children()) EXPECT_EQ(q->get<eng::Image>()->sprite, icon);
    // The symbol is searched for and not expected in front, as its place depends on the language.
    EXPECT_NE(w->BalanceText().find(symbol), std::string::npos) << w->BalanceText();
  }
  // Korean at level 2 pays 106.4. Level and language are both set before the wallet opens again,
  // so the credit and its text use the new values.
  UserData::SetClassicLevel(2);
  UseLanguage("ko");
  Bridge().CloseWallet();
  OpenWallet();
  Eliminate();
  Seconds(1.5);
  EXPECT_EQ(Wallet()->View->tx_CurrentAmount->text, "₩106.40");
}

TEST_F(WalletTest, EliminationsAndClearedBoardsAdvanceTheStoredGoals) {
  OpenWallet();
  // No time passes, so the three bursts are still in the air: the goals count at the elimination,
  // not at the landing.
  for (int i = 0; i < 3; ++i) Eliminate();
  Bridge().OnTileLevelPassed(3);
  auto clears = nlohmann::json::parse(eng::SettingsStore::Get().GetString("CoreTripleTileGoalsClear"));
  auto levels = nlohmann::json::parse(eng::SettingsStore::Get().GetString("CoreTripleTileGoals"));
  EXPECT_EQ(clears[0]["progress"], 3);
  EXPECT_EQ(clears[13]["progress"], 3);
  // One cleared board adds one to every level goal. The 3 passed above is the level's index and
  // not an amount.
  EXPECT_EQ(levels[0]["progress"], 1);
  EXPECT_EQ(levels[9]["progress"], 1);
}

// The elimination that goes through the ad pop-up counts for the goals as it happens, like the others.
TEST_F(WalletTest, TheTwelfthEliminationCountsForTheGoals) {
  auto w = OpenWallet();
  auto progress = [] {
    auto clears = nlohmann::json::parse(eng::SettingsStore::Get().GetString("CoreTripleTileGoalsClear"));
    return clears[1]["progress"].get<int>();  // "Eliminate 50 times total"
  };
  for (int i = 0; i < 12; ++i) {
    Eliminate();
    Seconds(0.2);
  }
  // The pop-up is still open 0.2 s after the twelfth elimination, so its credit has not been paid,
  // yet the goal must already stand at 12.
  ASSERT_TRUE(PopupShows("ad"));
  EXPECT_EQ(progress(), 12);
  Seconds(3);
  EXPECT_EQ(progress(), 12) << "the pop-up's credit counts no second time";
  // The list held by the model must agree with the stored one.
  EXPECT_EQ(w->model->onlyGoalsClears[1].progress, 12);
}

TEST_F(WalletTest, TheGoalsAndRankButtonsOpenTheirWindowsWhichClose) {
  auto w = OpenWallet();
  TapButton(w->View->btn_Missions);
  // The window is looked up by its type, which is what makes the static cast valid.
  auto goals = std::static_pointer_cast<UIGoalsWindow>(UIManager::Find(typeid(UIGoalsWindow)));
  ASSERT_TRUE(goals);
  EXPECT_EQ(goals->WindowStatus, UIWindowStatus::Shown);
  TapButton(goals->View->btn_Close);
  EXPECT_FALSE(UIManager::Find(typeid(UIGoalsWindow)));
  TapButton(w->View->btn_Rank);
  auto rank = std::static_pointer_cast<UIRankWindow>(UIManager::Find(typeid(UIRankWindow)));
  ASSERT_TRUE(rank);
  TapButton(rank->View->btn_Close);
  EXPECT_FALSE(UIManager::Find(typeid(UIRankWindow)));
  // The two clicks are the wallet's own buttons; the close buttons do not play this sound.
  EXPECT_EQ(Count("INFO: sound: play ButtonClick"), 2);
}

TEST_F(WalletTest, ThePiggyBankShowsOnlyInTheTripleTileMode) {
  auto w = OpenWallet();
  // The return to Classic shows that the piggy bank comes back and is not merely hidden once.
  for (auto [mode, shown] : {std::pair{GameMode::Classic, true}, std::pair{GameMode::Mystery, false},
                             std::pair{GameMode::Classic, true}}) {
    Bridge().SetGameMode(mode);
    EXPECT_EQ(w->View->btn_PigReward->node()->activeSelf(), shown);
    EXPECT_EQ(w->gameMode, mode);
  }
  EXPECT_FALSE(w->View->btn_PigReward->interactable) << "it only shows the progress";
}

TEST_F(WalletTest, TheBandStaysAboveTheBoardAndClearOfTheSettingsButtons) {
  WriteLayout(3, FlatLayout({"Tile01"}));
  auto tiles = Open(3);
  auto w = Wallet();
  ASSERT_TRUE(w);
  const eng::Rect board = tiles->Board()->boardArea->canvasBounds();
  const eng::Rect settings = tiles->View->btn_Settings->node()->canvasBounds();
  std::vector<eng::Graphic*> drawn;
  w->View->go_Head->getInChildren(drawn, false);
  ASSERT_FALSE(drawn.empty());
  for (eng::Graphic* g : drawn) {
    const eng::Rect r = g->node()->canvasBounds();
    // The y axis points up, so a graphic's lower edge must not be below the board's upper edge.
    // Half a unit is allowed for rounding.
    EXPECT_GE(r.y, board.yMax() - 0.5f) << g->node()->path();
    // Two rects are apart if one lies wholly to the left, right, below or above the other;
    // touching edges count as apart.
    const bool apart =
        r.xMax() <= settings.x || r.x >= settings.xMax() || r.yMax() <= settings.y || r.y >= settings.yMax();
    EXPECT_TRUE(apart) << g->node()->path();
  }
}

// Level 3 (the fourth layout) through the tap routing, as the driver plays it: every triple pays 0.1, the
// twelfth and twenty-fourth go through the ad pop-up, and the balance outlives the wallet window.
TEST_F(WalletTest, LevelThreePaysEveryTripleAndKeepsTheBalance) {
  WriteShipped(3);
  // Clearing level 3 leads on to the next level, so its layout must exist as well.
  WriteShipped(4);
  auto w = Open(3);
  const std::vector<int> taps = SolverTaps(3);
  ASSERT_FALSE(taps.empty());
  int ads = 0;
  for (int t : taps) {
    // A bonus would add its own cash, so it is given up; the final balance can then be compared
    // with 0.1 for each triple.
    if (PopupShows("bonus")) TapButton(Wallet()->View->btn_CongratulationsOfGiveUp);
    if (PopupShows("ad")) {
      ++ads;
      // The counter stays at 11 while the pop-up waits and is reset when its elimination is paid.
      // Waiting 1.6 s takes the automatic way out, which also gives a diamond: two pop-ups, two
      // diamonds.
      EXPECT_EQ(Wallet()->model->eliminationsSinceAd, 11);
      Seconds(1.6);
    }
    Tap(t);
    Seconds(0.4);
  }
  // Three taps clear one triple, so the number of taps gives the number of payments.
  const int triples = static_cast<int>(taps.size()) / 3;
  EXPECT_EQ(ads, 2);
  Seconds(3);
  EXPECT_NE(Current(), w) << "the next level plays";
  EXPECT_NEAR(StoredCash(), 0.1f * triples, 1e-4f);
  EXPECT_FLOAT_EQ(
      nlohmann::json::parse(eng::SettingsStore::Get().GetString("walletData"))["diamondBalance"].get<float>(),
      2.f);
  Bridge().CloseWallet();
  EXPECT_EQ(OpenWallet()->View->tx_CurrentAmount->text, "$" + wallet::F2(0.1f * triples));
}

TEST_F(WalletTest, TheDriverReadsTheWallet) {
  // With no wallet open the driver must still answer, here and again after the close at the end.
  auto s = State();
  EXPECT_EQ(s["open"], false);
  OpenWallet();
  Eliminate();
  Bridge().AddPigProgress(3);
  Bridge().OnAmountTilesEliminated();
  s = State();
  EXPECT_EQ(s["ok"], true);
  EXPECT_EQ(s["open"], true);
  EXPECT_EQ(s["visible"], true);
  EXPECT_EQ(s["pigProgress"], 3);
  EXPECT_EQ(s["eliminationsSinceAd"], 1);
  EXPECT_EQ(s["repeatingAdCount"], 0);
  // No time has passed since the elimination, so its burst counts as in flight. The bonus pop-up
  // is open but has credited nothing.
  EXPECT_EQ(s["inFlight"], nlohmann::json::parse(R"({"cash":1,"diamond":0})"));
  EXPECT_EQ(s["popups"], nlohmann::json::parse(R"(["bonus"])"));
  // Hiding keeps the window, and its burst goes on: after 1.5 s the 0.1 has landed while the
  // wallet is out of sight.
  Bridge().HideWallet();
  Seconds(1.5);
  s = State();
  EXPECT_EQ(s["visible"], false);
  EXPECT_FLOAT_EQ(s["cash"].get<float>(), 0.1f);
  Bridge().CloseWallet();
  s = State();
  EXPECT_EQ(s["open"], false);
  EXPECT_FLOAT_EQ(s["cash"].get<float>(), 0.1f) << "read from the store";
}

}  // namespace
}  // namespace triple
