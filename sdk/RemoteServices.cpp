/*
 * Dependency checks, remote configuration and push registration are answered from local settings,
 * a local file and random data, each through SdkClock and never inside the call. Configuration
 * values pass through three stages: defaults_ at once, fetched_ after a successful fetch, and
 * active_ only after ActivateAsync, so a fetch alone changes nothing a reader sees. AllValues
 * merges active_ over defaults_, and GetValue looks a key up in that result. RemoteConfig and
 * Messaging each carry an epoch that makes answers from before a reset harmless.
 */
#include "sdk/RemoteServices.h"

#include <charconv>
#include <random>
#include <stdexcept>

#include "engine/util/Compat.h"
#include "engine/util/FileRead.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "sdk/SdkClock.h"
#include "sdk/SettingsFile.h"

namespace sdk {
namespace {

// Far above any real set of values; a larger file is damaged.
constexpr std::size_t kMaxConfigBytes = 1u << 20;

SettingsFile Tuning() { return SettingsFile("settings/services").Section("remoteServices"); }

// Read in both directions: DependencyStatusName turns a status into its name, and
// CheckAndFixDependenciesAsync turns the name in the settings into a status.
const std::pair<DependencyStatus, const char*> kStatusNames[] = {
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
};

// A remote value as the service hands it out: text, whatever JSON kind the file used.
std::string TextOf(const nlohmann::ordered_json& v) {
  if (v.is_string()) return v.get<std::string>();
  // A number 5 becomes the text 5, and a nested object becomes its JSON text. Invalid UTF-8 is
  // replaced, because the default handler would throw.
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
  for (auto& [status, name] : kStatusNames)
    if (status == s) return name;
  return "UnavailableOther";
}

const char* LastFetchStatusName(LastFetchStatus s) {
  switch (s) {
    case LastFetchStatus::Success:
      return "Success";
    case LastFetchStatus::Failure:
      return "Failure";
    case LastFetchStatus::Pending:
      return "Pending";
  }
  // Reached only by a value outside the enumerators, which C++ allows an enum class to hold
  // through a cast.
  return "Pending";
}

void RemoteServices::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  SettingsFile tuning = Tuning();
  const std::string wanted = tuning.String("dependencyStatus", "Available");
  // An unknown name in the settings keeps this value, so a typing mistake reports the services as
  // unavailable. Case does not matter: "available" matches Available.
  DependencyStatus status = DependencyStatus::UnavailableOther;
  bool known = false;
  for (auto& [s, name] : kStatusNames)
    if (Lower(wanted) == Lower(name)) status = s, known = true;
  if (!known) eng::Log::Warnf("settings/services: unknown dependencyStatus \"{0}\"", wanted);
  SdkClock::After(tuning.Number("checkLatency", 0.2, 0, 60), [done = std::move(done), status] {
    if (done) done(status);
  });
}

std::shared_ptr<ServicesApp> RemoteServices::DefaultInstance() {
  static auto app = std::make_shared<ServicesApp>();
  return app;
}

namespace {

// The whole text as one number of type T, or std::invalid_argument naming what was wanted.
template <class T>
T ParseAll(const std::string& text, const char* wanted) {
  T v{};
  const char* e = text.data() + text.size();
  auto r = eng::FromChars(text.data(), e, v);
  // The parse must use up the whole text. "12" passes, while "12x" stops at the x and throws, as
  // do empty text and a number too large for T.
  if (text.empty() || r.ec != std::errc() || r.ptr != e)
    throw std::invalid_argument("\"" + text + "\" is not " + wanted);
  return v;
}

}  // namespace

// "3.5" throws here because parsing stops at the point, while DoubleValue takes it.
std::int64_t ConfigValue::LongValue() const { return ParseAll<std::int64_t>(text_, "a whole number"); }

double ConfigValue::DoubleValue() const { return ParseAll<double>(text_, "a number"); }

// Accepts "TRUE" or "1" as true, and "0", "false" in any case or empty text as false. Other text
// such as "yes" throws, so callers must be ready for an exception.
bool ConfigValue::BooleanValue() const {
  const std::string t = Lower(text_);
  if (t == "true" || t == "1") return true;
  if (t.empty() || t == "false" || t == "0") return false;
  throw std::invalid_argument("\"" + text_ + "\" is not true or false");
}

RemoteConfig& RemoteConfig::DefaultInstance() {
  static RemoteConfig rc;
  return rc;
}

std::filesystem::path RemoteConfig::File() { return eng::Paths::ConfigHome() / "remote-config.json"; }

void RemoteConfig::SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                                    std::function<void(const Task&)> done) {
  // The new set replaces the old one whole and at once: the defaults can be read as soon as the
  // call returns, before done runs.
  defaults_.assign(defaults.begin(), defaults.end());
  const int epoch = epoch_;
  SdkClock::After(0, [this, epoch, done = std::move(done)] {
    if (epoch == epoch_ && done) done(Task{});
  });
}

