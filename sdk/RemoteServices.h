#pragma once
// Stand-ins for the remote-configuration and push-messaging service.
//
//   sdk::RemoteServices::CheckAndFixDependenciesAsync([](sdk::DependencyStatus s) { ... });
//   auto& rc = sdk::RemoteConfig::DefaultInstance();
//   rc.SetDefaultsAsync({{"open_wang_zhuan", "0"}}, [](const sdk::Task&) { ... });
//   rc.FetchAsync(0, [](const sdk::Task& t) { ... rc.Info().lastFetchStatus ... });
//   rc.ActivateAsync([](const sdk::Task&) { for (auto& [key, value] : rc.AllValues()) ... });
//
// The dependency check answers "Available" unless data/settings/services.json says otherwise. A fetch
// reads remote-config.json in the config folder (under --profile when given): a JSON object of key
// to value. No file is a server with nothing set (success, no values); a file that is not a JSON
// object, or "fetchFails" in services.json, is a failed fetch. Every answer comes later on the
// services' clock and on the main thread. Typed readings follow the service: LongValue of a text
// that is not a whole number throws std::invalid_argument, as the service's does.
//
// Push messaging: subscribing to the token starts the registration; the token arrives a little later
// and is handed only to the listeners (it is never logged). No server sends messages to a desktop, so
// the message notification exists but is never raised by the stand-in.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace sdk {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus s);

// The services' default application.
struct ServicesApp {
  std::string name = "[DEFAULT]";
};

// The outcome of an asynchronous call, as its continuation sees it.
struct Task {
  bool IsCompleted = true;
  bool IsFaulted = false;
  std::string error;
};

class RemoteServices {
 public:
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  static std::shared_ptr<ServicesApp> DefaultInstance();
};

enum class LastFetchStatus { Success, Failure, Pending };
const char* LastFetchStatusName(LastFetchStatus s);

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
};

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string text, ValueSource source) : Source(source), text_(std::move(text)) {}
  ValueSource Source = ValueSource::StaticValue;
  const std::string& StringValue() const { return text_; }
  // Whole numbers only ("12", "-3"); anything else throws std::invalid_argument.
  std::int64_t LongValue() const;
  // Any number; anything else throws std::invalid_argument.
  double DoubleValue() const;
  // "true"/"1" and "false"/"0" (any letter case) and the empty text (false); anything else throws.
  bool BooleanValue() const;

 private:
  std::string text_;
};

class RemoteConfig {
 public:
  static RemoteConfig& DefaultInstance();

  void SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                        std::function<void(const Task&)> done);
  void FetchAsync(double cacheExpirySeconds, std::function<void(const Task&)> done);
  void ActivateAsync(std::function<void(const Task&)> done);
  const ConfigInfo& Info() const { return info_; }
  // The activated values in the server's order, then the defaults the server did not set.
  std::vector<std::pair<std::string, ConfigValue>> AllValues() const;
  ConfigValue GetValue(const std::string& key) const;

  // ConfigHome()/remote-config.json, read at each fetch.
  static std::filesystem::path File();
  void ResetForTests();

 private:
  std::vector<std::pair<std::string, std::string>> defaults_, fetched_, active_;
  bool hasFetched_ = false;
  ConfigInfo info_;
  int epoch_ = 0;
};

struct PushMessage {
  std::string from;
  std::map<std::string, std::string> data;
};

class Messaging {
 public:
  static Messaging& Get();
  // The first subscription to the token starts the registration.
  int SubscribeTokenReceived(std::function<void(const std::string& sender, const std::string& token)> fn,
                             eng::Owner owner);
  int SubscribeMessageReceived(std::function<void(const std::string& sender, const PushMessage&)> fn,
                               eng::Owner owner);
  void ResetForTests();

 private:
  eng::Event<const std::string&, const std::string&> tokenReceived_;
  eng::Event<const std::string&, const PushMessage&> messageReceived_;
  std::string token_;
  bool registering_ = false;
  int epoch_ = 0;
};

}  // namespace sdk
