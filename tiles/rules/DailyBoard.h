#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tiles/rules/TileRules.h"

// The daily board: one triple-tile board per calendar date, drawn from the date alone, so every player
// on every machine gets the same board that day, and proved solvable before anyone sees it.
//
//   auto date = game::ParseCivilDate("2027-01-03");
//   std::optional<game::DailyBoard> board = game::MakeDailyBoard(*date);   // about 10-60 ms
//
// Making one: the date's seed (DailySeed) starts a game::TileRandom; the weekday picks the plan (the
// layers' pictures and the deal's settings, Monday gentle to Sunday hard); candidates are dealt one
// after the other from that one stream. Each candidate goes to the solver with kSolveStates states; one
// it cannot clear within them is passed over for the next. Of the first kProvedCandidates it clears,
// the one whose dead-end share comes closest to the weekday's target is the board. The dead-end share
// is how many of kPlayouts play-outs of a player who never looks ahead (TileDeal.h's greedy player,
// on a stream seeded from the date too) fill the row: the measured difficulty. None comes back only
// when kMaxTries deals give no proved candidate, which no date of the next years does (the level
// tool's --daily check proves every date it is given).
//
// The board has ordinary types only: the daily credits nothing to the wallet. Everything is integer
// or IEEE arithmetic on our own draws, so the result, and BoardHash of it, is the same everywhere.
namespace game {

struct CivilDate {
  int year = 1970, month = 1, day = 1;
  bool operator==(const CivilDate&) const = default;
  auto operator<=>(const CivilDate&) const = default;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Hinnant's civil-days algorithms).
std::int64_t DaysFromCivil(CivilDate d);
CivilDate CivilFromDays(std::int64_t days);
// 1 = Monday .. 7 = Sunday.
int IsoWeekday(CivilDate d);
// "yyyy-MM-dd" with a real month and day (years 1..9999); none otherwise.
std::optional<CivilDate> ParseCivilDate(std::string_view text);
std::string CivilDateText(CivilDate d);

std::uint64_t DailySeed(CivilDate d);

struct DailyBoard {
  CivilDate date;
  std::uint64_t seed = 0;
  int weekday = 1;          // 1 = Monday .. 7 = Sunday
  int candidate = 0;        // which deal of the date's stream it is, from 0
  double difficulty = 0.0;  // the dead-end share, 0..1
  std::uint64_t solverStates = 0;
  std::vector<TileRecord> records;  // CheckerboardOfPieces
  std::vector<int> taps;            // the solver's clearing taps, in the board's tile indices
  std::uint64_t hash = 0;           // BoardHash(records)
};

inline constexpr std::uint64_t kSolveStates = 200'000;
inline constexpr int kProvedCandidates = 4;
inline constexpr int kMaxTries = 200;
inline constexpr int kPlayouts = 96;

// The dead-end share each weekday aims at (1 = Monday).
double DailyTarget(int weekday);

std::optional<DailyBoard> MakeDailyBoard(CivilDate date);

// FNV-1a over every record's type, layer and rect, in file order.
std::uint64_t BoardHash(const std::vector<TileRecord>& records);
std::string HashText(std::uint64_t hash);  // 16 hex digits

}  // namespace game
