#pragma once
// Shared by the tests of the launch, the event rules, the remote values and the ads: a fresh game on
// the virtual clock with the stand-ins' settings written into the test data folder (short fixed
// latencies, fixed revenues), a profile of its own for analytics.jsonl and the remote files, and the
// date-time source pinned to a known first launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "app/AdManager.h"
#include "app/AdService.h"
#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "app/TrackerManager.h"
#include "audio_text/LanguageManager.h"
#include "engine/core/Input.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Scenes.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Paths.h"
#include "engine/util/Random.h"
#include "sdk/AdsNetwork.h"
#include "sdk/Analytics.h"
#include "sdk/Attribution.h"
#include "sdk/RemoteServices.h"
#include "sdk/StandIns.h"

namespace adstest {

namespace fs = std::filesystem;
using json = nlohmann::json;

// 2026-01-01 00:00:00 UTC: the first launch of every test.
constexpr std::int64_t kT0 = 1767225600;
constexpr std::int64_t kDay = 86400;

// The network starts 0.5 s after Init; every load takes 1 s and fills; an interstitial pays 0.004,
// a rewarded ad 0.008; an ad shows 0.2 s after it is asked for.
inline json AdsSettings() {
  return json::parse(R"({
    "integrationPlatform": "MediationA",
    "network": {"name": "House", "startLatency": 0.5, "startFailures": 0, "showLatency": 0.2},
    "interstitial": {"loadLatency": 1, "fill": 1, "revenue": 0.004, "countdown": 3},
    "rewarded": {"loadLatency": 1, "fill": 1, "revenue": 0.008, "countdown": 5},
    "creatives": ["go_CardMystery", "go_CardClassic"]
  })");
}

inline json ServicesSettings() {
  return json::parse(R"({
    "remoteServices": {"dependencyStatus": "Available", "checkLatency": 0.2, "fetchLatency": 0.5,
                       "fetchFails": false, "tokenLatency": 1.0},
    "attribution": {"latency": 1.0}
  })");
}

inline json BuildSettings() {
  return json::parse(R"({
    "termsUrl": "web/terms.html", "privacyUrl": "web/privacy.html",
    "adsSdkKey": "test-key", "bannerAdUnitId": "b", "interstitialAdUnitId": "inter-unit",
    "rewardedAdUnitId": "rewarded-unit", "attributionAppKey": "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
    "storeType": "GooglePlay", "adImpressionPlatform": "TestMediation",
    "enableRemoteServices": true, "clearDataOnLaunch": false
  })");
}

inline fs::path SettingsFile(const std::string& name) {
  return gametest::DataDir() / "settings" / (name + ".json");
}

inline void Seconds(double s) { eng::Engine::Get().Advance(s); }

// Event names written since the last call.
inline std::vector<std::string> EventNames() {
  std::vector<std::string> names;
  for (auto& e : sdk::Analytics::Get().TakeEvents()) names.push_back(e["name"].get<std::string>());
  return names;
}
inline json Events() { return json(sdk::Analytics::Get().TakeEvents()); }

// Every line of analytics.jsonl, parsed.
inline std::vector<json> FileEvents() {
  std::vector<json> out;
  std::ifstream in(sdk::Analytics::File());
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line));
  return out;
}

inline json Drive(const std::string& line) { return json::parse(eng::Driver::Get().HandleLine(line)); }

// The showing house ad's close button, tapped through the tap routing; false when it was not hit.
inline bool TapClose() {
  auto found = Drive(R"({"cmd":"find","name":"btn_CloseAd"})");
  if (found["paths"].empty()) return false;
  auto hit = Drive(json{{"cmd", "tap"}, {"path", found["paths"][0]}}.dump());
  return hit["hit"].is_string() && hit["hit"].get<std::string>().find("btn_CloseAd") != std::string::npos;
}

inline bool LoadingShown() {
  auto* c = GameContext::Instance();
  return c && c->gameLoading && c->gameLoading->node()->activeSelf();
}

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    profile = fs::temp_directory_path() / ("tm_ads_profile_" + std::to_string(::getpid()));
    fs::remove_all(profile);
    eng::Paths::SetProfileDir(profile);
    WriteSettings("ads", AdsSettings());
    WriteSettings("services", ServicesSettings());
    WriteSettings("build", BuildSettings());
    eng::DateTime::SetOverride(kT0);
    eng::Random::Shared().Seed(7);
    eng::Network::SetOverride(true);
    sdk::RegisterStandInDriverCommands();
    eng::Log::TakeLines();
  }

  void TearDown() override {
    Clean();
    for (const char* name : {"ads", "services", "build"}) fs::remove(SettingsFile(name));
    eng::Paths::ClearProfileDir();
    fs::remove_all(profile);
    eng::Network::SetOverride(std::nullopt);
  }

  static void Clean() {
    gametest::ResetWithDeferredWork();
    eng::Scenes::ResetForTests();
    sdk::ResetStandInsForTests();
    GameLauncher::ResetForTests();
    LanguageManager::ResetForTests();
  }

  static void WriteSettings(const std::string& name, const json& j) {
    gametest::WriteFile(SettingsFile(name), j.dump(2));
  }
  void WriteProfileConfig(const std::string& file, const std::string& text) {
    gametest::WriteFile(eng::Paths::ConfigHome() / file, text);
  }

  // The tracker with its rules, its remote services up (0.2 s check) and the fetch done.
  TrackerManager* StartTracker() {
    GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
    GameContext::GetOrCreate();
    TrackerManager* t = TrackerManager::GetOrCreate();
    t->remoteConfigManager->Init();
    Seconds(1.0);
    EXPECT_TRUE(t->remoteConfigManager->initialized);
    sdk::Analytics::Get().TakeEvents();
    return t;
  }

  // The ads service, started, with both ads loaded.
  AdService* StartAds() {
    GameContext::GetOrCreate();
    AdService* ads = AdService::GetOrCreate();
    ads->Init();
    Seconds(1.6);
    EXPECT_TRUE(ads->adManager && ads->adManager->initialized);
    return ads;
  }
  AdManager* Manager() { return AdService::GetOrCreate()->adManager; }

  fs::path profile;
};

}  // namespace adstest
