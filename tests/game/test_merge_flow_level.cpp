// The merge window's level records and its ways in and out: the home page's Mystery button, leaving
// and coming back, replay, the settings page, the organize action, remote settings, the driver; and
// the faults of the design it mends.
#include "app/IGameAd.h"
#include "engine/store/SettingsStore.h"
#include "merge/flow/MergeSettings.h"
#include "pages/UISettingPageWindow.h"
#include "test_merge_flow_support.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletBridge.h"

namespace mergeflow {
namespace {

// Ads that answer when the test says so.
class HeldAds : public IGameAd {
 public:
  // Each entry pairs the ad's placement name with the callback the window passed. Nothing answers
  // by itself: a test calls second, with true or false for a rewarded ad, at the moment it wants
  // the reply to arrive. Entries stay in request order, so index 1 is the second request.
  std::vector<std::pair<std::string, std::function<void()>>> interstitials;
  std::vector<std::pair<std::string, std::function<void(bool)>>> rewarded;
  void Init() override {}
  void ShowInterstitial(const std::string& p, std::function<void()> done) override {
    interstitials.push_back({p, std::move(done)});
  }
  void ShowRewarded(const std::string& p, std::function<void(bool)> done) override {
    rewarded.push_back({p, std::move(done)});
  }
  // Kept in the same list as the rewarded ads, so a test need not know by which of the two calls
  // the window asked.
  void ShowBetterPayingAd(const std::string& p, std::function<void(bool)> done) override {
    ShowRewarded(p, done);
  }
};

class MergeLevelTest : public MergeFlowTest {
 public:
  HeldAds ads;
  // Switches the ad service from its ads-off answers to the held ones. Call it before the tap that
  // asks for an ad. The service keeps a plain pointer to this fixture's member, so it is good only
  // for the length of the test.
  void HoldAds() {
    auto* service = AdService::GetOrCreate();
    service->integrationPlatform = AdIntegrationPlatform::MediationA;
    service->adsOff = false;
    service->gameAd = &ads;
  }
  // Null when no settings page is open; the tests use that to check that the page has gone.
  std::shared_ptr<UISettingPageWindow> Settings() {
    return std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  }
  // Reads the groups of container i from a save in the form GroupsOf gives for the live board, so
  // both compare with the same literals. Containers must hold a value, which callers assert first;
  // a won or replayed level has none. A StatusEnum of 1 becomes the true third field of G, as in
  // {5, 2, true}.
  static std::vector<G> StoredGroups(const GameClassicData& r, int i) {
    std::vector<G> out;
    for (const GroupData& g : r.Containers->at(i).Groups)
      out.push_back({g.GroupIndex, g.PieceCount, g.StatusEnum == 1});
    return out;
  }
};

// --- In and out ---

TEST_F(MergeLevelTest, MysteryPushesTheMergeWindowWhichHidesTheLoadingOverlay) {
  auto* context = GameContext::GetOrCreate();
  Home()->View->btn_Mystery->onClick.Invoke();
  auto w = Window();
  ASSERT_TRUE(w);
  EXPECT_EQ(Nav()->TopWindow(), w);
  EXPECT_EQ(Nav()->Count(), 2);
  // The home page is hidden beneath the merge window, not closed, which is why the stack counts
  // two.
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Hidden);
  EXPECT_EQ(w->WindowStatus, UIWindowStatus::Shown);
  EXPECT_FALSE(context->gameLoading->spinning);
  EXPECT_TRUE(Logged("INFO: wallet: SetGameMode(0)"));
  EXPECT_EQ(w->Mode(), GameMode::Mystery);
}

TEST_F(MergeLevelTest, MysteryWithoutANetworkOnlyShowsTheToast) {
  eng::Network::SetOverride(false);
  Home()->View->btn_Mystery->onClick.Invoke();
  EXPECT_FALSE(Window());
  EXPECT_EQ(Nav()->Count(), 1);
  EXPECT_EQ(GameContext::Instance()->toastText->text, "Request failed check the network");
}

// The same values are checked twice, in the save and in the reopened window, so a loss shows on
// which side it happened.
TEST_F(MergeLevelTest, BackHomeSavesAndTheNextOpeningRestoresAllButTheCombo) {
  GameClassicData level =
      Level({{Normal, {{5, 2, true}, {3, 4}, {2, 1}}}, {Normal, {{4, 6}}}, {WaitOpen, {}}}, 5, 7, 320);
  // Starts at 2 so that the 0 in the save can only come from leaving: a single move does not end a
  // combo, six do.
  level.BatterCount = 2;
  level.ReservedFlagB = true;
  Open(level);
  // Moves the last listed group, the top one. Container 3 is not in the level's list and still
  // takes the group.
  Move(0, 3);
  ASSERT_EQ(GroupsOf(3), (std::vector<G>{{2, 1}}));
  // Drops the log lines of the opening and the move, so that the sounds read next are those of the
  // back button alone.
  eng::Log::TakeLines();
  Tap(View()->btn_backHome);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"ButtonClick"}));
  EXPECT_FALSE(Window());
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
  const GameClassicData saved = Stored();
  EXPECT_EQ(TargetsOf(saved), (Targets{5, 10, 7, 320, 0, false}));
  EXPECT_TRUE(saved.ReservedFlagB);
  ASSERT_TRUE(saved.Containers.has_value());
  // The save holds the whole board, eight bases and two disposable containers, though the level
  // named only three.
  EXPECT_EQ(saved.Containers->size(), 10u);
  EXPECT_EQ(StoredGroups(saved, 0), (std::vector<G>{{5, 2, true}, {3, 4}}));
  EXPECT_EQ(StoredGroups(saved, 3), (std::vector<G>{{2, 1}}));
  EXPECT_EQ(saved.Containers->at(2).StatusEnum, static_cast<int>(WaitOpen));

  OpenStored();
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{5, 2, true}, {3, 4}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{4, 6}}));
  EXPECT_EQ(GroupsOf(3), (std::vector<G>{{2, 1}}));
  EXPECT_EQ(Container(2)->GetStatusEnum(), WaitOpen);
  EXPECT_EQ(Model().currentTarget, 7);
  EXPECT_EQ(Model().score, 320);
  EXPECT_EQ(ScoreShown(), "320");
  EXPECT_EQ(Model().batterCount, 0);
  EXPECT_TRUE(View()->btn_backHome->node()->activeSelf());
}

