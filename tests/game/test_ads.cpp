// The ads service over the house-ad network stand-in, on the virtual clock: what each request
// answers and when, the house ad on screen, reloading, the better-paying choice and the driver.
#include "engine/core/Canvas.h"
#include "engine/core/Text.h"
#include "test_ads_support.h"

namespace adstest {
namespace {

// Drives the ad service through settings files and JSON driver commands, moves the clock on with
// Seconds, and checks the callbacks of each request, the house ad's nodes and the tracker's
// events. Reading EventNames uses the events up, so each check sees those sent since the one
// before. The network reports its start 0.5 s after Init and a load takes 1 s; a shown
// interstitial can be closed after 3 s, a rewarded ad after 5 s. Tests that walk a table of cases
// call Clean before each row.
class AdsTest : public AdsFixture {};

struct Answers {
  int finished = 0;        // interstitial finish callbacks
  std::vector<bool> paid;  // rewarded / better-paying answers, in order
};

// Makes one request of each kind in a row, with no frame between them. The callbacks hold a
// reference to the caller's Answers, which therefore has to outlive any answer that comes later.
void Ask(AdService* ads, Answers& a) {
  ads->ShowInterstitial("ReplayChallengeGame", [&a] { ++a.finished; });
  ads->ShowRewarded("TileUndo", [&a](bool p) { a.paid.push_back(p); });
  ads->ShowBetterPayingAd("ClearPiece", [&a](bool p) { a.paid.push_back(p); });
}

// Granted means that the interstitial caller goes on and both paying requests answer true, so a
// build without ads never holds a player back.
TEST_F(AdsTest, WithAdsOffEveryRequestIsGrantedAtOnceAndNothingIsSent) {
  struct Case {
    const char* name;
    const char* platform;  // nullptr: no ads.json at all
    bool noAds;
  };
  const Case cases[] = {
      {"no ads settings", nullptr, false},
      {"platform None", "None", false},
      {"MediationB has no implementation", "MediationB", false},
      {"--no-ads over a working network", "MediationA", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    if (c.platform) {
      json settings = AdsSettings();
      settings["integrationPlatform"] = c.platform;
      WriteSettings("ads", settings);
    } else {
      // Removes the file rather than writing an empty one: absent settings are a case of their
      // own, apart from a platform named None.
      fs::remove(SettingsFile("ads"));
    }
    // The tracker runs in these cases too, so that an empty event list means nothing was sent, not
    // that nothing was listening.
    StartTracker();
    AdService* ads = AdService::GetOrCreate();
    if (c.noAds) ads->adsOff = true;
    ads->Init();
    // Longer than the 0.5 s start and the 1 s load together: a network started in spite of the
    // settings would have ads ready by now and would show one.
    Seconds(2);
    Answers a;
    Ask(ads, a);
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(a.paid, (std::vector<bool>{true, true}));
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(sdk::AdsNetwork::Get().Showing());
    EXPECT_TRUE(EventNames().empty());
  }
}

// No time passes between Init and the requests, so the start has not been reported yet. Unlike
// with ads off, the paying requests answer false here; the interstitial caller still goes on, as
// it waits for an end and not for a reward.
TEST_F(AdsTest, BeforeTheNetworkHasStartedEveryRequestFailsAtOnce) {
  GameContext::GetOrCreate();
  AdService* ads = AdService::GetOrCreate();
  ads->Init();
  Answers a;
  Ask(ads, a);
  EXPECT_EQ(a.finished, 1);
  EXPECT_EQ(a.paid, (std::vector<bool>{false, false})) << "rewarded and better-paying both false";
}

TEST_F(AdsTest, AnInterstitialCountsDownAboveEverythingAndFinishesWhenClosed) {
  StartTracker();
  AdService* ads = StartAds();
  int finished = 0;
  ads->ShowInterstitial("ReplayChallengeGame", [&] { ++finished; });
  EXPECT_TRUE(LoadingShown()) << "the overlay covers the wait for the ad";
  // The show event goes out with the request, before any ad is displayed; ad_impression follows on
  // display, in the check further down.
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"ReplayChallengeGame_InterAd"}));

