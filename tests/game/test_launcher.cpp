// The launcher: the stored skin, the start sequence one frame apart, the loading text, the usage
// marks across days and the cash-mode decision, on the virtual clock with the stand-ins behind it.
#include <gtest/gtest.h>

#include "app/GameLauncher.h"
#include "engine/loop/Options.h"
#include "engine/store/SettingsStore.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/test_ads_support.h"

namespace {

// One row of stored settings and the skin that should result. A negative number leaves its key out
// of the store, which keeps a missing setting apart from a stored 0.
struct SkinCase {
  const char* name;
  int firstMode;  // < 0: not stored
  int skinMode;   // < 0: not stored
  int tileSkin;   // < 0: not stored
  int expected;
};

}  // namespace

TEST(Launcher, RestoresTheStoredTileSkin) {
  const SkinCase cases[] = {
      {"nothing stored keeps the standard skin", -1, -1, -1, 1},
      {"skinMode counts only when firstMode is 1", 0, 2, -1, 1},
      {"firstMode 1 loads skinMode", 1, 2, -1, 2},
      {"firstMode 1 without skinMode reads it as 0", 1, -1, -1, 0},
      {"tileSkin wins over skinMode", 1, 2, 1, 1},
      {"tileSkin alone", -1, -1, 3, 3},
  };
  auto& store = eng::SettingsStore::Get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::ResetGame();
    // The skin is a static value, so each row starts it at 1 by hand; a row that stores nothing
    // must then find it unchanged.
    GameLauncher::SkinMode = 1;
    if (c.firstMode >= 0) store.SetInt("firstMode", c.firstMode);
    if (c.skinMode >= 0) store.SetInt("skinMode", c.skinMode);
    if (c.tileSkin >= 0) store.SetInt("tileSkin", c.tileSkin);
    GameLauncher::LoadStoredChoices();
    // The skin is compared only after both the stored choices and the enter-game hook have run.
    // With firstMode 1, skinMode 2 and tileSkin 1, the result after both is 1.
    EnterGameHooks::OnEnterGame();
    EXPECT_EQ(GameLauncher::SkinMode, c.expected);
  }
  GameLauncher::SkinMode = 1;
  gametest::ResetGame();
}

