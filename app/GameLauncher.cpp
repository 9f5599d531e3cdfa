/*
 * Brings the app up as a chain: Launch makes the launcher, the services and the launch screen, and
 * the start steps then follow one another, ending in the loading count. When the count reaches
 * 100, ShowValue loads the game scene, while the launcher stays and sends timed events. The skin
 * and cash-mode choices are static, written by the steps, the hooks and the attribution answers,
 * and read back from the settings store on later runs. Create has to come first, since it may wipe
 * that store.
 */
#include "app/GameLauncher.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "app/NodeTimer.h"
#include "app/TrackerManager.h"
#include "audio_text/LanguageManager.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/loop/App.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Scenes.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "sdk/AdsNetwork.h"
#include "sdk/Attribution.h"
#include "sdk/StandIns.h"

namespace {

// A name that matches neither store is logged and becomes Other, so a bad setting does not stop
// the launch.
sdk::StoreType StoreTypeOf(const std::string& name) {
  if (name == "GooglePlay") return sdk::StoreType::GooglePlay;
  if (name == "AppStore") return sdk::StoreType::AppStore;
  eng::Log::Warnf("launch: unknown store type \"{0}\"", name);
  return sdk::StoreType::Other;
}

std::string JsonOf(const std::map<std::string, std::string>& m) { return nlohmann::json(m).dump(); }

}  // namespace

GameLauncher* GameLauncher::Launch() {
  BuildConfig build = BuildConfig::Load();
  const auto& o = eng::App::options();
  if (o.clearData) build.clearDataOnLaunch = true;
  return Launch(build, o.noAds);
}

GameLauncher* GameLauncher::Launch(const BuildConfig& build, bool noAds) {
  auto& engine = eng::Engine::Get();
  sdk::RegisterStandInDriverCommands();
  // The launcher lives on its own node, kept across the scene change; the screen goes with the scene.
  eng::Node* holder = engine.root()->createChild("GameLauncher");
  engine.KeepAcrossScenes(holder);
  auto* launcher = holder->add<GameLauncher>();
  // Runs before the services below are asked for, so a wipe comes ahead of whatever they read from
  // the store when this launch makes them.
  launcher->Create(build);

  GameContext::GetOrCreate();
  launcher->trackerManager = TrackerManager::GetOrCreate();
  // The flag can only turn ads off here; without it, adsOff keeps the value the service has. It is
  // set before StartStep1 because step 2 calls the service's Init.
  if (auto* ads = AdService::GetOrCreate(); ads && noAds) ads->adsOff = true;
  auto t = eng::Templates::Load("UIPrefab/UILaunch");
  eng::Node* screen =
      t ? eng::Templates::Instantiate(*t, engine.root()) : engine.root()->createChild("UILaunch");
  if (!t) eng::Log::Error("launch: the launch screen template is missing");
  if (eng::Node* tx = screen->find("tx_Loading")) launcher->loadingText = tx->get<eng::Text>();
  launcher->StartStep1();
  return launcher;
}

void GameLauncher::Create(const BuildConfig& build) {
  enableRemoteServices = build.enableRemoteServices;
  clearDataOnLaunch = build.clearDataOnLaunch;
  // Wiped before the rules read their tables, so a cleared run is a new installation from its first
  // event on and writes none of the old counts back.
  if (clearDataOnLaunch) {
    // Comes before DeleteAll, so that anything this call stores is deleted with the rest.
    UserData::SetClassicLevel(0);
    eng::SettingsStore::Get().DeleteAll();
    eng::Log::Info("launch: every stored setting was deleted");
  }
  logReportingUtil = std::make_shared<ReportConditions>();

  eng::Log::Info("guiyin Start");
  auto& attribution = sdk::Attribution::GetInstance(build.attributionAppKey);
  attribution.SetAppStoreType(StoreTypeOf(build.storeType));
  attribution.Connect();
  attribution.OptIn();
  attribution.SubscribeAdRevenue(sdk::AdsNetwork::Get());
  attribution.GetDeferredDeeplink(getDeeplinkInfo);
  attribution.GetAttributionInfo(callguiyin);
}

void GameLauncher::LoadStoredChoices() {
  auto& store = eng::SettingsStore::Get();
  // With "firstMode" at 1 and no "skinMode" stored, the skin becomes 0; with any other "firstMode"
  // it keeps the value it had, 1 in a fresh process.
  if (store.GetInt("firstMode", 0) == 1) SkinMode = store.GetInt("skinMode", 0);
  // The key's presence is tested first, so an undecided installation keeps the flag as it stands
  // instead of having it reset to false.
  if (store.HasKey("cashMode")) cashModeFlag = store.GetInt("cashMode", 0) == 1;
}

void GameLauncher::StartStep1() {
  startStep = 1;
  // Every text looked up from here on is in the player's language.
  if (auto* lang = LanguageManager::GetOrCreate()) lang->InitLanguage();
  LoadStoredChoices();
  RunOnceOn(node(), 0, [this] { StartStep2(); });
}

void GameLauncher::StartStep2() {
  startStep = 2;
  if (auto* ads = AdService::GetOrCreate()) ads->Init();
  RunOnceOn(node(), 0, [this] { StartStep3(); });
}

void GameLauncher::StartStep3() {
  if (!enableRemoteServices) {
    // Called directly, so startStep goes from 2 to 4 within the same callback.
    StartFinalStep();
    return;
  }
  startStep = 3;
  if (trackerManager && trackerManager->remoteConfigManager) trackerManager->remoteConfigManager->Init();
  RunOnceOn(node(), 0, [this] { StartFinalStep(); });
}

