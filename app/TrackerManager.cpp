/*
 * Turns a named event with optional typed parameters into an analytics call, provided the services
 * are up and the reporting rules agree. Both SendEvent forms meet in Send, which checks, converts,
 * logs the event to analytics and then moves the rule set's count.
 */
#include "app/TrackerManager.h"

#include <nlohmann/json.hpp>

#include "app/GameLauncher.h"
#include "engine/util/Log.h"
#include "sdk/Analytics.h"

namespace {

// The analytics parameter for one value, by the type the value was given as.
sdk::Parameter ToParameter(const std::string& name, const EventValue& value) {
  return std::visit(
      [&](const auto& v) -> sdk::Parameter {
        using T = std::decay_t<decltype(v)>;
        // The types are compared exactly, so a bool does not slip in as an integer and falls
        // through to the last branch.
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          eng::Log::Infof("param {0} = {1} (integer)", name, v);
          return sdk::Parameter::Int(name, v);
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          eng::Log::Infof("param {0} = {1} (double)", name, static_cast<double>(v));
          return sdk::Parameter::Double(name, static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          eng::Log::Infof("param {0} = {1} (string)", name, v);
          return sdk::Parameter::String(name, v);
        } else {
          eng::Log::Errorf("SendEvent: parameter {0} has an unsupported type; it is sent as empty text",
                           name);
          eng::Log::Errorf("啥也不是：{0}, 类型：{1}", nlohmann::json(v).dump(), "bool");
          return sdk::Parameter::String(name, "");
        }
      },
      value.value());
}

}  // namespace

void TrackerManager::SendEvent(const std::string& name) { Send(name, nullptr); }

void TrackerManager::SendEvent(const std::string& name, const Parameters& parameters) {
  Send(name, &parameters);
}

void TrackerManager::Send(const std::string& name, const Parameters* parameters) {
  // Written before the checks, so the line also appears for events that are then dropped.
  eng::Log::Infof("tracker: event {0}", name);
  TrackerManager* self = Instance();
  if (!self || !self->remoteConfigManager || !self->remoteConfigManager->initialized) return;
  // A copy of the shared pointer, which keeps the rules alive until the count below is moved.
  auto rules = GameLauncher::logReportingUtil;
  if (!rules || !rules->CanReport(name)) return;
  if (!parameters) {
    sdk::Analytics::Get().LogEvent(name);
  } else {
    std::vector<sdk::Parameter> params;
    params.reserve(parameters->size());
    for (const auto& [key, value] : *parameters) params.push_back(ToParameter(key, value));
    sdk::Analytics::Get().LogEvent(name, params);
  }
  // With a limit of 1 the first send moves the count from 0 to 1, and CanReport refuses the next.
  rules->AddReportCount(name, 1);
}