TEST_F(MergeLevelTest, ReplayStoresAFreshLevelAndPlaysItInAFreshWindow) {
  OpenLevel({{Normal, {{3, 4}}}, {Normal, {{4, 6}}}}, 10, 12, 900);
  auto old = Window();
  Tap(View()->btn_setting);
  auto settings = Settings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->currentUIBaseWindow, old);
  EXPECT_TRUE(settings->View->btn_replayGame->node()->parent()->activeSelf());
  settings->View->btn_replayGame->onClick.Invoke();
  const GameClassicData fresh = Stored();
  // The start and end targets stay at 10 and 15, while the current target falls from 12 back to
  // the start and the score from 900 to 0.
  EXPECT_EQ(TargetsOf(fresh), (Targets{10, 15, 10, 0, 0, false}));
  // A save without containers marks a level not yet begun: its next opening deals a new board from
  // the targets instead of restoring one.
  EXPECT_FALSE(fresh.Containers.has_value());
  EXPECT_FALSE(fresh.GroupIndexMapSpriteName.has_value());
  auto replayed = Window();
  ASSERT_TRUE(replayed && replayed != old);
  EXPECT_FALSE(Settings());
  EXPECT_EQ(Nav()->TopWindow(), replayed);
  // Replay replaces the old window and the settings page. Were the new window pushed on top of
  // them, the count would exceed two.
  EXPECT_EQ(Nav()->Count(), 2);
  Seconds(2.0);
  EXPECT_EQ(Model().currentTarget, 10);
  EXPECT_EQ(ScoreShown(), "0");

  // The window's own replay button does the same.
  Tap(View()->btn_chonglai);
  EXPECT_NE(Window(), replayed);
  EXPECT_EQ(Nav()->TopWindow(), Window());
}