void RemoteConfig::FetchAsync(double, std::function<void(const Task&)> done) {
  // Every fetch asks the "server" (the file), whatever the cache expiry.
  SettingsFile tuning = Tuning();
  // The forced failure and the latency are fixed when the fetch is asked for, but the file is read
  // when the wait ends.
  const bool forcedFailure = tuning.Bool("fetchFails", false);
  const double latency = tuning.Number("fetchLatency", 0.6, 0, 600);
  const int epoch = epoch_;
  info_.lastFetchStatus = LastFetchStatus::Pending;
  SdkClock::After(latency, [this, epoch, forcedFailure, done = std::move(done)] {
    if (epoch != epoch_) return;
    Task task;
    std::vector<std::pair<std::string, std::string>> values;
    const auto file = File();
    // A missing file takes neither branch, so the fetch succeeds with no values; activating it
    // then leaves only the defaults.
    if (forcedFailure) {
      task.IsFaulted = true;
      task.error = "the fetch was set to fail";
    } else if (eng::FileText text = eng::ReadRegularFile(file, kMaxConfigBytes);
               text.status != eng::FileStatus::Missing) {
      bool ok = false;
      auto j = text.status == eng::FileStatus::Ok ? eng::ParseOrderedOrNull(text.text, &ok, &task.error)
                                                  : nlohmann::ordered_json();
      if (text.status != eng::FileStatus::Ok) {
        task.IsFaulted = true;
        task.error = text.why;
      } else if (!ok || !j.is_object()) {
        task.IsFaulted = true;
        // A parse error brings its own message. Valid JSON of another kind, such as [1], does not,
        // so the message is made here.
        if (task.error.empty()) task.error = file.string() + " is not a JSON object";
      } else {
        for (auto it = j.begin(); it != j.end(); ++it) values.emplace_back(it.key(), TextOf(it.value()));
      }
    }
    if (task.IsFaulted) {
      // fetched_ is left alone on failure, so a later ActivateAsync still applies the last good
      // fetch.
      info_.lastFetchStatus = LastFetchStatus::Failure;
    } else {
      info_.lastFetchStatus = LastFetchStatus::Success;
      // Replaces the whole set, so a key removed from the file is gone after the next activation.
      fetched_ = std::move(values);
      hasFetched_ = true;
    }
    if (done) done(task);
  });
}

void RemoteConfig::ActivateAsync(std::function<void(const Task&)> done) {
  const int epoch = epoch_;
  SdkClock::After(0, [this, epoch, done = std::move(done)] {
    if (epoch != epoch_) return;
    // The copy is made when the clock fires, so it takes whatever was fetched by then. After one
    // successful fetch even an empty set is copied, which drops the earlier remote values.
    // fetched_ stays, so activating twice does no harm.
    if (hasFetched_) active_ = fetched_;
    if (done) done(Task{});
  });
}

// Remote values come first in file order, then the defaults that no remote value overrides. With
// active a=1 and defaults a=0, b=2 the result is a=1 marked remote and b=2 marked default.
std::vector<std::pair<std::string, ConfigValue>> RemoteConfig::AllValues() const {
  std::vector<std::pair<std::string, ConfigValue>> all;
  for (auto& [k, v] : active_) all.emplace_back(k, ConfigValue(v, ValueSource::RemoteValue));
  for (auto& [k, v] : defaults_) {
    bool set = false;
    for (auto& [ak, av] : active_) set = set || ak == k;
    if (!set) all.emplace_back(k, ConfigValue(v, ValueSource::DefaultValue));
  }
  return all;
}

ConfigValue RemoteConfig::GetValue(const std::string& key) const {
  // Builds the whole merged list for each lookup; a caller that needs many keys does less work
  // with one AllValues call. A key in neither set gives a default-constructed ConfigValue.
  for (auto& [k, v] : AllValues())
    if (k == key) return v;
  return ConfigValue();
}

void RemoteConfig::ResetForTests() {
  // The assignment below also resets epoch_, so the next number is saved and put back; a fetch or
  // activation still waiting then finds a different epoch and leaves the new state alone.
  const int epoch = epoch_ + 1;
  *this = RemoteConfig();
  epoch_ = epoch;
}

Messaging& Messaging::Get() {
  static Messaging m;
  return m;
}

int Messaging::SubscribeTokenReceived(std::function<void(const std::string&, const std::string&)> fn,
                                      eng::Owner owner) {
  // This must come before the Add below, which moves fn and owner away; here both are copied.
  if (!token_.empty()) {
    // A late subscriber hears the token it missed, later like everyone else.
    SdkClock::After(
        0, [fn, token = token_] { fn("messaging", token); }, owner);
  }
  int id = tokenReceived_.Add(std::move(fn), std::move(owner));
  // The first subscriber starts the only registration, and registering_ stays true after the token
  // arrives. Later subscribers hear either the shared Invoke or the replay above, not both.
  if (registering_) return id;
  registering_ = true;
  const int epoch = epoch_;
  SdkClock::After(Tuning().Number("tokenLatency", 1.0, 0, 600), [this, epoch] {
    if (epoch != epoch_) return;
    // A fresh registration token; not from the game's seeded source, which replays.
    std::random_device rd;
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    token_.clear();
    // The alphabet has exactly 64 characters, so the remainder always falls inside it and favours
    // none; changing its length means changing the 64.
    for (int i = 0; i < 152; ++i) token_ += digits[rd() % 64];
    tokenReceived_.Invoke("messaging", token_);
  });
  return id;
}

int Messaging::SubscribeMessageReceived(std::function<void(const std::string&, const PushMessage&)> fn,
                                        eng::Owner owner) {
  // Unlike the token subscription, this starts no request and replays nothing from before.
  return messageReceived_.Add(std::move(fn), std::move(owner));
}

void Messaging::ResetForTests() {
  // Keeps a registration in progress from setting its token after the reset; the next subscriber
  // starts a new one.
  const int epoch = epoch_ + 1;
  *this = Messaging();
  epoch_ = epoch;
}

}  // namespace sdk