  // Time enough for the ad to be displayed; the countdown runs from that moment and not from the
  // request.
  Seconds(0.2);
  eng::Node* ad = sdk::AdsNetwork::Get().HouseAdNode();
  ASSERT_TRUE(ad);
  EXPECT_FALSE(LoadingShown()) << "hidden when the ad is displayed";
  auto* canvas = ad->get<eng::Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->sortingLayerName, "Tip");
  EXPECT_GT(canvas->sortingOrder, GameContext::Instance()->node()->get<eng::Canvas>()->sortingOrder);
  eng::Node* close = ad->findDeep("btn_CloseAd");
  eng::Text* count = ad->findDeep("tx_Countdown")->get<eng::Text>();
  EXPECT_FALSE(close->activeSelf());
  EXPECT_EQ(count->text, "3");
  EXPECT_FALSE(ad->findDeep("go_RewardHint")->activeSelf()) << "an interstitial promises no reward";
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"ad_impression"})) << "paid on display";

  Seconds(2.0);
  EXPECT_EQ(count->text, "1");
  EXPECT_FALSE(TapClose()) << "no way out before the countdown ends";
  // 3.15 s after the request, still short of 3 s on screen; the 0.05 s after it brings the total
  // to 3.2 s and the button appears. The two checks pin the countdown's end to that narrow window.
  Seconds(0.95);
  EXPECT_FALSE(close->activeSelf());
  Seconds(0.05);
  EXPECT_TRUE(close->activeSelf()) << "3 s after it showed";
  EXPECT_EQ(finished, 0);

  EXPECT_TRUE(TapClose());
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(sdk::AdsNetwork::Get().HouseAdNode());
  EXPECT_FALSE(ads->adManager->InterstitialReady()) << "the shown ad is used up";
  // The reload starts at the close and takes the usual 1 s, so a request made right after a close
  // finds no interstitial.
  Seconds(1.0);
  EXPECT_TRUE(ads->adManager->InterstitialReady()) << "the next one loads after the close";
  // Long enough for a late or repeated finish callback to turn up; the count has to stay at 1.
  Seconds(10);
  EXPECT_EQ(finished, 1) << "called once";
}

// Two things must both happen before the caller is paid: the 5 s countdown runs out, and the
// player closes the ad. Running out only swaps the hint for the done mark.
TEST_F(AdsTest, ARewardedAdPaysOnlyOnceItIsWatchedAndClosed) {
  StartTracker();
  AdService* ads = StartAds();
  std::vector<bool> paid;
  ads->ShowRewarded("TileUndo", [&](bool p) { paid.push_back(p); });
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"TileUndo_RewardedAd"}));
  Seconds(0.2);
  eng::Node* ad = sdk::AdsNetwork::Get().HouseAdNode();
  ASSERT_TRUE(ad);
  EXPECT_TRUE(ad->findDeep("go_RewardHint")->activeSelf());
  EXPECT_FALSE(ad->findDeep("go_RewardDone")->activeSelf());
  EXPECT_EQ(ad->findDeep("tx_Countdown")->get<eng::Text>()->text, "5");
  // 5.1 s after the request the tap still does nothing; at 5.2 s the reward is earned.
  Seconds(4.9);
  EXPECT_FALSE(TapClose());
  Seconds(0.1);
  EXPECT_TRUE(ad->findDeep("go_RewardDone")->activeSelf());
  EXPECT_FALSE(ad->findDeep("go_RewardHint")->activeSelf());
  EXPECT_TRUE(paid.empty()) << "the answer waits for the close";
  EXPECT_TRUE(TapClose());
  EXPECT_EQ(paid, (std::vector<bool>{true}));
  EXPECT_FALSE(LoadingShown());
}

