// The daily board's making: the same board for a date on every machine, proved solvable, harder as
// the week goes on; and the date arithmetic it stands on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tiles/rules/DailyBoard.h"
#include "tiles/rules/TileRandom.h"
#include "tiles/rules/TileSolver.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json Fixture(const char* name) {
  std::ifstream in(fs::path(TM_TEST_FIXTURES) / "tiles" / name);
  std::stringstream s;
  s << in.rdbuf();
  return nlohmann::json::parse(s.str());
}

// The algorithm's published construction, computed apart from this code: splitmix64 spreads seed 42
// over the state, then xoshiro256** draws.
TEST(TileRandom, DrawsTheSequenceOfItsAlgorithm) {
  game::TileRandom r(42);
  for (std::uint64_t expected :
       {0x15780b2e0c2ec716ULL, 0x6104d9866d113a7eULL, 0xae17533239e499a1ULL, 0xecb8ad4703b360a1ULL})
    EXPECT_EQ(r.Next(), expected);
}

TEST(TileRandom, BelowStaysInRangeAndReachesEveryValue) {
  game::TileRandom r(7);
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    const std::size_t v = r.Below(7);
    ASSERT_LT(v, 7u);
    ++seen[v];
  }
  for (int count : seen) EXPECT_GT(count, 850) << "each of the seven about a thousand times";
  EXPECT_EQ(r.Below(0), 0u);
  EXPECT_EQ(r.Below(1), 0u);
}

TEST(CivilDate, CountsDaysAndWeekdaysAcrossLeapYearsAndCenturies) {
  struct Case {
    game::CivilDate date;
    std::int64_t days;
    int weekday;
  };
  const Case cases[] = {{{1970, 1, 1}, 0, 4},     {{2000, 2, 29}, 11016, 2}, {{2000, 3, 1}, 11017, 3},
                        {{2027, 1, 3}, 20821, 7}, {{2027, 1, 4}, 20822, 1},  {{2100, 3, 1}, 47541, 1},
                        {{1969, 12, 31}, -1, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(game::DaysFromCivil(c.date), c.days) << game::CivilDateText(c.date);
    EXPECT_EQ(game::CivilFromDays(c.days), c.date) << c.days;
    EXPECT_EQ(game::IsoWeekday(c.date), c.weekday) << game::CivilDateText(c.date);
  }
}

TEST(CivilDate, ParsesOnlyRealDatesWrittenInFull) {
  EXPECT_EQ(game::ParseCivilDate("2028-02-29"), (game::CivilDate{2028, 2, 29}));
  for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-04-31", "2027-1-03", "27-01-03",
                          "2027/01/03", "2027-01-03 ", "0000-01-01", "abcd-ef-gh", ""})
    EXPECT_FALSE(game::ParseCivilDate(bad)) << bad;
}

// The hashes were written by another process; a board that differs here differs between players.
TEST(DailyBoard, EachDateMakesTheBoardOfTheFixture) {
  const nlohmann::json boards = Fixture("daily_hashes.json")["boards"];
  ASSERT_EQ(boards.size(), 3u);
  for (const auto& b : boards) {
    const auto date = game::ParseCivilDate(b["date"].get<std::string>());
    ASSERT_TRUE(date);
    const auto board = game::MakeDailyBoard(*date);
    ASSERT_TRUE(board) << b["date"];
    EXPECT_EQ(game::HashText(board->hash), b["hash"].get<std::string>()) << b["date"];
    EXPECT_EQ(board->hash, game::BoardHash(board->records));
    EXPECT_EQ(board->candidate, b["candidate"].get<int>()) << b["date"];
    EXPECT_EQ(board->records.size(), b["tiles"].get<std::size_t>()) << b["date"];
    EXPECT_EQ(board->seed, game::DailySeed(*date));
  }
}

// The solver's taps, played under the board's rules, clear it; and no special tile pays the wallet.
TEST(DailyBoard, TheSolversTapsClearTheBoardOfEveryWeekday) {
  for (int d = 0; d < 7; ++d) {
    const game::CivilDate date = game::CivilFromDays(game::DaysFromCivil({2027, 3, 1}) + d);
    const auto board = game::MakeDailyBoard(date);
    ASSERT_TRUE(board) << game::CivilDateText(date);
    const game::TileLayout layout = game::BuildLayout(board->records);
    game::TileBoardState state(layout);
    for (int t : board->taps)
      ASSERT_TRUE(state.Tap(t).accepted) << game::CivilDateText(date) << " tile " << t;
    EXPECT_TRUE(state.Won()) << game::CivilDateText(date);
    for (const auto& r : board->records) EXPECT_FALSE(game::TileRules::IsSpecialType(r.type));
  }
}

TEST(DailyBoard, NeighbouringDatesGetDifferentBoards) {
  const auto a = game::MakeDailyBoard({2027, 5, 10}), b = game::MakeDailyBoard({2027, 5, 17});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(game::IsoWeekday(a->date), game::IsoWeekday(b->date));
  EXPECT_NE(a->hash, b->hash) << "two Mondays, two boards";
  EXPECT_NE(a->seed, b->seed);
}

// Over four weeks the measured dead-end share climbs from Monday to Sunday, on average and for each
// week's Monday against its Sunday.
TEST(DailyBoard, DifficultyRisesFromMondayToSunday) {
  const std::int64_t monday = game::DaysFromCivil({2027, 6, 7});
  ASSERT_EQ(game::IsoWeekday(game::CivilFromDays(monday)), 1);
  double mean[7] = {};
  for (int week = 0; week < 4; ++week) {
    double share[7] = {};
    for (int d = 0; d < 7; ++d) {
      const auto board = game::MakeDailyBoard(game::CivilFromDays(monday + week * 7 + d));
      ASSERT_TRUE(board);
      EXPECT_EQ(board->weekday, d + 1);
      share[d] = board->difficulty;
      mean[d] += board->difficulty / 4;
    }
    EXPECT_LT(share[0], share[6]) << "week " << week;
  }
  for (int d = 1; d < 7; ++d) EXPECT_LT(mean[d - 1], mean[d]) << "weekday " << d << " against " << d + 1;
  for (int d = 0; d < 7; ++d) EXPECT_NEAR(mean[d], game::DailyTarget(d + 1), 0.1) << "weekday " << d + 1;
}

}  // namespace
