// The deal of the merge mode's send button, over many seeds.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "merge/flow/PieceGeneration.h"

namespace {

// A seeded uniform source per run, so each case covers many deals.
PieceGeneration::RandomFn Seeded(std::uint64_t seed) {
  auto gen = std::make_shared<std::mt19937_64>(seed);
  return [gen](int a, int b) { return b <= a ? a : std::uniform_int_distribution<int>(a, b - 1)(*gen); };
}

DealTargets Level(int start, int current, int levelMaxEasy = 17) {
  return {start, start + 5, current, levelMaxEasy, 2};
}

TEST(PieceGeneration, TheEasyModesAndTheValueRanges) {
  PieceGeneration first(Level(5, 5));
  EXPECT_TRUE(first.OpenEasyMode());
  EXPECT_TRUE(first.OpenEasyModeTwo());
  EXPECT_EQ(first.GetCompositingTargetRange(false), (std::pair<int, int>{1, 4}));
  EXPECT_EQ(first.GetCompositingTargetRange(true), (std::pair<int, int>{1, 4}));
  PieceGeneration later(Level(5, 9));
  EXPECT_FALSE(later.OpenEasyMode());
  EXPECT_EQ(later.GetCompositingTargetRange(true), (std::pair<int, int>{5, 9}));
  EXPECT_FALSE(PieceGeneration(Level(20, 20)).OpenEasyModeTwo());
  EXPECT_FALSE(PieceGeneration(Level(10, 10)).OpenEasyMode());
}

TEST(PieceGeneration, TheFirstLevelsStartGivesOneGroupEachAndFillsToTheBottomValue) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    PieceGeneration gen(Level(5, 5), Seeded(seed));
    // Bottom value 3 with 7 free slots; an empty container; a nearly full one with bottom value 2.
    auto plans = gen.Deal({{0, 3, 3}, {1, 0, -1}, {2, 9, 2}});
    ASSERT_EQ(plans.size(), 3u);
    for (auto& p : plans) ASSERT_EQ(p.groups.size(), 1u) << "seed " << seed;
    EXPECT_EQ(plans[0].groups[0].pieceCount, 7);
    EXPECT_EQ(plans[0].groups[0].value, 3);
    EXPECT_GE(plans[1].groups[0].pieceCount, 2);
    EXPECT_LE(plans[1].groups[0].pieceCount, 5);
    EXPECT_GE(plans[1].groups[0].value, 1);
    EXPECT_LE(plans[1].groups[0].value, 3);
    EXPECT_EQ(plans[2].groups[0].pieceCount, 1);
    EXPECT_EQ(plans[2].groups[0].value, 2);
  }
}

TEST(PieceGeneration, LaterTargetsBringFaceDownGroupsOfThreeAndDistinctValues) {
  int faceDown = 0;
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    PieceGeneration gen(Level(20, 23), Seeded(seed));
    auto plans = gen.Deal({{0, 2, 18}, {3, 0, -1}, {5, 5, 19}});
    for (auto& p : plans) {
      std::set<int> values;
      for (std::size_t i = 0; i < p.groups.size(); ++i) {
        const DealGroup& g = p.groups[i];
        EXPECT_TRUE(values.insert(g.value).second) << "a repeated value in one container, seed " << seed;
        EXPECT_GE(g.value, 16);
        EXPECT_LE(g.value, 22);
        if (g.hidden) {
          EXPECT_EQ(i, 0u) << "only the bottom group is face down";
          EXPECT_EQ(g.pieceCount, 3);
          ++faceDown;
        }
      }
      EXPECT_LE(p.PieceCount(), p.freeSlots);
      EXPECT_GE(p.PieceCount(), 1);
    }
  }
  EXPECT_GT(faceDown, 50);
}

TEST(PieceGeneration, TheFinalStageDrawsEveryValueAndNearlyFullContainersGetOnePiece) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    PieceGeneration gen(Level(17, 17), Seeded(seed));
    auto plans = gen.Deal({{0, 9, 12}, {1, 10, 12}, {2, 3, 14}});
    for (int i : {0, 1}) {
      EXPECT_EQ(plans[i].PieceCount(), 1);
      // Drawn from [13, 16): the bottom value 12 could only come from a matching fill.
      EXPECT_GE(plans[i].groups[0].value, 13) << seed;
      EXPECT_LE(plans[i].groups[0].value, 15) << seed;
    }
  }
}

TEST(PieceGeneration, TheNormalStageFillsANearlyFullContainerWithItsBottomValueAboutHalfTheTime) {
  int matched = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    PieceGeneration gen(Level(10, 12), Seeded(seed));
    auto plans = gen.Deal({{0, 9, 8}, {1, 8, 20}});
    ASSERT_EQ(plans[0].groups.size(), 1u);
    EXPECT_EQ(plans[0].PieceCount(), 1);
    matched += plans[0].groups[0].value == 8;
    // A bottom value at or above the current target never matches.
    EXPECT_NE(plans[1].groups.back().value, 20);
  }
  EXPECT_GT(matched, 70);
  EXPECT_LT(matched, 160);
}

TEST(PieceGeneration, TheSameSeedDealsTheSame) {
  auto deal = [](std::uint64_t seed) {
    PieceGeneration gen(Level(10, 13), Seeded(seed));
    std::vector<int> out;
    for (auto& p : gen.Deal({{0, 0, -1}, {1, 4, 7}, {2, 7, 9}}))
      for (auto& g : p.groups) out.insert(out.end(), {g.hidden, g.pieceCount, g.value});
    return out;
  };
  EXPECT_EQ(deal(42), deal(42));
  EXPECT_NE(deal(42), deal(43));
}

}  // namespace
