#pragma once
#include <string>

// The rules that decide whether an event may be sent now. The rule tables come later; until then
// every name may be reported, and each question is written to the log.
class ReportConditions {
 public:
  // Between a composite event's base name and its level number: "ClassicTripleTileCompleteAll_3".
  static constexpr const char* eventLevelSeparator = "_";

  bool CanReport(const std::string& name);
};
