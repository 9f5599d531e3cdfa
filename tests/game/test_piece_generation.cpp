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

// --- Single draws, scripted ---

// Answers the first draws from a script, the rest from the top of each draw's range down, one step
// lower each time (so the first answer is never a face-down group's index, which comes first, and a
// redraw ends), and writes every draw down as [a, b).
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> script = {}) : script_(std::move(script)) {}
  std::vector<std::pair<int, int>> asked;
  PieceGeneration::RandomFn Fn() {
    return [this](int a, int b) {
      asked.push_back({a, b});
      const std::size_t i = asked.size() - 1;
      if (i < script_.size()) return script_[i];
      return b <= a ? a : b - 1 - (fallbacks_++ % (b - a));
    };
  }

 private:
  std::vector<int> script_;
  int fallbacks_ = 0;
};

using Draws = std::vector<std::pair<int, int>>;

// Each die face of the value rule and the range it draws from (b itself never drawn).
struct ValueCase {
  const char* name;
  DealTargets targets;
  std::vector<int> script;
  Draws asked;
  int value;
};

TEST(PieceGeneration, EachFaceOfTheValueDieDrawsFromItsRange) {
  // 5 to 10 at 7: past start + 2, so the die of two is thrown again as a die of five.
  const DealTargets mid = Level(5, 7), late = Level(5, 9);
  const ValueCase cases[] = {
      {"d 0: the range below the target", mid, {0, 0, 1}, {{0, 2}, {0, 5}, {1, 6}}, 1},
      {"d 1: the range near the target", mid, {0, 1, 3}, {{0, 2}, {0, 5}, {3, 7}}, 3},
      {"d 2: the start's low values", mid, {0, 2, 1}, {{0, 2}, {0, 5}, {1, 5}}, 1},
      {"d 3: around the start", mid, {0, 3, 2}, {{0, 2}, {0, 5}, {2, 5}}, 2},
      {"d 4: one below the target, no draw", mid, {0, 4}, {{0, 2}, {0, 5}}, 6},
      {"at the start only the die of two", Level(5, 5), {1, 1}, {{0, 2}, {1, 4}}, 1},
      {"late, d 0", late, {0, 1}, {{0, 6}, {1, 8}}, 1},
      {"late, d 1", late, {1, 4}, {{0, 6}, {4, 8}}, 4},
      {"late, d 5", late, {5, 1}, {{0, 6}, {1, 8}}, 1},
  };
  for (const ValueCase& c : cases) {
    ScriptedDraws draws(c.script);
    PieceGeneration gen(c.targets, draws.Fn());
    EXPECT_EQ(gen.DrawValue(), c.value) << c.name;
    EXPECT_EQ(draws.asked, c.asked) << c.name;
  }
}

// A value already given in the container's deal is drawn again below the target: below the start's
// value at the start, two below the target later.
struct RedrawCase {
  const char* name;
  DealTargets targets;
  std::vector<int> script;  // both groups' value draws, then the redraw
  std::pair<int, int> redraw;
  std::vector<int> values;
};

TEST(PieceGeneration, ARepeatedValueIsDrawnAgainBelowItsBound) {
  const RedrawCase cases[] = {
      {"at the start", Level(5, 5), {0, 2, 0, 2, 3}, {1, 4}, {2, 3}},
      {"past the start", Level(5, 7), {0, 4, 0, 4, 4}, {1, 5}, {6, 4}},
  };
  for (const RedrawCase& c : cases) {
    ScriptedDraws draws(c.script);
    PieceGeneration gen(c.targets, draws.Fn());
    DealPlan plan;
    plan.freeSlots = 10;
    plan.groups.resize(2);
    gen.MakingPiecesForGroup(plan, 2, -1);
    EXPECT_EQ((std::vector<int>{plan.groups[0].value, plan.groups[1].value}), c.values) << c.name;
    ASSERT_EQ(draws.asked.size(), c.script.size()) << c.name;
    EXPECT_EQ(draws.asked.back(), c.redraw) << c.name;
  }
}