// Mended: back home from the settings page leaves the level saved, as the window's own button does.
TEST_F(MergeLevelTest, BackHomeFromTheSettingsPageSavesTheLevel) {
  OpenLevel({{Normal, {{3, 4}}}, {Normal, {}}}, 5, 6, 50);
  // The move makes the board differ from the one opened, so the check below fails if leaving
  // writes nothing.
  Move(0, 1);
  Tap(View()->btn_setting);
  ASSERT_TRUE(Settings());
  Settings()->View->btn_BackHome->onClick.Invoke();
  EXPECT_FALSE(Window());
  EXPECT_FALSE(Settings());
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
  const GameClassicData saved = Stored();
  ASSERT_TRUE(saved.Containers.has_value());
  EXPECT_TRUE(StoredGroups(saved, 0).empty());
  EXPECT_EQ(StoredGroups(saved, 1), (std::vector<G>{{3, 4}}));
  EXPECT_EQ(saved.CurrentTarget, 6);
  EXPECT_EQ(saved.Score, 50);
}

TEST_F(MergeLevelTest, APauseSavesTheLevel) {
  OpenLevel({{Normal, {{3, 4}}}, {Normal, {}}}, 10, 11);
  Move(0, 1);
  // Raises the engine's pause event directly. The window stays open, so the save must come from
  // its pause listener and not from closing.
  eng::Engine::Get().onApplicationPause.Invoke(true);
  const GameClassicData saved = Stored();
  ASSERT_TRUE(saved.Containers.has_value());
  EXPECT_EQ(StoredGroups(saved, 1), (std::vector<G>{{3, 4}}));
  EXPECT_EQ(saved.StartTarget, 10);
  EXPECT_EQ(saved.CurrentTarget, 11);
}

// --- The faults the design had, mended ---

// A win saved nothing until the panel stored the next level, and leaving cancelled the panel; a game
// killed before the panel lost it.
TEST_F(MergeLevelTest, LeavingBetweenTheWinAndThePanelKeepsTheWin) {
  struct Way {
    const char* name;
    std::function<void(MergeLevelTest&)> leave;
  };
  const Way ways[] = {
      {"back home", [](MergeLevelTest&) { Tap(View()->btn_backHome); }},
      {"paused and killed",
       [](MergeLevelTest&) {
         eng::Engine::Get().onApplicationPause.Invoke(true);
         Nav()->Pop();
       }},
      // No pause notice and no save: the win itself has stored the next level.
      {"killed", [](MergeLevelTest&) { Nav()->Pop(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Ten 9s become two 10s. That meets the current target of 10, moves it to 11, past the end
    // target, and so wins the level.
    GameClassicData level = Level({{Active, {{9, 10}}}, {Normal, {{2, 1}}}}, 5, 10, 500);
    level.BatterCount = 1;
    Open(level);
    Tap(View()->btn_Composition);
    // Falls between two events: the combination has ended and set isgameover, but its score is due
    // only at 1.3 s.
    Seconds(0.8);
    ASSERT_TRUE(Window()->isgameover);
    ASSERT_EQ(Model().score, 500) << "the score step is still to come at 1.3 s";
    way.leave(*this);
    EXPECT_FALSE(Window());
    const GameClassicData next = Stored();
    // The combo goes from 1 to 2, giving the multiplier 10 x 2 + 10 = 30, so the nine adds 270 and
    // the stored score is 770. The next level starts at the old end target, 10, and ends five
    // higher.
    EXPECT_EQ(TargetsOf(next), (Targets{10, 15, 10, 500 + 30 * 9, 2, false}))
        << "with the combination's score";
    EXPECT_FALSE(next.Containers.has_value());
    // Waits past the time the panel would have come. No interstitial line in the log shows that
    // its timer ended with the window.
    Seconds(5.0);
    EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 0);
    OpenStored();
    EXPECT_EQ(Model().startTarget, 10);
    Nav()->Pop();
    // Count reads the collected log, so lines left from one way of leaving would be counted in the
    // next.
    eng::Log::TakeLines();
  }
}

TEST_F(MergeLevelTest, OnceThePanelHasStoredTheNextLevelLeavingSavesNothingOverIt) {
  OpenLevel({{Active, {{9, 10}}}, {Normal, {{2, 1}}}}, 5, 10, 0);
  Tap(View()->btn_Composition);
  Seconds(3.0);
  ASSERT_TRUE(View()->go_Congratulations->activeSelf());
  // Taken once the panel is up. Both the pause and the OK button, which opens the next level, must
  // then leave the save exactly as it is.
  const GameClassicData next = Stored();
  eng::Engine::Get().onApplicationPause.Invoke(true);
  Tap(View()->btn_OkButton);
  EXPECT_EQ(Stored(), next);
}

// Closing the window cancelled every timer of the app: the wallet's flying credit was never paid.
TEST_F(MergeLevelTest, ClosingTheWindowEndsOnlyItsOwnPendingWork) {
  OpenLevel({{Active, {{4, 10}}}, {Normal, {{2, 1}}}});
  bool outside = false;
  // A timer of the app, not of the window. The window closes at 0.6 s and this one is due at 3.0
  // s, so it fires only if closing leaves other timers alone.
  eng::TimerUtility::Get().Register(3.0f, [&outside] { outside = true; });
  Tap(View()->btn_Composition);
  Seconds(0.6);
  auto wallet = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
  ASSERT_TRUE(wallet);
  // Taken while the credit is still flying, so the balance here does not include it yet and can be
  // compared with the one after the window has closed.
  const auto before =
      nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"wallet"})"));
  EXPECT_GT(before["inFlight"]["cash"].get<int>(), 0) << "the credit is on its way";
  Tap(View()->btn_backHome);
  Seconds(3.0);
  EXPECT_TRUE(outside);
  const auto after = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"wallet"})"));
  EXPECT_EQ(after["inFlight"]["cash"].get<int>(), 0);
  EXPECT_GT(after["cash"].get<double>(), before["cash"].get<double>()) << "and paid";
}

