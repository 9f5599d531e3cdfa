#pragma once
// The daily figures of the withdrawal pop-up and the revive panel: today's clearances, the average
// challenge and the average withdrawal for the current hour. Each day's three groups (hour -> value,
// rising through the day) are generated at the first call of that day, stored, and stay fixed until
// the date changes; the first call of a later day deletes the earlier days' keys.
//
//   WalletStatistics stats;
//   auto figures = stats.GetTodayClearancesChallengeWithdrawal();  // {"143", "127", "41.87"}
//
// Keys: "DateList" (JSON list of "yyyy-MM-dd"), and per date "_TodayClearances", "_Challenge" (hour
// -> int) and "_Withdrawal" (hour -> float). A stored group that cannot be read is generated anew.
#include <map>
#include <string>
#include <vector>

class WalletStatistics {
 public:
  static constexpr const char* kDateListKey = "DateList";
  static constexpr const char* kClearancesSuffix = "_TodayClearances";
  static constexpr const char* kChallengeSuffix = "_Challenge";
  static constexpr const char* kWithdrawalSuffix = "_Withdrawal";

  std::map<std::string, std::map<int, int>> intHourlyValuesGroups;
  std::map<std::string, std::map<int, float>> floatHourlyValuesGroup;

  // The three figures for the current local hour, as texts (the withdrawal with two decimals).
  std::vector<std::string> GetTodayClearancesChallengeWithdrawal();

  static std::vector<std::string> GetDateList();
  // Deletes every listed day but today with its three keys, and stores the list.
  static void PruneDateList(std::vector<std::string>& dateList, const std::string& today);
  std::map<int, int> GetOrGenerateIntGroup(const std::string& key);
  std::map<int, float> GetOrGenerateFloatGroup(const std::string& key);
  // Hour 0..23 -> a running sum of one draw per hour: 10..30 each, or 3.0..5.5 each.
  static std::map<int, int> GenerateIntGroup();
  static std::map<int, float> GenerateFloatGroup();
};