// The loading text counts by the time gone by: 100 steps of 0.01 s end after 1 s even at 60 frames a
// second (a frame is longer than a step), 100 of 0.05 s after 5 s, and the text shows every value
// it passes on its way. 100 % is the frame the game is entered on: the last value shown is 99 %,
// even where a frame falls in the hundredth step.
TEST(Launcher, LoadingCounterEndsOnTimeAtSixtyFrames) {
  struct Case {
    const char* name;
    // True means that the key is already in the store, which marks a later launch; a missing key
    // marks the first one.
    bool firstOpen;
    double endsAt;
  } cases[] = {{"a later launch", true, 1.0}, {"the first launch", false, 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::ResetGame();
    if (c.firstOpen) eng::SettingsStore::Get().SetInt("firstOpen", 1);
    // The launcher is built by hand with nothing but its text, and the count is called directly,
    // so the measured time holds no start sequence.
    eng::Node* holder = eng::Engine::Get().root()->createChild("GameLauncher");
    auto* launcher = holder->add<GameLauncher>();
    launcher->loadingText = holder->createChild("tx_Loading")->add<eng::Text>();
    launcher->TextTweenFrom1To100();
    double t = 0;
    int last = launcher->currentValue;
    std::string shown;
    // The text pointer becoming null is the sign that the count has ended. The 10 s limit, twice
    // the slowest case, stops the loop if that never happens.
    while (launcher->loadingText && t < 10) {
      // Read before the frame, because on the last frame the text is gone and could not be asked
      // for its value.
      shown = launcher->loadingText->text;
      gametest::Frame();
      t += eng::Engine::kFixedDt;
      EXPECT_GE(launcher->currentValue, last);
      last = launcher->currentValue;
    }
    EXPECT_NEAR(t, c.endsAt, 1.5 * eng::Engine::kFixedDt);
    EXPECT_EQ(shown, "Loading...99%");
    EXPECT_EQ(launcher->currentValue, 100);
    EXPECT_EQ(eng::SettingsStore::Get().GetInt("firstOpen", 0), 1);
  }
  gametest::ResetGame();
}

namespace adstest {
namespace {

// Runs the whole launch with the InGame scene replaced by a counter, so a test can see when the
// game is entered without loading it. A test sets the fixture's flags, calls Launch, lets virtual
// time pass and reads the loading text, the store and the events. Relaunch followed by Launch
// plays a second run on the same settings.
class LaunchTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    eng::Scenes::Register("InGame", [this] { ++entered; });
  }
  GameLauncher* Launch(bool noAds = false) {
    // Registered again on every launch, so the counter is in place even when the test has called
    // Clean since SetUp.
    eng::Scenes::Register("InGame", [this] { ++entered; });
    BuildConfig build = BuildConfig::Load();
    // The flags replace what the loaded build settings say, so they must be set before Launch is
    // called.
    build.clearDataOnLaunch = clearData;
    build.enableRemoteServices = remote;
    return GameLauncher::Launch(build, noAds);
  }
  // A second process on the same profile and store: scene objects and statics gone, the store kept.
  void Relaunch() {
    // The entries are copied out first because Clean empties the store. All of them come as text
    // with a type name, and each is written back through the setter of its type so that later
    // reads find the same kind of value.
    std::vector<eng::SettingsStore::Entry> kept = eng::SettingsStore::Get().All();
    Clean();
    for (auto& e : kept) {
      if (e.type == "int")
        eng::SettingsStore::Get().SetInt(e.key, std::stoi(e.value));
      else if (e.type == "float")
        eng::SettingsStore::Get().SetFloat(e.key, std::stof(e.value));
      else
        eng::SettingsStore::Get().SetString(e.key, e.value);
    }
    // The count starts over, so 1 means that the second run entered the game.
    entered = 0;
  }
  // Gives an empty text once the launcher has let go of its label at the end of the count.
  std::string LoadingText(GameLauncher* l) { return l->loadingText ? l->loadingText->text : ""; }
  int entered = 0;
  bool clearData = false;
  bool remote = true;
};

TEST_F(LaunchTest, TheServicesStartOneFrameApartLocalizationFirst) {
  for (bool withRemote : {true, false}) {
    SCOPED_TRACE(withRemote ? "remote services on" : "remote services off");
    Clean();
    remote = withRemote;
    GameLauncher* l = Launch();
    // The first step runs inside Launch itself; only the later ones wait for frames.
    EXPECT_EQ(l->startStep, 1) << "before the first frame";
    EXPECT_TRUE(LanguageManager::Instance());
    EXPECT_TRUE(GameLauncher::logReportingUtil);
    EXPECT_TRUE(gametest::Logged("INFO: guiyin Start"));
    gametest::Frame();
    EXPECT_EQ(l->startStep, 2);
    EXPECT_TRUE(sdk::AdsNetwork::Get().OnSdkInitializedEvent.size() > 0) << "the ads SDK was started";
    gametest::Frame();
    // Without remote services step 3 is passed over within the same frame, so the number goes from
    // 2 to 4.
    EXPECT_EQ(l->startStep, withRemote ? 3 : 4) << "a skipped step takes no frame";
    if (withRemote) {
      gametest::Frame();
      EXPECT_EQ(l->startStep, 4);
    }
    EXPECT_EQ(LoadingText(l), "Loading...1%");
    EXPECT_TRUE(gametest::Logged("INFO: On Post Enter Game"));
    Seconds(1);
    EXPECT_EQ(l->trackerManager->remoteConfigManager->initialized.load(), withRemote);
  }
}

TEST_F(LaunchTest, TheLoadingTextCountsSlowlyOnTheFirstLaunchOnly) {
  GameLauncher* l = Launch();
  Seconds(3 / 60.0);  // the three start frames
  EXPECT_EQ(LoadingText(l), "Loading...1%");
  Seconds(0.05);
  EXPECT_EQ(LoadingText(l), "Loading...2%");
  // Together with the 0.05 s before, 4.95 s have been counted: 99 steps, one short of the end. The
  // next 0.1 s passes the hundredth step at 5 s.
  Seconds(4.9);
  EXPECT_EQ(entered, 0);
  // The key is written only when the game is entered, so a run that ends during the count leaves
  // the next launch a first one.
  EXPECT_FALSE(eng::SettingsStore::Get().HasKey("firstOpen"));
  Seconds(0.1);
  EXPECT_EQ(entered, 1) << "100 steps of 0.05 s";
  EXPECT_EQ(eng::SettingsStore::Get().GetInt("firstOpen", 0), 1);

  Relaunch();
  l = Launch();
  Seconds(3 / 60.0);
  EXPECT_EQ(LoadingText(l), "Loading...1%");
  // A 0.01 s step is shorter than a frame: the count follows the time, 10 frames are 16 steps.
  for (int i = 0; i < 10; ++i) gametest::Frame();
  EXPECT_EQ(LoadingText(l), "Loading...17%");
  Seconds(1.5);
  EXPECT_EQ(entered, 1);
}

TEST_F(LaunchTest, TheMinuteMarksFollowTheDayWindowsOfTheFirstLaunch) {
  Launch();
  // The marks count from the end of the start sequence, about 0.05 s in, so 61 s passes the
  // one-minute mark once.
  Seconds(61);
  std::vector<std::string> written;
  for (auto& e : FileEvents()) written.push_back(e["name"].get<std::string>());
  EXPECT_EQ(written, (std::vector<std::string>{"mins_1_d0", "mins_1_d7"}));

  // The same installation a day and a bit later: only the seven-day event.
  Relaunch();
  // The clock is moved before Launch, so the whole second run lies outside the first day but
  // within the seven days.
  EXPECT_EQ(Drive(json{{"cmd", "set"}, {"what", "time"}, {"value", kT0 + kDay + 100}}.dump())["ok"], true);
  Launch();
  Seconds(61);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"mins_1_d7"}));
}

