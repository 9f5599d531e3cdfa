#pragma once
// Stand-in for the analytics service. Events with typed parameters are appended, one JSON line each,
// to analytics.jsonl in the state folder (under --profile when given):
//
//   {"time":1767225600,"name":"ad_impression","params":{"value":0.004,"currency":"USD"}}
//
// "time" is the date-time source in UTC seconds; integer parameters are JSON integers, double ones
// JSON numbers with a fraction, string ones strings, so the types survive. Nothing leaves the
// machine. A file that cannot be written is logged once; the events still reach TakeEvents, which the
// driver's {"cmd":"events"} drains.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace sdk {

// One typed parameter of an event.
struct Parameter {
  std::string name;
  std::variant<std::int64_t, double, std::string> value;

  static Parameter Int(std::string name, std::int64_t v) { return {std::move(name), v}; }
  static Parameter Double(std::string name, double v) { return {std::move(name), v}; }
  static Parameter String(std::string name, std::string v) { return {std::move(name), std::move(v)}; }
};

class Analytics {
 public:
  // The service's standard ad-impression event and parameter names.
  static constexpr const char* EventAdImpression = "ad_impression";
  static constexpr const char* ParameterAdPlatform = "ad_platform";
  static constexpr const char* ParameterAdSource = "ad_source";
  static constexpr const char* ParameterAdFormat = "ad_format";
  static constexpr const char* ParameterAdUnitName = "ad_unit_name";
  static constexpr const char* ParameterValue = "value";
  static constexpr const char* ParameterCurrency = "currency";

  static Analytics& Get();

  void LogEvent(const std::string& name);
  void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);

  // Every event written since the last call: {"name","params","time"} each, oldest first.
  nlohmann::ordered_json TakeEvents();
  // StateHome()/analytics.jsonl, read at each write so a profile set later counts. At kFileCap bytes
  // it becomes analytics.jsonl.1 and a fresh file begins: one old file is kept.
  static std::filesystem::path File();
  static constexpr std::size_t kFileCap = 1 << 20;
  // Adds {"cmd":"events"} to the driver (idempotent).
  static void RegisterDriverCommand();

  void ResetForTests();

 private:
  void Write(const nlohmann::ordered_json& line);
  nlohmann::ordered_json taken_ = nlohmann::ordered_json::array();
  bool warned_ = false;
};

}  // namespace sdk