// A face-down bottom group takes the first three pieces; the count goes on at the fourth, so the
// deal holds the count it was given.
TEST(PieceGeneration, AFaceDownBottomGroupTakesThreeAndTheRestGoFaceUp) {
  for (int count : {3, 4, 5, 6}) {
    ScriptedDraws draws;
    PieceGeneration gen(Level(10, 13), draws.Fn());
    DealPlan plan;
    plan.freeSlots = 10;
    plan.groups.resize(2);
    plan.groups[0].hidden = true;
    gen.MakingPiecesForGroup(plan, count, -1);
    EXPECT_EQ(plan.groups[0].pieceCount, 3) << count;
    EXPECT_EQ(plan.groups[1].pieceCount, count - 3) << count;
  }
}

TEST(PieceGeneration, TheDefaultCountIsSixForAFaceDownBottomElseFiveOnceInFive) {
  struct Case {
    bool hidden;
    int draw;
    int count;
  };
  for (const Case& c : {Case{true, 1, 6}, Case{false, 1, 5}, Case{false, 0, 6}, Case{false, 4, 6}}) {
    ScriptedDraws draws({c.draw});
    PieceGeneration gen(Level(17, 17), draws.Fn());
    DealPlan plan;
    plan.groups.resize(2);
    plan.groups[0].hidden = c.hidden;
    EXPECT_EQ(gen.DefaultGeneratePiecesCount(plan), c.count) << c.hidden << " draw " << c.draw;
  }
}

// How many groups one container is planned, and whether the bottom one is face down, by its fill,
// the stage and the first draws of the plan.
struct PlanCase {
  const char* name;
  DealTargets targets;
  int pieces;
  std::vector<int> script;
  std::size_t groups;
  bool firstHidden;
};

TEST(PieceGeneration, ThePlanGivesTheGroupsOfTheFillAndTheStage) {
  const PlanCase cases[] = {
      // Three pieces or fewer, past the easy bound of 10: below start + 3 a die of two decides.
      {"3 or fewer, one above the start", {10, 15, 11, 10, 2}, 2, {2, 1}, 2, false},
      {"3 or fewer, two above the start", {10, 15, 12, 10, 2}, 2, {2, 1}, 2, true},
      {"3 or fewer, near the end", {10, 15, 13, 10, 2}, 2, {0}, 3, true},
      // Four or five pieces: inside the second easy mode one group unless a die of twenty shows 0.
      {"4 or 5, second easy mode, the die shows 0", Level(10, 13), 4, {0}, 2, true},
      {"4 or 5, second easy mode, any other face", Level(10, 13), 5, {7}, 1, false},
      {"4 or 5, the first easy mode", Level(5, 6), 4, {0}, 1, false},
      {"4 or 5, past the easy bound", {10, 15, 13, 10, 2}, 4, {}, 2, true},
      {"4 or 5, early past the easy bound, die of ten 0", {10, 15, 11, 10, 2}, 5, {0}, 2, false},
      {"4 or 5, early past the easy bound, die of ten 3", {10, 15, 11, 10, 2}, 5, {3}, 1, false},
  };
  for (const PlanCase& c : cases) {
    ScriptedDraws draws(c.script);
    PieceGeneration gen(c.targets, draws.Fn());
    const auto plans = gen.Deal({{0, c.pieces, 2}});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].groups.size(), c.groups) << c.name;
    EXPECT_EQ(plans[0].groups[0].hidden, c.firstHidden) << c.name;
  }
}

// The easy match fills a single group with the bottom value only while that value lies below both
// the target less one and the end less two; otherwise the value is drawn.
TEST(PieceGeneration, TheEasyMatchStopsTwoBelowTheEnd) {
  struct Case {
    int bottom;
    bool matched;
  };
  for (const Case& c : {Case{12, true}, Case{13, false}, Case{14, false}}) {
    // Level 10 to 15 at 15: the second easy mode only; every draw its lowest value.
    PieceGeneration gen(Level(10, 15), [](int a, int) { return a; });
    const auto plans = gen.Deal({{0, 9, c.bottom}});
    ASSERT_EQ(plans[0].groups.size(), 1u);
    EXPECT_EQ(plans[0].groups[0].pieceCount, 1);
    EXPECT_EQ(plans[0].groups[0].value == c.bottom, c.matched) << c.bottom;
  }
}