void GameLauncher::StartFinalStep() {
  startStep = 4;
  EnterGameHooks::OnEnterGame();
  TextTweenFrom1To100();
  EnterGameHooks::OnPostEnterGame();
  eng::AppControl::SetTargetFrameRate(targetFrameRate);
  ScheduleStayReports();
}

void EnterGameHooks::OnEnterGame() {
  auto& store = eng::SettingsStore::Get();
  if (store.HasKey("tileSkin")) GameLauncher::SkinMode = store.GetInt("tileSkin", GameLauncher::SkinMode);
}

void EnterGameHooks::OnPostEnterGame() { eng::Log::Info("On Post Enter Game"); }

void GameLauncher::TextTweenFrom1To100() {
  // Later launches count faster.
  float step = eng::SettingsStore::Get().HasKey("firstOpen") ? 0.01f : 0.05f;
  // Puts the first value, 1 %, on the screen at once rather than one step later.
  ShowValue();
  // ShowValue has then already asked for the game scene, and a repeat started now would ask for it
  // again.
  if (currentValue >= 100) return;
  // The value follows the time gone by, not the calls: a frame is longer than the short step, and
  // 100 steps must still take 1 s. 100 % is the home page's: the count stays at 99 until its
  // hundredth step is done, and the frame it reaches 100 enters the game.
  auto& schedules = eng::NodeSchedules::Get();
  const double start = schedules.Now();
  schedule_ = schedules.Schedule(node(), step, step, [this, start, step] {
    // Whole steps since the start. With a step of 0.05 s, 0.12 s gives 2.4, so 2 steps and 3 %; at
    // 4.95 s, 99 steps are held at 99 %, and at 5 s the hundredth gives 100. The small addend
    // keeps a quotient that rounding left just under a whole number from losing a step.
    const int steps = static_cast<int>(std::floor((eng::NodeSchedules::Get().Now() - start) / step + 1e-4));
    currentValue = std::max(currentValue, steps >= 100 ? 100 : std::min(99, 1 + steps));
    ShowValue();
  });
}

void GameLauncher::ShowValue() {
  if (currentValue >= 100) {
    // Stops the repeat before the scene is loaded, so that no later tick comes back here and loads
    // it again.
    eng::NodeSchedules::Get().Cancel(schedule_);
    // Stored when the count is complete, not when it starts, so a first launch closed midway
    // counts at the slow pace again next time.
    eng::SettingsStore::Get().SetInt("firstOpen", 1);
    loadingText = nullptr;  // the launch screen goes with the scene
    eng::Scenes::Load("InGame");
    return;
  }
  if (loadingText)
    loadingText->text = eng::Log::Format(LanguageManager::GetText("Loading...{0}%"), currentValue);
  eng::Node::markChanged();
}

void GameLauncher::ScheduleStayReports() {
  auto& schedules = eng::NodeSchedules::Get();
  // The first of these calls comes after a full interval, at 300 s, and the one below likewise at
  // 60 s.
  schedules.Schedule(node(), 300, 300, [this] { ReportFiveMinuteMarks(); });
  schedules.Schedule(node(), 60, 60, [this] { ReportMinuteMarks(); });
  RunOnceOn(node(), 1200, [this] { ReportTwentyMinuteMark(); });
}

void GameLauncher::ReportFiveMinuteMarks() {
  // All five names are sent on each tick and the reporting rules sort them out: on a new
  // installation "mins_5_d0" passes during the first day, while "second_stay" is refused until a
  // day has gone by and then passes once.
  for (const char* name : {"mins_5_d0", "mins_5_d7", "second_stay", "three_stay", "seven_stay"})
    TrackerManager::SendEvent(name);
}

void GameLauncher::ReportMinuteMarks() {
  TrackerManager::SendEvent("mins_1_d0");
  TrackerManager::SendEvent("mins_1_d7");
}

void GameLauncher::ReportTwentyMinuteMark() { TrackerManager::SendEvent("first_day20minute"); }

// A forced decision changes only the flag in memory and is neither stored nor reported. Otherwise
// the first caller decides for the installation, and later calls find the stored key and leave
// everything as it is.
void GameLauncher::DecideCashMode(int value, bool force) {
  if (force) {
    cashModeFlag = value != 0;
    return;
  }
  auto& store = eng::SettingsStore::Get();
  if (store.HasKey("cashMode")) return;  // decided on an earlier occasion
  cashModeFlag = value != 0;
  store.SetInt("cashMode", value);
  TrackerManager::SendEvent(value != 0 ? "OpenWangZhuan" : "CloseWangZhuan");
}

void GameLauncher::callguiyin(const std::map<std::string, std::string>& attributionInfo) {
  eng::Log::Info("callguiyin:" + JsonOf(attributionInfo));
  auto it = attributionInfo.find("ad_network");
  // An answer without "ad_network", or with "organic", decides nothing and stores nothing, so a
  // later source can still make the decision.
  if (it != attributionInfo.end() && it->second != "organic") DecideCashMode(1, false);
}

void GameLauncher::getDeeplinkInfo(const std::map<std::string, std::string>& data) {
  eng::Log::Info("CallbackDeeplink:" + JsonOf(data));
}

// Only the statics go back; the settings store keeps its contents, so a stored cash mode returns
// with the next LoadStoredChoices.
void GameLauncher::ResetForTests() {
  cashModeFlag = false;
  openAdBiJia = 1;
  SkinMode = 1;
  logReportingUtil.reset();
}
