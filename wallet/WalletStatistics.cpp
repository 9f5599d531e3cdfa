/*
 * Produces three figures for the current hour and keeps the hourly groups behind them in the
 * settings store, so that later calls on the same day answer from the same numbers. A call reads
 * the clock, prunes the keys of other listed days, loads or generates each group, and then picks
 * the hour. The integer and float groups share the templates that parse, write and generate. The
 * date list drives the pruning: a day's keys are found through its entry there, so a day has to be
 * listed for its groups to be removed later.
 */
#include "wallet/WalletStatistics.h"

#include <algorithm>

#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "wallet/WalletValues.h"

namespace {

constexpr int kHours = 24;

void StoreDateList(const std::vector<std::string>& list) {
  eng::SettingsStore::Get().SetString(WalletStatistics::kDateListKey, nlohmann::json(list).dump());
}

// hour -> value as a JSON object with the hours as keys; false when the text is no such object.
template <class T>
bool ParseGroup(const std::string& text, std::map<int, T>& out) {
  bool ok = false;
  nlohmann::json j = eng::ParseOrNull(text, &ok);
  if (!ok || !j.is_object()) return false;
  std::map<int, T> group;
  for (auto it = j.begin(); it != j.end(); ++it) {
    int hour = -1;
    try {
      hour = std::stoi(it.key());
    } catch (const std::exception&) {
      return false;
    }
    // A value its type cannot hold is damage like any other.
    T value{};
    // One bad entry, such as the key "24" or a text value, rejects the whole group, so old and new
    // figures are not mixed.
    if (hour < 0 || hour >= kHours || !it->is_number() || !eng::JsonReadValue(*it, value)) return false;
    group[hour] = value;
  }
  // The output is replaced after the last entry has passed, so a failed parse leaves the caller's
  // map as it was.
  out = std::move(group);
  return true;
}

template <class T>
std::string DumpGroup(const std::map<int, T>& group) {
  // The ordered type keeps insertion order, so the hours are written 0, 1, 2 and so on; sorted as
  // text, "10" would come before "2".
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [hour, value] : group) j[std::to_string(hour)] = value;
  return j.dump();
}

template <class T, class Generate>
std::map<int, T> GetOrGenerate(const std::string& key, Generate generate) {
  auto& store = eng::SettingsStore::Get();
  std::map<int, T> group;
  if (store.HasKey(key)) {
    if (ParseGroup(store.GetString(key, ""), group)) return group;
    eng::Log::Errorf("wallet: \"{0}\" holds no hourly figures; new ones replace them", key);
  }
  group = generate();
  store.SetString(key, DumpGroup(group));
  store.Flush();
  return group;
}

template <class T>
T AtHour(const std::map<int, T>& group, int hour) {
  // ParseGroup does not ask for all 24 hours, so a stored group can lack one; that hour then reads
  // as zero.
  auto it = group.find(hour);
  return it == group.end() ? T{} : it->second;
}

}  // namespace

std::vector<std::string> WalletStatistics::GetDateList() {
  const std::string text = eng::SettingsStore::Get().GetString(kDateListKey, "");
  if (text.empty()) return {};
  bool ok = false;
  nlohmann::json j = eng::ParseOrNull(text, &ok);
  std::vector<std::string> list;
  if (ok && j.is_array())
    for (const auto& e : j)
      if (e.is_string()) list.push_back(e.get<std::string>());
  return list;
}

void WalletStatistics::PruneDateList(std::vector<std::string>& dateList, const std::string& today) {
  auto& store = eng::SettingsStore::Get();
  // The keys go before the list is trimmed, because the list is what tells which days have keys to
  // delete.
  for (const std::string& day : dateList)
    if (day != today)
      for (const char* suffix : {kClearancesSuffix, kChallengeSuffix, kWithdrawalSuffix})
        store.DeleteKey(day + suffix);
  std::erase_if(dateList, [&](const std::string& day) { return day != today; });
  StoreDateList(dateList);
}

std::map<int, int> WalletStatistics::GenerateIntGroup() {
  std::map<int, int> group;
  int sum = 0;
  for (int hour = 0; hour < kHours; ++hour) {
    // The upper bound is exclusive, so a draw is at most 30. Draws of 12, 30 and 10 store 12, 42
    // and 52; after 24 draws the sum lies between 240 and 720.
    sum += eng::Random::Shared().Range(10, 31);
    group[hour] = sum;
  }
  return group;
}

std::map<int, float> WalletStatistics::GenerateFloatGroup() {
  std::map<int, float> group;
  float sum = 0.f;
  for (int hour = 0; hour < kHours; ++hour) {
    sum += eng::Random::Shared().Range(3.0f, 5.5f);
    group[hour] = sum;
  }
  return group;
}

std::map<int, int> WalletStatistics::GetOrGenerateIntGroup(const std::string& key) {
  return GetOrGenerate<int>(key, GenerateIntGroup);
}

std::map<int, float> WalletStatistics::GetOrGenerateFloatGroup(const std::string& key) {
  return GetOrGenerate<float>(key, GenerateFloatGroup);
}

std::vector<std::string> WalletStatistics::GetTodayClearancesChallengeWithdrawal() {
  // Date and hour come from one clock reading, so a call around midnight cannot pair one day's
  // groups with the other day's hour.
  const eng::LocalDateTime now = eng::DateTime::NowLocal();
  const std::string today = eng::DateTime::DateString(now);
  std::vector<std::string> dateList = GetDateList();
  PruneDateList(dateList, today);
  // Without clearing, an object that lives past midnight would keep the previous day's groups
  // under their old keys.
  intHourlyValuesGroups.clear();
  floatHourlyValuesGroup.clear();
  const std::string clearances = today + kClearancesSuffix, challenge = today + kChallengeSuffix,
                    withdrawal = today + kWithdrawalSuffix;
  intHourlyValuesGroups[clearances] = GetOrGenerateIntGroup(clearances);
  intHourlyValuesGroups[challenge] = GetOrGenerateIntGroup(challenge);
  floatHourlyValuesGroup[withdrawal] = GetOrGenerateFloatGroup(withdrawal);
  dateList.push_back(today);
  StoreDateList(dateList);
  const int h = now.hour;
  return {std::to_string(AtHour(intHourlyValuesGroups[clearances], h)),
          std::to_string(AtHour(intHourlyValuesGroups[challenge], h)),
          wallet::F2(AtHour(floatHourlyValuesGroup[withdrawal], h))};
}