// A score step still waiting when the player leaves is counted in the save.
TEST_F(MergeLevelTest, AScoreStepStillToComeIsCountedWhenLeaving) {
  GameClassicData level = Level({{Active, {{4, 10}}}, {Normal, {{2, 1}}}}, 5, 5, 100);
  level.BatterCount = 1;
  Open(level);
  Tap(View()->btn_Composition);
  Seconds(0.8);
  // The board has already changed by now, but the score has not. A save that copied the model as
  // it stands would keep the merged pieces and lose their points.
  ASSERT_EQ(Model().score, 100);
  Tap(View()->btn_backHome);
  // With the combo risen from 1 to 2 the multiplier is 30, so a four adds 120 and the save holds
  // 220.
  EXPECT_EQ(Stored().Score, 100 + 30 * 4);
  ASSERT_TRUE(Stored().Containers.has_value());
  EXPECT_EQ(StoredGroups(Stored(), 0), (std::vector<G>{{5, 2}}));
}

// A save in the middle of a combination writes the level as it stood before it, board and model alike.
TEST_F(MergeLevelTest, APauseDuringACombinationSavesTheLevelAsItWasBefore) {
  OpenLevel({{Active, {{4, 10}}}, {Normal, {{2, 1}}}}, 5, 5, 100);
  Tap(View()->btn_Composition);
  // At this moment the score has been added but the pieces are not yet merged. Saving the live
  // values would store 140 points beside the ten 4s, and combining them again after a restore
  // would score them twice.
  Seconds(0.45);
  ASSERT_EQ(Model().score, 140) << "a single one in no combo is scored at 0.4 s, before it ends";
  eng::Engine::Get().onApplicationPause.Invoke(true);
  const GameClassicData saved = Stored();
  EXPECT_EQ(saved.Score, 100);
  EXPECT_EQ(saved.CurrentTarget, 5);
  EXPECT_EQ(StoredGroups(saved, 0), (std::vector<G>{{4, 10}}));
  EXPECT_EQ(saved.Containers->at(0).StatusEnum, static_cast<int>(Active));
  // Now 0.75 s after the press, the combination is over, so a second pause stores its result: ten
  // 4s have become two 5s, and reaching the target of 5 has moved it to 6.
  Seconds(0.3);
  eng::Engine::Get().onApplicationPause.Invoke(true);
  EXPECT_EQ(Stored().Score, 140);
  EXPECT_EQ(Stored().CurrentTarget, 6);
  EXPECT_EQ(StoredGroups(Stored(), 0), (std::vector<G>{{5, 2}}));
}

