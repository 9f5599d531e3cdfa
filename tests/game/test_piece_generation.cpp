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

// The piece counts each fill can get, per stage, over many seeds. The normal stage is level 10 to 15
// at target 12 with the easy bound lowered to 10, so neither easy mode nor a matching fill applies
// (the bottom value is the target's); the final stage starts at 17.
struct CountCase {
  const char* name;
  DealTargets targets;
  int pieces;            // in the container before the deal
  bool alone;            // the only container planned
  std::set<int> counts;  // every count it may receive
};

TEST(PieceGeneration, EachFillGetsTheCountsOfItsStage) {
  const DealTargets normal{10, 15, 12, 10, 2}, final{17, 22, 17, 17, 2};
  const CountCase cases[] = {
      {"normal, 8 pieces", normal, 8, false, {1}},   {"normal, 10 pieces", normal, 10, true, {1}},
      {"normal, 6 alone", normal, 6, true, {1, 2}},  {"normal, 7 with others", normal, 7, false, {1}},
      {"normal, 5", normal, 5, true, {2, 3, 4}},     {"normal, 4", normal, 4, true, {3, 4, 5}},
      {"normal, empty", normal, 0, true, {3, 4, 5}}, {"final, 8", final, 8, true, {1}},
      {"final, 6 alone", final, 6, true, {2, 3}},    {"final, 6 with others", final, 6, false, {3}},
      {"final, 5", final, 5, true, {3, 4}},          {"final, 4", final, 4, true, {4, 5}},
      {"final, 3", final, 3, true, {5, 6}},          {"final, 1", final, 1, true, {5, 6, 8}},
      {"final, empty", final, 0, true, {5, 6, 9}},
  };
  for (const CountCase& k : cases) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
      PieceGeneration gen(k.targets, Seeded(seed));
      std::vector<DealContainer> board{{0, k.pieces, k.pieces ? k.targets.currentTarget : -1}};
      if (!k.alone) board.push_back({1, 9, k.targets.currentTarget});
      seen.insert(gen.Deal(board)[0].PieceCount());
    }
    EXPECT_EQ(seen, k.counts) << k.name;
  }
}

}  // namespace
