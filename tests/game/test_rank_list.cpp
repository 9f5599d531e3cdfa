// The rank window's generated daily list.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "GameTestSupport.h"
#include "test_rank_support.h"
#include "wallet/rank/RankList.h"

namespace {

using ranktest::kDay;
using ranktest::kDec23Noon;

// Drives RankList through the settings store under a set clock. UpdateLoginDay turns the stored
// date and day count into the day to show, LoadOrGenerate returns that day's stored list or makes
// one, and GenerateRankList takes its draws from a function, so a test can force the edge cases.
// The order matters: the game is reset before the clock is set, and the login day is updated
// before its list is loaded.
class RankListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    eng::DateTime::SetOverride(kDec23Noon);
  }
  void TearDown() override { gametest::ResetGame(); }
  ranktest::UtcZone utc;
  // Scores and amounts are multiples of the day, so each bound is the day 1 bound times the day.
  // The top score is 29 * 49 = 1421 and the lowest is 39, the value kept for rank 30.
  static void ExpectFalling(const std::vector<RankEntry>& rows, int day) {
    ASSERT_EQ(rows.size(), 30u);
    std::set<std::string> titles;
    int previous = INT_MAX;
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(rows[i].rankText, std::to_string(i + 1));
      const int score = std::stoi(rows[i].scoreText), amount = std::stoi(rows[i].amountText);
      EXPECT_LT(score, previous) << "rank " << i + 1;
      EXPECT_EQ(score % day, 0);
      EXPECT_GE(score, 39 * day);
      EXPECT_LE(score, 1421 * day);
      EXPECT_GE(amount, 200 * day);
      EXPECT_LE(amount, 299 * day);
      EXPECT_TRUE(titles.insert(rows[i].displayName).second) << rows[i].displayName;
      previous = score;
    }
  }
};

TEST_F(RankListTest, TheFirstOpeningMakesDayOneAndSameDayOpeningsShowTheSameList) {
  EXPECT_EQ(RankList::UpdateLoginDay(), 1);
  std::vector<int> numbers;
  auto rows = RankList::LoadOrGenerate(1, &numbers);
  ExpectFalling(rows, 1);
  EXPECT_EQ(numbers.size(), 30u);
  EXPECT_EQ(numbers[29], std::stoi(rows[0].scoreText)) << "by row index, rank 1 last";
  EXPECT_EQ(eng::SettingsStore::Get().GetString("LastLoginDate"), "2026-12-23");
  EXPECT_FALSE(eng::SettingsStore::Get().GetString("RankList_1").empty());

  eng::DateTime::SetOverride(kDec23Noon + 11 * 3600);  // 23:00 the same day
  EXPECT_EQ(RankList::UpdateLoginDay(), 1);
  EXPECT_EQ(RankList::LoadOrGenerate(1), rows);
}

TEST_F(RankListTest, ThreeDaysLaterIsDayTwoWithDoubledRanges) {
  // This call stores the date that the later one is compared with; without it the second call
  // would be the first login and give day 1.
  RankList::UpdateLoginDay();
  auto first = RankList::LoadOrGenerate(1);
  eng::DateTime::SetOverride(kDec23Noon + 3 * kDay);
  EXPECT_EQ(RankList::UpdateLoginDay(), 2);
  auto second = RankList::LoadOrGenerate(2);
  ExpectFalling(second, 2);
  EXPECT_NE(second, first);
  // Earlier days stay stored.
  EXPECT_EQ(RankList::LoadOrGenerate(1), first);
}

TEST_F(RankListTest, AStoredDateThatDoesNotParseCountsAsAbsent) {
  // The first value names the very day of the clock and still counts as absent, because its form
  // is wrong. Each pass stores a good date again, so the day rises by one per value.
  for (const char* bad : {"12/23/2026 00:00:00", "garbage", "", "2026-13-01"}) {
    eng::SettingsStore::Get().SetString("LastLoginDate", bad);
    const int before = RankList::RankOpenDay();
    EXPECT_EQ(RankList::UpdateLoginDay(), before + 1) << bad;
    EXPECT_EQ(eng::SettingsStore::Get().GetString("LastLoginDate"), "2026-12-23");
  }
}

