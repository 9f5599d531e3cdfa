/*
 * Connects the device services to a run's options and to the driver's "set" command. Install
 * passes the options to the service overrides, then adds the quit-signal handlers and the command.
 * The command finds its setter by name in a shared table that RegisterSetter extends, and turns a
 * setter's false into an error reply.
 */
#include "engine/device/Device.h"

#include <map>

#include "engine/driver/Driver.h"
#include "engine/loop/Options.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

std::map<std::string, Device::Setter>& setters() {
  static std::map<std::string, Device::Setter> s;
  return s;
}

// Lets Install and RegisterSetter both ask for the commands in either order; only the first call
// does the work.
bool registered = false;

// Years 1 to 9999: dates print and the virtual clock can run on for ages without overflowing.
constexpr std::int64_t kFirstSecond = -62135596800, kLastSecond = 253402300799;

}  // namespace

void Device::RegisterDriverCommands() {
  if (registered) return;
  registered = true;
  setters().emplace("network", [](const nlohmann::json& v) {
    if (v.is_null())
      Network::SetOverride(std::nullopt);  // back to the real interfaces
    else if (v.is_boolean())
      Network::SetOverride(v.get<bool>());
    else
      return false;
    return true;
  });
  // The date-time source: UTC seconds since 1970 (it then moves with the virtual clock), null for the
  // real clock.
  setters().emplace("time", [](const nlohmann::json& v) {
    // A fraction such as 1.5 is refused rather than rounded.
    if (v.is_null())
      DateTime::ClearOverride();
    else if (std::int64_t t = 0;
             v.is_number_integer() && JsonReadValue(v, t) && t >= kFirstSecond && t <= kLastSecond)
      DateTime::SetOverride(t);
    else
      return false;
    return true;
  });
  // The table is searched when the command arrives, so setters added later are found too.
  Driver::Get().Register("set", [](const nlohmann::json& c) {
    if (!c.contains("what") || !c["what"].is_string()) return Driver::Error("set needs \"what\"");
    std::string what = c["what"].get<std::string>();
    auto it = setters().find(what);
    if (it == setters().end()) {
      std::string known;
      for (auto& [name, fn] : setters()) known += (known.empty() ? "" : ", ") + name;
      return Driver::Error("set: unknown \"what\": " + what + " (known: " + known + ")");
    }
    // The key must be present even to reset something, because null is itself a meaningful value.
    if (!c.contains("value")) return Driver::Error("set needs \"value\"");
    if (!it->second(c["value"])) return Driver::Error("set: bad value for " + what);
    Driver::Json a;
    a["ok"] = true;
    return a;
  });
}

void Device::RegisterSetter(const std::string& what, Setter fn) {
  // The built-in setters go in first, so fn replaces one of the same name.
  RegisterDriverCommands();
  setters()[what] = std::move(fn);
}

bool Device::HeadlessRun(const Options& o) {
  // Tests for presence, so advancing by zero also counts.
  return o.headless || o.drive || o.advance.has_value() || !o.screenshot.empty();
}

void Device::Install(const Options& o) {
  Network::SetOverride(o.online);
  DeviceInfo::SetLanguageOverride(o.lang);
  WebOpener::SetHeadless(HeadlessRun(o));
  AppControl::InstallSignalHandlers();
  RegisterDriverCommands();
}

void Vibration::Vibrate(int milliseconds) { Log::Info("vibrate " + std::to_string(milliseconds) + " ms"); }

}  // namespace eng