TEST_F(AdsTest, WithNoFillRequestsAnswerAtOnceAndSendNoShowEvent) {
  // Set before the start, so that the very first loads already fail and each format has one retry
  // counted when the requests come.
  Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
  StartTracker();
  AdService* ads = StartAds();
  EXPECT_EQ(ads->adManager->interstitialRetryCount, 1);
  EXPECT_EQ(ads->adManager->rewardedRetryCount, 1);
  Answers a;
  ads->ShowInterstitial("ReplayChallengeGame", [&] { ++a.finished; });
  ads->ShowRewarded("TileUndo", [&](bool p) { a.paid.push_back(p); });
  EXPECT_EQ(a.finished, 1);
  EXPECT_EQ(a.paid, (std::vector<bool>{false}));
  EXPECT_TRUE(EventNames().empty()) << "no _InterAd, no _RewardedAd";
  EXPECT_FALSE(LoadingShown());
  // An answer given at once must not be given again when something later happens in the ad
  // manager.
  Seconds(1);
  EXPECT_EQ(a.finished, 1) << "never a second call";
  EXPECT_EQ(a.paid.size(), 1u);
}

TEST_F(AdsTest, FailedLoadsRetryAfterTwoToSixtyFourSecondsWhateverScreenTimersAreCancelled) {
  Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
  std::vector<double> failures;
  sdk::AdsNetwork::Get().Interstitial.OnAdLoadFailedEvent.Add([&](const std::string&, const sdk::AdError& e) {
    EXPECT_EQ(e.code, sdk::AdErrorCode::NoFill);
    failures.push_back(eng::Engine::Get().time());
  });
  const double start = eng::Engine::Get().time();
  StartAds();
  // Failures fall at 1.5, 4.5, 9.5, 18.5, 35.5, 68.5, 133.5 and 198.5 s after the start; the ninth
  // would come at 263.5 s. The 210 s of this loop therefore take in exactly eight.
  for (int i = 0; i < 7; ++i) {
    Seconds(30);
    // A retry waiting in TimerUtility would be lost here and the failures would stop coming, so
    // the back-off has to be kept elsewhere.
    eng::TimerUtility::Get().CancelAll();  // what closing the merge window does
  }
  ASSERT_EQ(failures.size(), 8u);
  EXPECT_NEAR(failures[0] - start, 1.5, 1e-3) << "started at 0.5 s, the load takes 1 s";
  std::vector<double> gaps;
  // Rounded to whole seconds, because the times are read on frame steps and can be a fraction off.
  for (std::size_t i = 1; i < failures.size(); ++i) gaps.push_back(std::round(failures[i] - failures[i - 1]));
  // Each gap is the back-off (2, 4, 8, 16, 32, 64, 64 s) plus the 1 s the load takes.
  EXPECT_EQ(gaps, (std::vector<double>{3, 5, 9, 17, 33, 65, 65}));
  // The count goes on rising past the point where the delay stops at 64 s; only the delay has a
  // ceiling.
  EXPECT_EQ(Manager()->interstitialRetryCount, static_cast<int>(failures.size()));

  // A fill resets the count; the next failure waits 2 s again.
  Drive(R"({"cmd":"set","what":"ads","value":{"fill":1}})");
  // One second more than the longest gap of 65 s, so the retry still pending is sure to have run
  // and loaded, wherever in its wait it was.
  Seconds(66);
  EXPECT_TRUE(Manager()->InterstitialReady());
  EXPECT_EQ(Manager()->interstitialRetryCount, 0);
  EXPECT_EQ(AdManager::RetryDelay(1), 2.f);
}

// Each try takes 0.5 s to report and the next one begins 3 s after a failure, hence reports 3.5 s
// apart. Until one succeeds, requests fail at once as they do before any start.
TEST_F(AdsTest, AFailedStartIsTriedAgainEveryThreeSeconds) {
  json settings = AdsSettings();
  settings["network"]["startFailures"] = 2;
  WriteSettings("ads", settings);
  GameContext::GetOrCreate();
  AdService* ads = AdService::GetOrCreate();
  ads->Init();
  // Reports at 0.5 s (failed), 4.0 s (failed), 7.5 s (started).
  Seconds(7.45);
  EXPECT_FALSE(ads->adManager->initialized);
  std::vector<bool> paid;
  ads->ShowRewarded("TileUndo", [&](bool p) { paid.push_back(p); });
  EXPECT_EQ(paid, (std::vector<bool>{false}));
  Seconds(0.1);
  EXPECT_TRUE(ads->adManager->initialized);
  // The load begun at 7.5 s is done at 8.5 s; the clock now stands at 8.55 s.
  Seconds(1);
  EXPECT_TRUE(ads->adManager->RewardedReady());
}

