#pragma once
// The rules that decide whether an analytics event may be sent now, all measured from the first
// launch (T, whole UTC seconds of the date-time source):
//
//   auto rules = std::make_shared<ReportConditions>();   // loads or creates every table
//   if (rules->CanReport("mins_1_d0")) ...                // false from T + 86400 s on
//
// Each table is one stored setting (key = the field name below, value = JSON), created with its
// first-launch content when the key is absent or empty and only read afterwards, except
// recordReportEventCount, which AddReportCount moves. "Now" is the game's date-time source, so the
// driver's "set time" moves a run across days. A stored table that does not parse is logged and read
// as empty; it is not rewritten (only an unreadable recordAdShowEcpm becomes a new empty list).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class AdType { Banner, Interstitial, Rewarded, Null };

class ReportConditions {
 public:
  // Between a composite event's base name and its level number: "ClassicTripleTileCompleteAll_3".
  static constexpr const char* eventLevelSeparator = "_";

  // Stored keys.
  static constexpr const char* kFaceBookTermTime = "FaceBookTermTime";
  static constexpr const char* kReportCountConditions = "reportCountConditions";
  static constexpr const char* kReportPriceConditions = "reportPriceConditions";
  static constexpr const char* kReportCountAdConditions = "reportCountAdConditions";
  static constexpr const char* kReportRetainedConditions = "reportRetainedConditions";
  static constexpr const char* kRecordReportEventCount = "recordReportEventCount";
  static constexpr const char* kRecordAdShowCount = "recordAdShowCount";
  static constexpr const char* kRecordAdShowEcpm = "recordAdShowEcpm";
  static constexpr const char* kRecordReportPriceConditions = "recordReportPriceConditions";

  // Last moment (exclusive) an event may be sent.
  std::map<std::string, std::int64_t> faceBookTermTime;
  std::map<std::string, int> reportCountConditions;
  std::map<std::string, float> reportPriceConditions;
  std::map<std::string, int> reportCountAdConditions;
  // [from, to], both inclusive.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> reportRetainedConditions;
  std::map<std::string, int> recordReportEventCount;
  std::map<AdType, int> recordAdShowCount;
  std::vector<float> recordAdShowEcpm;
  std::map<std::string, float> recordReportPriceConditions;

  ReportConditions();

  bool CanReport(const std::string& name) const;
  void AddReportCount(const std::string& name, int n);
  void AddAdShowCount(AdType adType, int n);
  void AddPrice(const std::string& name, float value);
  void AddAdEcpm(float value);

  // Whole UTC seconds of the game's date-time source.
  static std::int64_t ConvertDateTimeStamp();
  static const char* AdTypeName(AdType t);
};