TEST_F(LaunchTest, TheUsageMarksKeepGoingAcrossTheSceneChangeAndTimerCancels) {
  Launch();
  Seconds(10);
  ASSERT_EQ(entered, 1);
  // The usage marks must not depend on timers that this call can cancel.
  eng::TimerUtility::Get().CancelAll();
  // The names are thrown away on purpose: reading them empties the list, and what follows then
  // counts only new events. The same is done before the later checks.
  EventNames();
  Seconds(290.1);  // the marks count from the end of the start sequence, three frames in
  auto names = EventNames();
  // 60 s marks at 60..300, the 300 s mark at 300 before the 60 s one due then.
  std::vector<std::string> expected;
  // Four pairs for the marks at 60, 120, 180 and 240 s. At 300 s both intervals are due, and the
  // five-minute pair comes first.
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"mins_1_d0", "mins_1_d7"});
  expected.insert(expected.end(), {"mins_5_d0", "mins_5_d7", "mins_1_d0", "mins_1_d7"});
  EXPECT_EQ(names, expected);

  // This brings the run to 1199.9 s, just short of the 20-minute mark, so the next second must
  // hold it.
  Seconds(899.8);
  EventNames();
  Seconds(1);
  names = EventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "first_day20minute"), 1) << "1200 s after the start";
  // Long enough to pass 2400 s, where a mark that repeated every 1200 s would show up again.
  Seconds(1300);
  names = EventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "first_day20minute"), 0) << "once";
}

TEST_F(LaunchTest, TheStayMarksGoOutOnceInTheirRetentionDay) {
  Launch();
  Seconds(1);
  EXPECT_EQ(Drive(json{{"cmd", "set"}, {"what", "time"}, {"value", kT0 + kDay + 1}}.dump())["ok"], true);
  EventNames();
  // Ten minutes hold two five-minute marks. The seven-day event goes out at both, the first-day
  // event at neither, and second_stay only once.
  Seconds(600);
  auto names = EventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "second_stay"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "mins_5_d0"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "mins_5_d7"), 2);
}

TEST_F(LaunchTest, CashModeIsDecidedOnceByTheFirstNonOrganicInstall) {
  struct Case {
    const char* name;
    const char* attribution;  // attribution.json; nullptr: none
    bool decided;
  };
  const Case cases[] = {
      {"no attribution file: organic", nullptr, false},
      {"organic", R"({"ad_network":"organic"})", false},
      {"no ad_network", R"({"campaign":"x"})", false},
      {"a paid install", R"({"ad_network":"facebook","campaign":"spring"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    // Removed explicitly, so that the row with nullptr really runs without a file.
    fs::remove(sdk::Attribution::File());
    if (c.attribution) WriteProfileConfig("attribution.json", c.attribution);
    Launch();
    Seconds(2);
    EXPECT_EQ(GameLauncher::cashModeFlag, c.decided);
    // The default of -1 tells an undecided install from a stored 0.
    EXPECT_EQ(eng::SettingsStore::Get().GetInt("cashMode", -1), c.decided ? 1 : -1);
    auto names = EventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "OpenWangZhuan"), c.decided ? 1 : 0);
    // True in every row, whether or not the flag was set: the answer does not follow the decision.
    EXPECT_TRUE(GameLauncher::IsCashMode());
  }
  // The next run restores the decision and a second paid answer sends nothing.
  Relaunch();
  // The flag is static, so it is cleared by hand; true after Launch can then only come from the
  // store. This part builds on the last row above being the paid install, so the order of the rows
  // matters.
  GameLauncher::cashModeFlag = false;
  Launch();
  EXPECT_TRUE(GameLauncher::cashModeFlag) << "restored from cashMode in step 1";
  Seconds(2);
  EXPECT_EQ(Drive(R"({"cmd":"set","what":"attribution","value":{"ad_network":"google"}})")["ok"], true);
  EXPECT_TRUE(gametest::Logged(R"(INFO: callguiyin:{"ad_network":"google"})"));
  EXPECT_TRUE(EventNames().empty());
  // An attribution value has to be an object; plain text is refused.
  EXPECT_EQ(Drive(R"({"cmd":"set","what":"attribution","value":"google"})")["ok"], false);
}

