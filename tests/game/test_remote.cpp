// Remote configuration and push messaging over the stand-in: the values the game acts on, the
// failures that leave the defaults, and the token that never reaches the log.
#include "test_ads_support.h"

namespace adstest {
namespace {

// Writes a remote-config.json and service settings into the profile, starts the remote services
// through Run, and checks what reached the game: flags, stored settings, sent events, log lines
// and the context's configs. The files have to be written before Run, because the fetch happens
// inside it. Tests that go through several cases call Clean first in each, so that no flag, event
// or setting is carried over.
class RemoteTest : public AdsFixture {
 protected:
  // The remote services up and the values applied: dependency check 0.2 s, fetch 0.5 s.
  RemoteConfigManager* Run() {
    GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
    // The context exists before Init, so that the fetched values have its settings to go into.
    GameContext::GetOrCreate();
    RemoteConfigManager* r = TrackerManager::GetOrCreate()->remoteConfigManager.get();
    r->Init();
    // The check and the fetch take 0.7 s together; the rest is margin.
    Seconds(1.5);
    return r;
  }
};

TEST_F(RemoteTest, RemoteValuesDecideCashModeAndTheRevenueComparison) {
  struct Case {
    const char* name;
    const char* file;  // remote-config.json; nullptr: none
    bool cashDecided;
    int openAdBiJia;
  };
  // The values are applied in the order of the file, which is why the same two keys give different
  // results when a bad value comes first or last. 4294967296 is 2 to the power of 32: cut down to
  // 32 bits it would become 0 and turn the comparison off, so the expected 1 shows that it is
  // rejected instead.
  const Case cases[] = {
      {"no values on the server", nullptr, false, 1},
      {"wangzhuankaiqi \"1\" decides", R"({"wangzhuankaiqi":"1"})", true, 1},
      {"a number 1 reads as the text \"1\"", R"({"wangzhuankaiqi":1})", true, 1},
      {"\"0\" does nothing", R"({"wangzhuankaiqi":"0"})", false, 1},
      {"\"true\" does nothing", R"({"wangzhuankaiqi":"true"})", false, 1},
      {"openAdBiJia 0 turns the comparison off", R"({"openAdBiJia":0})", false, 0},
      {"openAdBiJia as text", R"({"openAdBiJia":"0"})", false, 0},
      {"open_wang_zhuan is logged and ignored", R"({"open_wang_zhuan":"1"})", false, 1},
      {"a bad number ends the walk", R"({"openAdBiJia":"often","wangzhuankaiqi":"1"})", false, 1},
      {"what came before a bad value stays", R"({"wangzhuankaiqi":"1","openAdBiJia":"often"})", true, 1},
      {"a number beyond int's range is a bad value", R"({"openAdBiJia":"4294967296","wangzhuankaiqi":"1"})",
       false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    // The first case needs the file to be absent, not merely empty of known keys.
    fs::remove(sdk::RemoteConfig::File());
    if (c.file) WriteProfileConfig("remote-config.json", c.file);
    Run();
    EXPECT_EQ(GameLauncher::cashModeFlag, c.cashDecided);
    // The key is stored only when a decision was made; an undecided run leaves no 0 behind.
    EXPECT_EQ(eng::SettingsStore::Get().HasKey("cashMode"), c.cashDecided);
    EXPECT_EQ(GameLauncher::openAdBiJia, c.openAdBiJia);
    auto names = EventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "OpenWangZhuan"), c.cashDecided ? 1 : 0);
  }
}

TEST_F(RemoteTest, EveryValueIsLoggedAndTheDefaultIsRegistered) {
  WriteProfileConfig("remote-config.json", R"({"open_wang_zhuan":"1","something":"else"})");
  Run();
  EXPECT_TRUE(gametest::Logged("INFO: InitConfigs~~~~"));
  EXPECT_TRUE(gametest::Logged("INFO: remote config: open_wang_zhuan = 1"));
  EXPECT_TRUE(gametest::Logged("INFO: remote config: something = else"));
  EXPECT_EQ(sdk::RemoteConfig::DefaultInstance().GetValue("open_wang_zhuan").StringValue(), "1");
  Clean();
  // With no file there is no server value, so the lookup falls back to the registered default of
  // 0.
  fs::remove(sdk::RemoteConfig::File());
  Run();
  EXPECT_TRUE(gametest::Logged("INFO: remote config: open_wang_zhuan = 0")) << "the in-app default";
}

TEST_F(RemoteTest, ASecondRunDoesNotDecideAgain) {
  WriteProfileConfig("remote-config.json", R"({"wangzhuankaiqi":"1"})");
  // The presence of the key counts as a decision, even with the value 0, so the remote "1" changes
  // neither the flag nor the stored value and sends no event.
  eng::SettingsStore::Get().SetInt("cashMode", 0);  // decided "off" on an earlier occasion
  Run();
  EXPECT_FALSE(GameLauncher::cashModeFlag);
  EXPECT_EQ(eng::SettingsStore::Get().GetInt("cashMode", -1), 0);
  EXPECT_TRUE(EventNames().empty());
  // IsCashMode is true here while cashModeFlag is false, so one cannot stand in for the other.
  EXPECT_TRUE(GameLauncher::IsCashMode()) << "the wallet shows whatever was decided";
}

TEST_F(RemoteTest, AFailedFetchKeepsTheDefaults) {
  struct Case {
    const char* name;
    const char* file;
    bool forced;
  };
  const Case cases[] = {
      {"a file that is not JSON", "{oops", false},
      {"a file that is not an object", R"(["wangzhuankaiqi"])", false},
      {"the fetch set to fail", R"({"wangzhuankaiqi":"1","openAdBiJia":0})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    json services = ServicesSettings();
    // Written in every case, also as false, so that the first two fail through their file alone.
    services["remoteServices"]["fetchFails"] = c.forced;
    WriteSettings("services", services);
    // The third file is valid and would change both values, so unchanged defaults can only come
    // from the failed fetch.
    WriteProfileConfig("remote-config.json", c.file);
    RemoteConfigManager* r = Run();
    EXPECT_TRUE(r->initialized) << "the services are up; only the values are missing";
    EXPECT_TRUE(gametest::Logged("ERROR: FetchComplete was unsuccessful\nLastFetchStatus: Failure"));
    EXPECT_EQ(GameLauncher::openAdBiJia, 1);
    EXPECT_FALSE(GameLauncher::cashModeFlag);
  }
}

TEST_F(RemoteTest, WithoutItsDependenciesTheRunSendsNoEventAndAppliesNoValue) {
  json services = ServicesSettings();
  services["remoteServices"]["dependencyStatus"] = "UnavailableMissing";
  WriteSettings("services", services);
  WriteProfileConfig("remote-config.json", R"({"openAdBiJia":0})");
  RemoteConfigManager* r = Run();
  EXPECT_FALSE(r->initialized);
  EXPECT_TRUE(
      gametest::Logged("ERROR: remote services: could not resolve all dependencies: UnavailableMissing"));
  // A further minute shows that the services do not come up later by themselves.
  Seconds(60);
  // An event sent in this state is dropped without an error.
  TrackerManager::SendEvent("FirstEntryClassic");
  EXPECT_FALSE(r->initialized);
  EXPECT_TRUE(EventNames().empty());
  EXPECT_EQ(GameLauncher::openAdBiJia, 1);
}

TEST_F(RemoteTest, TheRegistrationTokenArrivesButIsNeverLogged) {
  std::string token;
  Run();
  // Subscribing after the services are up is early enough: the token still arrives within the next
  // 1.5 s.
  sdk::Messaging::Get().SubscribeTokenReceived([&](const std::string&, const std::string& t) { token = t; },
                                               {});
  Seconds(1.5);
  // Has to stop the test here: an empty token would be found at position 0 of every line, and the
  // loop below would fail for the wrong reason.
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(gametest::Logged("INFO: remote services: received a new registration token"));
  for (const auto& line : eng::Log::Lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(RemoteTest, AppliedValuesReachTheContextSettingsAndAreAnnounced) {
  GameContext* context = GameContext::GetOrCreate();
  // Any key the context already has will do, so the test does not depend on the names of its
  // settings.
  const std::string key = context->configs.begin()->first;
  WriteProfileConfig("remote-config.json", json{{key, 7}, {"notASetting", 3}}.dump());
  int announced = 0;
  // Added before Run, since the announcement comes while the values are applied.
  context->AfterInitSuccessful.Add([&] { ++announced; });
  Run();
  EXPECT_EQ(context->configs[key], 7);
  EXPECT_EQ(context->configs.size(), 4u) << "only the context's own keys";
  // One announcement for the whole fetch, although the file holds two values.
  EXPECT_EQ(announced, 1);
}

}  // namespace
}  // namespace adstest