// The two formats keep separate callbacks: the refused interstitial must neither answer nor drop
// the rewarded caller, who is paid after the close as usual.
TEST_F(AdsTest, ADisplayFailureAnswersTheWaitingCaller) {
  StartAds();
  std::vector<bool> paid;
  int finished = 0;
  AdService::GetOrCreate()->ShowRewarded("TileShuffle", [&](bool p) { paid.push_back(p); });
  // A second ad while one shows: the network refuses it; the interstitial caller goes on at once.
  AdService::GetOrCreate()->ShowInterstitial("ClassicPassCurrentLevel", [&] { ++finished; });
  Seconds(0.1);
  EXPECT_EQ(finished, 1) << "display failed";
  EXPECT_TRUE(paid.empty()) << "the rewarded ad still shows and keeps its caller";
  Seconds(5.2);
  ASSERT_TRUE(TapClose());
  EXPECT_EQ(paid, (std::vector<bool>{true}));
  // The rewarded wrapper answers false when the network fails to display its ad.
  Manager()->rewardCallback = [&](bool p) { paid.push_back(p); };
  // Raised by hand on the network's event, with the callback put in place directly, so the false
  // answer is seen without an ad on screen.
  sdk::AdsNetwork::Get().Rewarded.OnAdDisplayFailedEvent.Invoke("rewarded-unit", {-1, "gone"}, {});
  EXPECT_EQ(paid, (std::vector<bool>{true, false}));
}

