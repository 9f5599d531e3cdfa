/*
 * Runs a chain of asynchronous steps: dependency check, defaults, fetch, activation, then a walk
 * over the values that writes them into the launcher's statics and the game context. Each step is
 * started from the callback of the one before, so a failed check or fetch simply ends the chain.
 * The callbacks hold a watch on life_ and leave the object alone once it has expired.
 */
#include "app/RemoteConfigManager.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "engine/util/Log.h"
#include "sdk/SdkClock.h"

void RemoteConfigManager::Init() {
  sdk::RemoteServices::CheckAndFixDependenciesAsync([this,
                                                     alive = life_.Watch()](sdk::DependencyStatus status) {
    if (alive.expired()) return;
    if (status != sdk::DependencyStatus::Available) {
      eng::Log::Errorf("remote services: could not resolve all dependencies: {0}",
                       sdk::DependencyStatusName(status));
      return;
    }
    app = sdk::RemoteServices::DefaultInstance();
    eng::Log::Info("remote services: ready");
    // Set after app is stored, so a thread that reads true here also sees the handle.
    // TrackerManager looks at this flag and not at the fetch, so events can go out before remote
    // values arrive.
    initialized = true;
    // The rest is main-thread work.
    sdk::SdkClock::After(
        0,
        [this] {
          InitConfigs();
          sdk::Messaging::Get().SubscribeTokenReceived(
              [this](const std::string& sender, const std::string& token) { OnTokenReceived(sender, token); },
              life_);
          sdk::Messaging::Get().SubscribeMessageReceived(
              [this](const std::string& sender, const sdk::PushMessage& m) { OnMessageReceived(sender, m); },
              life_);
        },
        life_);
  });
}

void RemoteConfigManager::InitConfigs() {
  eng::Log::Info("InitConfigs~~~~");
  sdk::RemoteConfig::DefaultInstance().SetDefaultsAsync({{"open_wang_zhuan", "0"}},
                                                        [this, alive = life_.Watch()](const sdk::Task&) {
                                                          if (!alive.expired()) FetchDataAsync();
                                                        });
}

void RemoteConfigManager::FetchDataAsync() {
  eng::Log::Info("remote config: fetching");
  sdk::RemoteConfig::DefaultInstance().FetchAsync(0, [this, alive = life_.Watch()](const sdk::Task& t) {
    if (!alive.expired()) FetchComplete(t);
  });
}

void RemoteConfigManager::FetchComplete(const sdk::Task& fetchTask) {
  if (!fetchTask.IsCompleted) {
    eng::Log::Error("Retrieval hasn't finished.");
    return;
  }
  remoteConfig = &sdk::RemoteConfig::DefaultInstance();
  const sdk::LastFetchStatus status = remoteConfig->Info().lastFetchStatus;
  if (status != sdk::LastFetchStatus::Success) {
    eng::Log::Errorf("{0} was unsuccessful\n{1}: {2}", "FetchComplete", "LastFetchStatus",
                     sdk::LastFetchStatusName(status));
    return;
  }
  remoteConfig->ActivateAsync([this, alive = life_.Watch()](const sdk::Task& t) {
    if (!alive.expired()) ApplyValues(t);
  });
}

void RemoteConfigManager::ApplyValues(const sdk::Task&) {
  if (!remoteConfig) return;
  auto* context = GameContext::Instance();
  try {
    for (const auto& [key, value] : remoteConfig->AllValues()) {
      eng::Log::Infof("remote config: {0} = {1}", key, value.StringValue());
      if (key == "wangzhuankaiqi") {
        // Only the text "1" acts; any other value leaves the decision alone rather than deciding
        // against cash mode.
        if (value.StringValue() == "1") GameLauncher::DecideCashMode(1, false);
      } else if (key == "openAdBiJia") {
        const std::int64_t n = value.LongValue();
        // The value is 64-bit and the target an int: 3000000000 throws here instead of being cut
        // down, and the catch below ends the walk.
        if (n < INT_MIN || n > INT_MAX)
          throw std::invalid_argument("\"" + value.StringValue() + "\" is too large");
        GameLauncher::openAdBiJia = static_cast<int>(n);
      } else if (context && context->configs.count(key)) {
        // Only settings already present are replaced; a remote key never adds one.
        context->configs[key] = value.LongValue();
      }
    }
  } catch (const std::exception& e) {
    // Returning here also skips AfterInitSuccessful, so a partly applied set raises no signal.
    eng::Log::Errorf("remote config: applying the values stopped: {0}", e.what());
    return;
  }
  if (context) context->AfterInitSuccessful.Invoke();
}

void RemoteConfigManager::OnTokenReceived(const std::string& sender, const std::string&) {
  eng::Log::Info("remote services: received a new registration token");
}

void RemoteConfigManager::OnMessageReceived(const std::string& sender, const sdk::PushMessage&) {
  eng::Log::Info("Received a new message from: " + sender);
}
