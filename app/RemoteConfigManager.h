#pragma once
// Brings up the remote-configuration and push-messaging service at launch and applies the values the
// game acts on:
//
//   tracker->remoteConfigManager->Init();   // the launcher's third step; returns at once
//
// Init checks the service's dependencies; when they are "available" it sets initialized (from then
// on TrackerManager sends events), registers the one default ("open_wang_zhuan" = "0"), fetches with
// a zero cache expiry, activates and applies: "wangzhuankaiqi" = "1" decides cash mode
// (GameLauncher::DecideCashMode(1, false)), "openAdBiJia" sets GameLauncher::openAdBiJia; a value
// whose key is one of GameContext::configs replaces that setting; then AfterInitSuccessful is raised.
// Values are applied once per launch.
//
// Failures: dependencies not available -> an error log, initialized stays false for the run (no
// events, no remote values). A fetch that fails -> an error log, the in-memory defaults stay. A value
// that cannot be read as its key needs ends the walk with an error log; what was applied before it
// stays. The dependency check's answer may come from any thread: it only stores the handle and the
// flag, then hands the rest to the main thread. Every later step runs on the main thread.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Owner.h"
#include "sdk/RemoteServices.h"

class RemoteConfigManager {
 public:
  std::shared_ptr<sdk::ServicesApp> app;
  std::atomic<bool> initialized{false};
  sdk::RemoteConfig* remoteConfig = nullptr;

  void Init();
  void InitConfigs();
  void FetchDataAsync();
  void FetchComplete(const sdk::Task& fetchTask);
  void ApplyValues(const sdk::Task& task);
  void OnTokenReceived(const std::string& sender, const std::string& token);
  void OnMessageReceived(const std::string& sender, const sdk::PushMessage& message);

 private:
  eng::LifeToken life_;
};