// Revenue decides only when both ads are loaded, the comparison is on and test mode is off. With
// the switch at 0 the rewarded ad wins though 0.01 is less than 0.02; in test mode the
// interstitial wins though 0.01 is less than 0.03.
TEST_F(AdsTest, TheBetterPayingRequestShowsTheAdThatPaysMore) {
  struct Case {
    const char* name;
    double inter, rewarded;
    int openAdBiJia;
    bool rewardedLoaded, interLoaded, testMode;
    const char* shown;  // "interstitial", "rewarded" or "none"
  };
  const Case cases[] = {
      {"the interstitial pays more", 0.02, 0.01, 1, true, true, false, "interstitial"},
      {"the rewarded ad pays more", 0.02, 0.03, 1, true, true, false, "rewarded"},
      {"a tie goes to the interstitial", 0.02, 0.02, 1, true, true, false, "interstitial"},
      {"the comparison switched off remotely", 0.02, 0.01, 0, true, true, false, "rewarded"},
      {"no rewarded ad: the interstitial", 0.01, 0.03, 1, false, true, false, "interstitial"},
      {"no interstitial: the rewarded ad", 0.02, 0.01, 1, true, false, false, "rewarded"},
      {"nothing loaded: granted at once", 0.02, 0.01, 1, false, false, false, "none"},
      {"test mode always the interstitial", 0.01, 0.03, 1, true, true, true, "interstitial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    json settings = AdsSettings();
    settings["adTestMode"] = c.testMode;
    settings["interstitial"]["revenue"] = c.inter;
    settings["rewarded"]["revenue"] = c.rewarded;
    WriteSettings("ads", settings);
    StartTracker();
    StartAds();
    GameLauncher::openAdBiJia = c.openAdBiJia;
    // An ad that should be missing is shown and closed while nothing refills.
    Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
    // Shows the ad straight through the network, past the service, so no caller is waiting for it.
    // With the fill at 0 the reload after the close fails and the format stays empty. The 5.3 s
    // cover the longer of the two countdowns.
    auto useUp = [&](bool rewarded) {
      if (rewarded)
        sdk::AdsNetwork::Get().ShowRewardedAd("rewarded-unit");
      else
        sdk::AdsNetwork::Get().ShowInterstitial("inter-unit");
      Seconds(5.3);
      ASSERT_TRUE(TapClose());
    };
    if (!c.rewardedLoaded) useUp(true);
    if (!c.interLoaded) useUp(false);
    // Throws away the events that using up the ads has sent, so the next reading holds the
    // request's own.
    EventNames();

    std::vector<bool> paid;
    AdService::GetOrCreate()->ShowBetterPayingAd("ClearPiece", [&](bool p) { paid.push_back(p); });
    const std::string shown = c.shown;
    // With nothing to show, the player is granted the reward, where ShowRewarded would answer
    // false.
    if (shown == "none") {
      EXPECT_EQ(paid, (std::vector<bool>{true}));
      EXPECT_TRUE(EventNames().empty());
      continue;
    }
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(EventNames(), (std::vector<std::string>{shown == "interstitial" ? "ClearPiece_InterAd"
                                                                              : "ClearPiece_RewardedAd"}));
    Seconds(0.2);
    auto showing = sdk::AdsNetwork::Get().Showing();
    ASSERT_TRUE(showing);
    EXPECT_EQ(*showing, shown == "interstitial" ? sdk::AdFormat::Interstitial : sdk::AdFormat::Rewarded);
    Seconds(5);
    ASSERT_TRUE(TapClose());
    // Whichever format was shown, closing it after its countdown pays the caller, an interstitial
    // included.
    EXPECT_EQ(paid, (std::vector<bool>{true}));
  }
}

// Three sums grow with each impression, and each is emptied whole when its event goes out. Two
// impressions of 0.006 make 0.012: that sends Total_Ads_Revenue_001 and clears its sum, while the
// sum for Total_Ads_Revenue_01 stays at 0.012. From 0.095 another 0.006 makes 0.101, which sends
// that one too and leaves 0, not the 0.001 over. ad_impression comes last.
TEST_F(AdsTest, PaidImpressionsSendRevenueEventsAtTheirThresholdsInOrder) {
  struct Case {
    const char* name;
    float pending01Before, pending001Before;
    std::vector<double> impressions;
    std::vector<std::vector<std::string>> events;  // per impression
    float pending01After, pending001After;
  };
  const std::string imp = "ad_impression";
  const Case cases[] = {
      {"0.004 then 0.002 crosses 0.005", 0, 0, {0.004, 0.002}, {{imp}, {"value005", imp}}, 0.006f, 0.006f},
      {"one of 0.15 crosses all three",
       0,
       0,
       {0.15},
       {{"value005", "Total_Ads_Revenue_01", "Total_Ads_Revenue_001", imp}},
       0,
       0},
      {"the running total restarts after 0.005",
       0,
       0,
       {0.006, 0.006},
       {{"value005", imp}, {"value005", "Total_Ads_Revenue_001", imp}},
       0.012f,
       0},
      {"pending sums kept from earlier runs",
       0.095f,
       0.0095f,
       {0.006},
       {{"value005", "Total_Ads_Revenue_01", "Total_Ads_Revenue_001", imp}},
       0,
       0},
      {"a negative revenue is ignored", 0, 0, {-1}, {{}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    auto& store = eng::SettingsStore::Get();
    // Written before the ad manager is first asked for, so the sums stand as an earlier run would
    // have left them.
    if (c.pending01Before > 0) store.SetFloat(AdManager::kAdRevenuePending01, c.pending01Before);
    if (c.pending001Before > 0) store.SetFloat(AdManager::kAdRevenuePending001, c.pending001Before);
    StartTracker();
    AdManager* m = AdService::GetOrCreate()->adManager;
    ASSERT_TRUE(m);
    for (std::size_t i = 0; i < c.impressions.size(); ++i) {
      sdk::AdInfo info{"inter-unit", "INTER", "House", "ClearPiece", c.impressions[i]};
      // Called directly on the manager with no network started: the sums and events depend on the
      // tracker and the store alone.
      m->RecordAdRevenue(ADType::Inter, c.impressions[i], info);
      EXPECT_EQ(EventNames(), c.events[i]) << "impression " << i;
    }
    EXPECT_NEAR(store.GetFloat(AdManager::kAdRevenuePending01, 0), c.pending01After, 1e-6);
    EXPECT_NEAR(store.GetFloat(AdManager::kAdRevenuePending001, 0), c.pending001After, 1e-6);
  }
}

TEST_F(AdsTest, RevenueEventsCarryTypedValuesAndTheRecordsAreStored) {
  StartTracker();
  AdManager* m = AdService::GetOrCreate()->adManager;
  sdk::AdInfo info{"rewarded-unit", "REWARDED", "House", "TileUndo", 0.15};
  // 0.15 crosses every threshold at once, which gives four events in a fixed order; the indexes
  // below rely on it.
  m->RecordAdRevenue(ADType::Reward, 0.15, info);
  auto events = FileEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1]["name"], "Total_Ads_Revenue_01");
  EXPECT_TRUE(events[1]["params"]["value"].is_number_float());
  // Compared with a tolerance, as the pending sums are stored as floats; the per-type record
  // further down has to match as a double.
  EXPECT_NEAR(events[1]["params"]["value"].get<double>(), 0.15, 1e-6);
  EXPECT_EQ(events[1]["params"]["currency"], "USD");
  EXPECT_EQ(events[3]["name"], "ad_impression");
  EXPECT_EQ(events[3]["params"],
            json::parse(R"({"ad_platform":"TestMediation","ad_source":"House","ad_format":"REWARDED",
                            "ad_unit_name":"rewarded-unit","value":0.15,"currency":"USD"})"));
  EXPECT_EQ(events[3]["time"], eng::DateTime::NowUtcSeconds());
  // The running total restarted; the per-type record keeps its count.
  auto byType = json::parse(eng::SettingsStore::Get().GetString(AdManager::kAdRevenueByType, "{}"));
  EXPECT_EQ(byType["Reward"]["count"], 1);
  EXPECT_DOUBLE_EQ(byType["Reward"]["revenue"].get<double>(), 0.15);
  EXPECT_EQ(byType["SumAd"]["count"], 0);
  EXPECT_EQ(byType["SumAd"]["revenue"], 0.0);
}

TEST_F(AdsTest, TheDriverReadsAndSteersTheAds) {
  StartTracker();
  // Given before the start, so the first interstitial to load already carries the new revenue.
  EXPECT_EQ(Drive(R"({"cmd":"set","what":"ads","value":{"interstitialRevenue":0.03}})")["ok"], true);
  StartAds();
  json s = Drive(R"({"cmd":"state","of":"ads"})");
  EXPECT_EQ(s["initialized"], true);
  EXPECT_EQ(s["showing"], nullptr);
  EXPECT_EQ(s["interstitial"]["ready"], true);
  EXPECT_DOUBLE_EQ(s["interstitial"]["revenue"].get<double>(), 0.03);
  EXPECT_DOUBLE_EQ(s["rewarded"]["revenue"].get<double>(), 0.008) << "missing fields unchanged";
  EXPECT_EQ(s["rewarded"]["retries"], 0);

  // Bad values change nothing.
  for (const char* bad : {R"("x")", R"({"fill":2})", R"({"fill":0.5,"rewardedRevenue":"high"})"})
    EXPECT_EQ(Drive(std::string(R"({"cmd":"set","what":"ads","value":)") + bad + "}")["ok"], false) << bad;

  // A null answer means the request is still open. The driver keeps the result, and the state
  // command returns it as lastAnswer once the ad is closed.
  json a = Drive(R"({"cmd":"ad","show":"rewarded","placement":"WalletRevive"})");
  EXPECT_EQ(a["answer"], nullptr) << "the ad shows; the answer comes later";
  Seconds(0.2);
  s = Drive(R"({"cmd":"state","of":"ads"})");
  EXPECT_EQ(s["showing"], "rewarded");
  EXPECT_EQ(s["placement"], "WalletRevive");
  Seconds(5);
  // Nothing fills from here on, the reload after this close included.
  Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
  ASSERT_TRUE(TapClose());
  s = Drive(R"({"cmd":"state","of":"ads"})");
  EXPECT_EQ(s["showing"], nullptr);
  EXPECT_EQ(s["lastAnswer"], json::parse(R"({"show":"rewarded","placement":"WalletRevive","answer":true})"));
  // Lets the reload after the close run its 1 s and fail, so no rewarded ad is in flight or ready
  // for the next request.
  Seconds(1.5);
  EXPECT_EQ(Drive(R"({"cmd":"ad","show":"rewarded"})")["answer"], false) << "no fill: false at once";
  // An unknown kind is refused as a command, which is not the same as a request that was accepted
  // and answered false.
  EXPECT_EQ(Drive(R"({"cmd":"ad","show":"nonsense"})")["ok"], false);
}

}  // namespace
}  // namespace adstest