// Two combinations in quick succession each score their own values.
TEST_F(MergeLevelTest, ACombinationStartedBeforeTheLastOnesScoreCountsBothOnce) {
  GameClassicData level = Level({{Active, {{4, 10}}}, {Normal, {{3, 9}}}, {Normal, {{3, 1}}}}, 5, 5, 0);
  level.BatterCount = 1;
  Open(level);
  Tap(View()->btn_Composition);
  // The first combination has just ended and the board takes taps again. The steps up to the
  // second press add up to 1.0 s, which keeps that press ahead of the first score at 1.3 s.
  Seconds(0.55);
  // Lifts the single 3, and the next tap lays it on the nine others, so container 1 holds ten
  // alike and becomes Active.
  TapContainer(2);
  Seconds(0.1);
  TapContainer(1);
  Seconds(0.35);
  ASSERT_EQ(Container(1)->GetStatusEnum(), Active);
  ASSERT_FALSE(Mask());
  ASSERT_EQ(Model().score, 0) << "the first one's score is due at 1.3 s";
  Tap(View()->btn_Composition);
  Seconds(3.0);
  // First: 4 with combo 2 (30 x 4); second: 3 with combo 3 (40 x 3).
  EXPECT_EQ(Model().score, 30 * 4 + 40 * 3);
}

// The send button stayed disabled after a move out of a full container, and after a paid unlock.
TEST_F(MergeLevelTest, TheSendButtonComesBackWhenAContainerBecomesNormalAgain) {
  // The only Normal container fills up as the group from the full one lands; the full one is then
  // Normal.
  OpenLevel({{Full, {{3, 5}, {4, 5}}}, {Normal, {{2, 3}, {4, 2}}}, {Close, {}}, {Close, {}}});
  ASSERT_TRUE(View()->btn_Send->interactable);
  Move(0, 1);
  ASSERT_EQ(GroupsOf(1), (std::vector<G>{{2, 3}, {4, 7}}));
  // Three 2s... and seven 4s make ten pieces, but of two values, so the container is Full and not
  // Active, while container 0 drops to five pieces and is Normal again.
  EXPECT_EQ(Container(1)->GetStatusEnum(), Full);
  EXPECT_EQ(Container(0)->GetStatusEnum(), Normal);
  EXPECT_TRUE(View()->btn_Send->interactable);
  EXPECT_TRUE(State()["send"].get<bool>());
  UIManager::CloseUI<UICompositingModeWindow>();
  Nav()->Pop();

  // Every base full; the extra container bought with an ad opens to be dealt to.
  OpenLevel(
      mergetest::WithOpenDisposable({{Full, {{3, 5}, {4, 5}}}, {Full, {{2, 5}, {5, 5}}}}, {WaitOpen, {}}));
  ASSERT_FALSE(View()->btn_Send->interactable);
  // Container 8 is the first disposable one. HoldAds is not called here, so the ad service answers
  // without the test's help and the container opens within the wait.
  TapContainer(8);
  Seconds(1.2);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);
  EXPECT_TRUE(View()->btn_Send->interactable);
}

// --- Organize ---

TEST_F(MergeLevelTest, OrganizePaysWithARewardedAdThenHidesItsButtonForThreeSeconds) {
  HoldAds();
  OpenLevel({{Normal, {{3, 4}, {5, 1}}}, {Normal, {{3, 2}}}, {Normal, {{5, 2}}}});
  eng::Node* button = View()->btn_OrganizeBoard->node();
  Tap(View()->btn_OrganizeBoard);
  ASSERT_EQ(ads.rewarded.size(), 1u);
  EXPECT_EQ(ads.rewarded[0].first, "ClassicOrganizeBoard");
  EXPECT_EQ(Sounds().back(), "OrganizeBoard");
  // The refused ad must leave the board as it was and only show the toast.
  ads.rewarded[0].second(false);
  EXPECT_EQ(GameContext::Instance()->toastText->text,
            "No ad is available right now. Please try again later.");
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{3, 4}, {5, 1}})) << "unchanged";
  Seconds(3.5);

  Tap(View()->btn_OrganizeBoard);
  // Index 1 is the ad of the second press; the refused one stays in the list at index 0.
  ads.rewarded[1].second(true);
  EXPECT_EQ(Model().slideContainerOrOrganizeBoardCount, 3);
  // The checks follow the button through time from the ad's answer: gone at 0.25 s, back but still
  // growing at 3.1 s, full size at 3.4 s.
  Seconds(0.25);
  EXPECT_FALSE(button->activeSelf());
  Seconds(2.0);
  EXPECT_TRUE(Board()->ListContainerPiece()[0]->ListGroup().size() == 1) << "organized by value";
  // Equal values are gathered from the whole board: 4 and 2 threes make six in container 0, 1 and
  // 2 fives make three in container 1.
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{3, 6}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{5, 3}}));
  Seconds(0.85);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_LT(button->rt.scale.x, 1.f);
  Seconds(0.3);
  EXPECT_EQ(button->rt.scale.x, 1.f) << "grown back";
  // Full scale alone would not show that the button takes taps again, so a tap is aimed at its
  // node too.
  EXPECT_EQ(TapNode(button), button);
}

