#pragma once
// Every analytics event of the game goes through SendEvent:
//
//   TrackerManager::SendEvent("FirstEntryClassic");
//   TrackerManager::SendEvent("Total_Ads_Revenue_01", {{"value", 0.15}, {"currency", "USD"}});
//
// An event is written to the analytics service only when the remote services are up (the tracker's
// RemoteConfigManager is initialized) and the rules of GameLauncher::logReportingUtil allow its name
// now; otherwise it is dropped and nothing is counted. A sent event moves its count. Parameters go
// out in the order given, typed by their value: 32- and 64-bit integers as integers, float (widened)
// and double as doubles, text as text; any other value (a bool) is sent as an empty text, with an
// error in the log. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/RemoteConfigManager.h"
#include "foundation/MonoSingleton.h"

// One parameter value, with the type it was given as.
class EventValue {
 public:
  using Variant = std::variant<std::int32_t, std::int64_t, float, double, std::string, bool>;
  EventValue(int v) : v_(static_cast<std::int32_t>(v)) {}
  EventValue(long v) : v_(static_cast<std::int64_t>(v)) {}
  EventValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
  EventValue(float v) : v_(v) {}
  EventValue(double v) : v_(v) {}
  EventValue(const char* v) : v_(std::string(v)) {}
  EventValue(std::string v) : v_(std::move(v)) {}
  EventValue(bool v) : v_(v) {}
  const Variant& value() const { return v_; }

 private:
  Variant v_;
};

class TrackerManager : public MonoSingleton<TrackerManager> {
 public:
  static constexpr const char* kNodeName = "TrackerManager";
  using Parameters = std::vector<std::pair<std::string, EventValue>>;

  std::unique_ptr<RemoteConfigManager> remoteConfigManager = std::make_unique<RemoteConfigManager>();

  static void SendEvent(const std::string& name);
  static void SendEvent(const std::string& name, const Parameters& parameters);

 private:
  static void Send(const std::string& name, const Parameters* parameters);
};
