// The stored event-rule tables: read at launch, counted into while the game runs, read again.
// Any stored text must load, answer every rule, and store counts that read back as they were.
#include <vector>

#include "FuzzSupport.h"
#include "app/ReportConditions.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"

namespace {

const char* const kTables[] = {
    ReportConditions::kFaceBookTermTime,
    ReportConditions::kReportCountConditions,
    ReportConditions::kReportPriceConditions,
    ReportConditions::kReportCountAdConditions,
    ReportConditions::kReportRetainedConditions,
    ReportConditions::kRecordReportEventCount,
    ReportConditions::kRecordAdShowCount,
    ReportConditions::kRecordAdShowEcpm,
    ReportConditions::kRecordReportPriceConditions,
};

void Init() {}

// The input is the tables in the order above, each ended by a zero byte; missing ones stay unset.
void Run(std::string_view text) {
  auto& store = eng::SettingsStore::Get();
  store.DeleteAll();
  for (const char* key : kTables) {
    if (text.empty()) break;
    auto end = text.find('\0');
    store.SetString(key, std::string(text.substr(0, end)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  eng::DateTime::SetOverride(1'700'000'000);
  ReportConditions rules;
  std::vector<std::string> names;
  for (auto* table : {&rules.reportCountConditions, &rules.recordReportEventCount})
    for (auto& [name, n] : *table) names.push_back(name);
  for (auto& [name, v] : rules.faceBookTermTime) names.push_back(name);
  for (auto& [name, v] : rules.reportPriceConditions) names.push_back(name);
  for (auto& [name, v] : rules.reportRetainedConditions) names.push_back(name);
  for (const auto& name : names) {
    rules.CanReport(name);
    rules.AddReportCount(name, 1);
    rules.AddPrice(name, 0.5f);
  }
  for (AdType t : {AdType::Banner, AdType::Interstitial, AdType::Rewarded, AdType::Null})
    rules.AddAdShowCount(t, 1);
  rules.AddAdEcpm(1.25f);
  for (const auto& name : names) rules.CanReport(name);

  ReportConditions again;
  if (again.recordReportEventCount != rules.recordReportEventCount ||
      again.recordAdShowCount != rules.recordAdShowCount ||
      again.recordAdShowEcpm.size() != rules.recordAdShowEcpm.size())
    abort();
  eng::DateTime::ClearOverride();
}

}  // namespace

TM_FUZZ_HARNESS(Init, Run)