TEST_F(MergeLevelTest, AnAdAnswerAfterTheWindowHasClosedChangesNothing) {
  HoldAds();
  OpenLevel({{Active, {{9, 10}}}, {Normal, {{3, 2}}}, {Normal, {{3, 1}}}}, 5, 10);
  // This ad is left unanswered while the level is won, so that two callbacks of different kinds
  // are pending when the window closes.
  Tap(View()->btn_OrganizeBoard);
  Tap(View()->btn_Composition);
  Seconds(2.5);
  ASSERT_EQ(ads.interstitials.size(), 1u);
  EXPECT_EQ(ads.interstitials[0].first, "ClassicPassCurrentLevel");
  Tap(View()->btn_backHome);
  // Read after leaving, so that anything the late answers write, such as an organized board or
  // another next level, shows as a difference.
  const GameClassicData stored = Stored();
  ads.rewarded[0].second(true);
  ads.interstitials[0].second();
  Seconds(1.0);
  EXPECT_EQ(Stored(), stored);
  EXPECT_FALSE(Window());
}

// --- Settings from the remote values ---

TEST_F(MergeLevelTest, TheEasyModeSettingsComeFromTheContextsConfigs) {
  CarryMergeSettings();
  auto& configs = GameContext::GetOrCreate()->configs;
  EXPECT_EQ(configs.at("levelMaxEasy"), 17);
  EXPECT_EQ(configs.at("easyProbability"), 2);
  EXPECT_EQ(configs.at("firstShowBannerTime"), 180);
  // Changed before the window opens, to show that opening reads the context's values and not the
  // defaults checked above.
  configs["levelMaxEasy"] = 12;
  OpenLevel({{Normal, {{3, 1}}}});
  EXPECT_EQ(Model().levelMaxEasy, 12);
  EXPECT_EQ(Model().easyProbability, 2);
  // Values applied later raise AfterInitSuccessful.
  configs["easyProbability"] = 5;
  configs["firstShowBannerTime"] = 90;
  // The two changes above do not reach the open window until this event makes it read the configs
  // again.
  GameContext::Instance()->AfterInitSuccessful.Invoke();
  EXPECT_EQ(Model().easyProbability, 5);
  EXPECT_EQ(Model().firstShowBannerTime, 90);
  EXPECT_TRUE(Logged("INFO: merge settings: levelMaxEasy 12, easyProbability 5, firstShowBannerTime 90"));
  // The listener goes with the window.
  Nav()->Pop();
  // No expectation follows, as the call itself is the check: a listener left behind would run here
  // for a window that has closed.
  GameContext::Instance()->AfterInitSuccessful.Invoke();
}

// --- The screen ---

TEST_F(MergeLevelTest, ThePrivacyNoticeShowsUntilAccepted) {
  // Set before the opening, because the window decides then whether to show the notice.
  UserData::SetPrivacyAccepted(false);
  OpenLevel({{Normal, {{3, 1}}}});
  ASSERT_TRUE(View()->go_PrivacyPolicy->activeSelf());
  EXPECT_NE(TapNode(Container(0)->node()), Container(0)->node()) << "the notice lies over the board";
  Tap(View()->btn_AcceptPrivacy);
  EXPECT_FALSE(View()->go_PrivacyPolicy->activeSelf());
  EXPECT_TRUE(UserData::PrivacyAccepted());
  // Opens a second window to show that the acceptance is kept in the user data and not just in the
  // closed view.
  Nav()->Pop();
  OpenLevel({{Normal, {{3, 1}}}});
  EXPECT_FALSE(View()->go_PrivacyPolicy->activeSelf());
}

