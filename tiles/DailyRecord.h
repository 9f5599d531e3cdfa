#pragma once
// The player's daily results: one per date, the first finished attempt of that date, kept in the
// settings store under kResultsKey like every other record (so it survives a kill at the end of the
// frame it was written in).
//
//   daily::DailyRecord::Finish(date, {.won = true, .seconds = 151, .taps = 114});  // true: it counted
//   int streak = daily::DailyRecord::Streak(today);
//
// The clock rule, the rank list's: the rank list starts a new day only on a date later than the last
// one it stored, and the daily counts a result only for a date later than the latest date it holds a
// result for. So a clock moved backwards never gives a second result for a date already played, nor
// a first one for a day missed (the board is played, its result shown, nothing kept); a streak cannot
// be built by moving the clock forward and back, since every date it skips is left behind for good. A
// date far in the future is a date like any other: played, it counts, and the days up to it are then
// played without counting.
//
// The streak is the run of won dates, one after the other, that ends on the latest date with a result,
// while that date is today or yesterday (or later than today, the clock moved back); a lost or missed
// date ends it. The calendar shows the 35 dates that end today, oldest first.
//
// The stored text is a JSON object {"yyyy-MM-dd": {"won", "seconds", "taps"}}; an entry that does
// not parse (a bad date, a missing or wrong field, a negative figure) is logged and left out. At most
// kKeptDates dates are kept, the latest ones. Main thread only; nothing throws.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tiles/rules/DailyBoard.h"

namespace daily {

struct DailyResult {
  bool won = false;
  int seconds = 0;
  int taps = 0;
  bool operator==(const DailyResult&) const = default;
};

using Results = std::map<game::CivilDate, DailyResult>;

enum class DayMark { Won, Lost, Missed, Open };  // Open: today, not played yet

struct CalendarDay {
  game::CivilDate date;
  DayMark mark = DayMark::Missed;
};

// The rules on a set of results, without the store.
bool Counts(const Results& results, game::CivilDate date);
int StreakOf(const Results& results, game::CivilDate today);
std::vector<CalendarDay> CalendarOf(const Results& results, game::CivilDate today);

class DailyRecord {
 public:
  static constexpr const char* kResultsKey = "DailyResults";
  static constexpr int kCalendarDays = 35;
  static constexpr int kKeptDates = 1000;

  static Results Load();
  // The date's result when this finished attempt is the one that counts (stored); false otherwise.
  static bool Finish(game::CivilDate date, const DailyResult& result);
  static std::optional<DailyResult> ResultOf(game::CivilDate date);
  static int Streak(game::CivilDate today);
  static std::vector<CalendarDay> Calendar(game::CivilDate today);
};

// The local date of the game's date-time source.
game::CivilDate Today();

}  // namespace daily