// Found by fuzzing: a damaged stored day multiplied every score past int's range.
TEST_F(RankListTest, AStoredDayOutsideWhatLoginsReachIsHeldInside) {
  struct Case {
    int stored, read, next;
  };
  for (const Case& c : {Case{INT_MAX, RankList::kMaxDay, RankList::kMaxDay}, Case{-5, 0, 1},
                        Case{RankList::kMaxDay - 1, RankList::kMaxDay - 1, RankList::kMaxDay}}) {
    SCOPED_TRACE(c.stored);
    eng::SettingsStore::Get().SetInt("RankOpenDay", c.stored);
    // Without a stored date the next update counts as a new day. Otherwise the date left by the
    // case before would hold the day still.
    eng::SettingsStore::Get().DeleteKey("LastLoginDate");
    EXPECT_EQ(RankList::RankOpenDay(), c.read);
    EXPECT_EQ(RankList::UpdateLoginDay(), c.next);
    ExpectFalling(RankList::LoadOrGenerate(c.next), c.next);
  }
}

TEST_F(RankListTest, RankThirtyStaysBelowRankTwentyNineWhenThatDrewTheLowestBase) {
  // Every draw gives its lowest value: rank 29 gets 40.
  auto rows = RankList::GenerateRankList(1, nullptr, [](int lo, int) { return lo; });
  // 29 * 40 = 1160 for rank 1, down to 1 * 40 for rank 29.
  EXPECT_EQ(rows[0].scoreText, "1160");
  EXPECT_EQ(rows[28].scoreText, "40");
  EXPECT_EQ(rows[29].scoreText, "39");
  EXPECT_EQ(rows[0].displayName, "Shadow Challenger");
  EXPECT_EQ(rows[1].displayName, "Bold Adventurer") << "a drawn title leaves the list";
}

// Every base draws 49 but rank 29's (the 29th base draw), which draws as the case says; later draws
// give 40. Only a 40 for rank 29 leaves rank 30 nothing to draw, and then it takes 39.
TEST_F(RankListTest, RankThirtyIsSettledOnlyWhenRankTwentyNineDrewForty) {
  struct Case {
    int rank29Draw;
    const char *rank29, *rank30;
  };
  for (const Case& c : {Case{40, "40", "39"}, Case{41, "41", "40"}, Case{45, "45", "40"}}) {
    SCOPED_TRACE(c.rank29Draw);
    int baseDraws = 0;
    auto rows = RankList::GenerateRankList(1, nullptr, [&](int lo, int hi) {
      // Base draws are known by their full range of 40 to 49; titles, amounts and narrower draws
      // take their lowest value.
      if (lo != 40 || hi != 49) return lo;
      ++baseDraws;
      return baseDraws < 29 ? 49 : baseDraws == 29 ? c.rank29Draw : 40;
    });
    // Rank 1 has 29 * 49 and rank 28 has 2 * 49, whatever rank 29 drew.
    EXPECT_EQ(rows[0].scoreText, std::to_string(29 * 49));
    EXPECT_EQ(rows[27].scoreText, "98");
    EXPECT_EQ(rows[28].scoreText, c.rank29);
    EXPECT_EQ(rows[29].scoreText, c.rank30);
  }
}

TEST_F(RankListTest, ADamagedStoredListIsMadeAgain) {
  // The stored text breaks off inside an object, so it cannot be parsed and day 4 needs a new
  // list.
  eng::SettingsStore::Get().SetString("RankList_4", "[{\"rankText\":");
  ExpectFalling(RankList::LoadOrGenerate(4), 4);
}

}  // namespace