TEST_F(LaunchTest, AStoredOffDecisionKeepsTheWalletOn) {
  // The stored 0 and the flag disagree on purpose, which shows that the launch takes the stored
  // value.
  eng::SettingsStore::Get().SetInt("cashMode", 0);
  GameLauncher::cashModeFlag = true;
  Launch();
  EXPECT_FALSE(GameLauncher::cashModeFlag);
  EXPECT_TRUE(GameLauncher::IsCashMode());
}

TEST_F(LaunchTest, TheDeferredDeeplinkIsOnlyLogged) {
  WriteProfileConfig("attribution.json", R"({"ad_network":"organic","deeplink":{"level":"3"}})");
  Launch();
  Seconds(2);
  EXPECT_TRUE(gametest::Logged(R"(INFO: CallbackDeeplink:{"level":"3"})"));
  // The attribution is logged without the deeplink entry, so the two are separated before they are
  // passed on.
  EXPECT_TRUE(gametest::Logged(R"(INFO: callguiyin:{"ad_network":"organic"})"));
}

TEST_F(LaunchTest, ClearingTheDataLeavesNothingForTheFirstStepToRead) {
  auto& store = eng::SettingsStore::Get();
  // These values are what a played installation would hold. If they survived, the skin would be 2,
  // cash mode would be on and the count would be the fast one.
  store.SetInt("firstMode", 1);
  store.SetInt("skinMode", 2);
  store.SetInt("cashMode", 1);
  store.SetInt("firstOpen", 1);
  store.SetString(ReportConditions::kFaceBookTermTime, R"({"mins_1_d0":1})");
  UserData::SetClassicLevel(4);
  clearData = true;
  GameLauncher* l = Launch();
  EXPECT_EQ(GameLauncher::SkinMode, 1);
  EXPECT_FALSE(GameLauncher::cashModeFlag);
  EXPECT_EQ(UserData::ClassicLevel(), 0);
  EXPECT_FALSE(store.HasKey("firstMode"));
  // The stored record already names this event, so being able to report it again shows that the
  // record was cleared too.
  EXPECT_TRUE(GameLauncher::logReportingUtil->CanReport("mins_1_d0")) << "a new installation's windows";
  // After the three start frames, 0.5 s is ten steps of 0.05 s, from 1% to 11%. The fast count
  // would have reached 51%.
  Seconds(3 / 60.0 + 0.5);
  EXPECT_EQ(LoadingText(l), "Loading...11%") << "the slow count of a first launch";
}

TEST_F(LaunchTest, NoAdsGrantsEveryRewardAtOnce) {
  Launch(/*noAds=*/true);
  Seconds(3);
  // Collects every answer, so a callback that came twice would show as well as one that was
  // missing. No time passes before the check, so the reward must come within the call.
  std::vector<bool> paid;
  AdService::GetOrCreate()->ShowRewarded("WalletRevive", [&](bool p) { paid.push_back(p); });
  EXPECT_EQ(paid, (std::vector<bool>{true}));
  // Three seconds have gone by, so the ads SDK was left out and is not merely still starting.
  EXPECT_FALSE(sdk::AdsNetwork::Get().IsInitialized());
}

TEST(LaunchOptions, NoAdsAndClearDataAreOptionsOfOneRun) {
  std::string error;
  auto o = eng::ParseOptions({"--no-ads", "--clear-data"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->noAds);
  EXPECT_TRUE(o->clearData);
  // An empty command line is valid and leaves both options off.
  auto plain = eng::ParseOptions({}, &error);
  EXPECT_FALSE(plain->noAds || plain->clearData);
  const std::string help = eng::HelpText("tilemerge");
  EXPECT_NE(help.find("--no-ads"), std::string::npos);
  EXPECT_NE(help.find("--clear-data"), std::string::npos);
}

}  // namespace
}  // namespace adstest
