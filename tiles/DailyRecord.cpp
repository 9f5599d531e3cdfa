/*
 * Keeps the daily results as one JSON text in the settings store and derives the streak and
 * calendar from them. Each public call loads and checks the whole set afresh, with no copy held
 * between calls. Finish loads, asks Counts, adds the result, trims and stores. The rules rely on
 * Results being a map sorted by date, so its last entry is the latest date and its first the
 * oldest.
 */
#include "tiles/DailyRecord.h"

#include <nlohmann/json.hpp>

#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace daily {

namespace {

// Takes a result whole or not at all: one missing or mistyped field rejects the entry.
std::optional<DailyResult> ReadResult(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto* won = eng::FindCI(j, "won");
  const auto* seconds = eng::FindCI(j, "seconds");
  const auto* taps = eng::FindCI(j, "taps");
  if (!won || !won->is_boolean() || !seconds || !seconds->is_number_integer() || !taps ||
      !taps->is_number_integer())
    return std::nullopt;
  const auto s = seconds->get<long long>(), t = taps->get<long long>();
  // Checked as long long before the casts below; the upper limit fits an int.
  if (s < 0 || t < 0 || s > 1'000'000'000 || t > 1'000'000'000) return std::nullopt;
  return DailyResult{won->get<bool>(), static_cast<int>(s), static_cast<int>(t)};
}

void Store(const Results& results) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [date, r] : results)
    j[game::CivilDateText(date)] = {{"won", r.won}, {"seconds", r.seconds}, {"taps", r.taps}};
  eng::SettingsStore::Get().SetString(DailyRecord::kResultsKey, j.dump());
}

}  // namespace

// The comparison is strict, so a second result for the latest date is refused as well.
bool Counts(const Results& results, game::CivilDate date) {
  return results.empty() || results.rbegin()->first < date;
}

int StreakOf(const Results& results, game::CivilDate today) {
  if (results.empty()) return 0;
  const game::CivilDate latest = results.rbegin()->first;
  // With the latest result on the 3rd, the 4th gives 1 and the streak stands; the 5th gives 2 and
  // it is 0. A clock moved back gives a negative difference, which passes.
  if (game::DaysFromCivil(today) - game::DaysFromCivil(latest) > 1) return 0;
  int streak = 0;
  std::int64_t expect = game::DaysFromCivil(latest);
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    // Going back from the latest date, expect drops by one per win, so a skipped date fails the
    // comparison just as a loss stops the run.
    if (!it->second.won || game::DaysFromCivil(it->first) != expect) break;
    ++streak;
    --expect;
  }
  return streak;
}

std::vector<CalendarDay> CalendarOf(const Results& results, game::CivilDate today) {
  std::vector<CalendarDay> days;
  const std::int64_t last = game::DaysFromCivil(today);
  // Both ends are included, hence the + 1: 35 days run from today - 34 to today.
  for (std::int64_t d = last - DailyRecord::kCalendarDays + 1; d <= last; ++d) {
    CalendarDay day{game::CivilFromDays(d), d == last ? DayMark::Open : DayMark::Missed};
    if (auto it = results.find(day.date); it != results.end())
      day.mark = it->second.won ? DayMark::Won : DayMark::Lost;
    days.push_back(day);
  }
  return days;
}

Results DailyRecord::Load() {
  Results out;
  const std::string text = eng::SettingsStore::Get().GetString(kResultsKey, "");
  if (text.empty()) return out;
  const nlohmann::json j = eng::ParseOrNull(text);
  // Results read as none here are replaced in the store by the next Finish that counts.
  if (!j.is_object()) {
    eng::Log::Errorf("daily: the stored results are not an object; they are read as none");
    return out;
  }
  for (const auto& [key, value] : j.items()) {
    const auto date = game::ParseCivilDate(key);
    const auto result = ReadResult(value);
    if (!date || !result) {
      // A damaged entry costs only its own date; the others still load.
      eng::Log::Errorf("daily: the stored result {0} is damaged; it is left out", key);
      continue;
    }
    out[*date] = *result;
  }
  while (static_cast<int>(out.size()) > kKeptDates) out.erase(out.begin());
  return out;
}

bool DailyRecord::Finish(game::CivilDate date, const DailyResult& result) {
  Results results = Load();
  // Must come before the insertion. Past this point the date is later than every stored one, so
  // trimming from the front drops the oldest dates and never the new result.
  if (!Counts(results, date)) return false;
  results[date] = result;
  while (static_cast<int>(results.size()) > kKeptDates) results.erase(results.begin());
  Store(results);
  eng::Log::Infof("daily: {0} {1} in {2} s, {3} taps", game::CivilDateText(date), result.won ? "won" : "lost",
                  result.seconds, result.taps);
  return true;
}

std::optional<DailyResult> DailyRecord::ResultOf(game::CivilDate date) {
  const Results results = Load();
  auto it = results.find(date);
  if (it == results.end()) return std::nullopt;
  return it->second;
}

int DailyRecord::Streak(game::CivilDate today) { return StreakOf(Load(), today); }

std::vector<CalendarDay> DailyRecord::Calendar(game::CivilDate today) { return CalendarOf(Load(), today); }

game::CivilDate Today() {
  const eng::LocalDateTime t = eng::DateTime::NowLocal();
  return {t.year, t.month, t.day};
}

}  // namespace daily