TEST_F(MergeLevelTest, EveryButtonOfTheHeadIsReachableUnderTheWalletOverlay) {
  OpenLevel({{Normal, {{3, 1}}}});
  WalletBridge::Get().ShowWallet();
  Seconds(2.0);
  ASSERT_TRUE(UIManager::Find(typeid(UIWalletWindow)));
  // The flag and the node are both set, so that btn_passCurrentLevel is on screen and can be
  // tested with the rest.
  GameContext::Instance()->showPassLevelButton = true;
  View()->btn_passCurrentLevel->node()->setActive(true);
  for (eng::Button* b :
       {View()->btn_backHome, View()->btn_chonglai, View()->btn_SwitchTX, View()->btn_setting,
        View()->btn_passCurrentLevel, View()->btn_Send, View()->btn_Composition, View()->btn_OrganizeBoard}) {
    const eng::Rect r = b->node()->localRect();
    // The rectangle is in the button's own space, so its middle is taken there and then carried to
    // the canvas, where the raycast works. This holds for scaled or nested buttons as well.
    const eng::Vec2 centre = b->node()->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2});
    // Only looks up what lies at the point. A real tap on the first button, back home, would close
    // the window before the others were tried.
    eng::Node* hit = eng::Input::Raycast(eng::Engine::Get().root(), centre);
    // A child of the button, such as its label, may be the node hit and counts as the button.
    EXPECT_TRUE(hit && (hit == b->node() || hit->isDescendantOf(b->node())))
        << b->node()->name() << " under " << (hit ? hit->path() : "nothing");
  }
}

// --- The driver ---

TEST_F(MergeLevelTest, TheDriverReadsTheWindowAndPressesItsButtonsByName) {
  OpenLevel({{Active, {{4, 10}}}, {Normal, {{2, 1}}}}, 5, 5, 70);
  auto s = State();
  EXPECT_TRUE(s["ok"].get<bool>());
  EXPECT_EQ(s["score"], 70);
  EXPECT_EQ(s["currentTarget"], 5);
  EXPECT_TRUE(s["compose"].get<bool>());
  EXPECT_TRUE(s["send"].get<bool>());
  EXPECT_TRUE(s["organize"].get<bool>());
  EXPECT_FALSE(s["congratulations"].get<bool>());
  EXPECT_TRUE(s["guideTip"].is_null());
  const std::string window = "Canvas/UIRoot/NormalLayer/UICompositingModeWindow/";
  for (const char* name :
       {"btn_Send", "btn_Composition", "btn_OrganizeBoard", "btn_backHome", "btn_setting", "btn_OkButton"}) {
    auto found = nlohmann::json::parse(
        eng::Driver::Get().HandleLine(nlohmann::json{{"cmd", "find"}, {"name", name}}.dump()));
    int inWindow = 0;
    // The search by name can also return nodes of other windows, so only paths that begin with
    // this window's path are counted. rfind with position 0 tests just that beginning.
    for (const auto& path : found["paths"]) inWindow += path.get<std::string>().rfind(window, 0) == 0 ? 1 : 0;
    EXPECT_EQ(inWindow, 1) << name;
  }
  auto tap = nlohmann::json::parse(eng::Driver::Get().HandleLine(
      R"({"cmd":"tap","path":"Canvas/UIRoot/NormalLayer/UICompositingModeWindow/spr_Bg/Feet/GameObject/GameObject/btn_Composition"})"));
  // The reply names the node actually hit, which equals the path asked for only if nothing covers
  // the button.
  EXPECT_EQ(tap["hit"], window + "spr_Bg/Feet/GameObject/GameObject/btn_Composition");
  EXPECT_TRUE(State()["mask"].get<bool>());
  Seconds(1.0);
  s = State();
  // A single four in no combo has multiplier 10 and adds 40 to the 70.
  EXPECT_EQ(s["score"], 110);
  EXPECT_EQ(s["currentTarget"], 6);
  EXPECT_EQ(s["containers"][0]["groups"][0]["value"], 5);
  Nav()->Pop();
  // With the window gone the driver still answers, with ok false.
  EXPECT_FALSE(State()["ok"].get<bool>());
}

}  // namespace
}  // namespace mergeflow
