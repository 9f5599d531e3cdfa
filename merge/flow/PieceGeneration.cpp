/*
 * Decides how many pieces of which values each container receives, using weighted draws. Deal
 * first plans the groups of all containers, then counts, spreads and values the pieces one
 * container at a time. Below the final stage a container may be filled up with its own bottom
 * value; from that stage on, values are always drawn. Draws share one sequence, so adding,
 * dropping or moving one changes every result after it for the same seed, even where the drawn
 * number goes unused.
 */
#include "merge/flow/PieceGeneration.h"

#include <algorithm>

#include "engine/util/Log.h"
#include "engine/util/Random.h"

int DealPlan::PieceCount() const {
  int n = 0;
  for (const auto& g : groups) n += g.pieceCount;
  return n;
}

PieceGeneration::PieceGeneration(DealTargets targets, RandomFn random)
    : t_(targets), random_(std::move(random)) {
  if (!random_) random_ = [](int a, int b) { return eng::Random::Shared().Range(a, b); };
}

// Holds only in the level that starts at 5, for targets 5 to 8; its last target, 10, is already
// outside.
bool PieceGeneration::OpenEasyMode() const { return t_.startTarget == 5 && t_.currentTarget < 9; }

bool PieceGeneration::OpenEasyModeTwo() const { return t_.currentTarget <= t_.levelMaxEasy; }

// With start 5 and target 7, the wide range gives 1 to 5 and the normal one 3 to 6. At the start
// target the normal upper bound drops by one, so both give 1 to 3.
std::pair<int, int> PieceGeneration::GetCompositingTargetRange(bool normal) const {
  if (!normal) return {t_.startTarget - 4, t_.currentTarget - 1};
  const int e = t_.currentTarget == t_.startTarget ? 1 : 0;
  return {t_.currentTarget - 4, t_.currentTarget - e};
}

// ---- step 1 ----

std::vector<DealGroup> PieceGeneration::PlanGroups(int t) {
  // Here t is the number of pieces already in the container: the fuller it is, the fewer groups
  // are planned, from at most three down to one at 9 or more.
  const int cur = t_.currentTarget, start = t_.startTarget, end = t_.endTarget;
  std::vector<DealGroup> groups;
  if (t <= 3) {
    const int r = Random(0, 3);
    int m = 0;
    if (OpenEasyMode()) {
      m = 0;
    } else if (cur > t_.levelMaxEasy) {
      // Beyond levelMaxEasy, a late target gets more groups: at 18 in a level of 15 to 20, m is 2
      // and three groups are planned. Up to start + 2 it is one or two.
      if (cur > start + 2)
        m = cur < end - 2 ? r : 2;
      else
        m = Random(0, 2);
    } else {
      m = Random(0, 20) == 0 ? 1 : 0;
    }
    eng::Log::Debugf("piecesGroups listGroupTotalCount <= 3 range:{0}", r);
    eng::Log::Debugf("piecesGroups listGroupTotalCount <= 3:{0}", m + 1);
    groups.resize(static_cast<std::size_t>(m) + 1);
    // Only the first of at least two groups is ever face down. MakingPiecesForGroup relies on
    // this, as its search for a face-up group would otherwise not end.
    if (groups.size() >= 2 && cur >= start + 2) groups[0].hidden = true;
  } else if (t <= 5) {
    // Zero means two groups, anything else one. Both easy modes replace this draw: the first
    // always plans one group, the second two in 1 of 20 cases.
    int l = cur <= start + 2 ? Random(0, 10) : 0;
    if (OpenEasyMode())
      l = 1;
    else if (OpenEasyModeTwo())
      l = Random(0, 20) != 0 ? 1 : 0;
    eng::Log::Debugf("piecesGroups listGroupTotalCount <= 5 range:{0}", l);
    groups.resize(l != 0 ? 1 : 2);
    if (groups.size() == 2 && !(cur < start + 2 || (cur <= 8 && start == 5))) groups[0].hidden = true;
    eng::Log::Debugf("piecesGroups listGroupTotalCount <= 5:{0}", groups.size());
  } else if (t <= 8) {
    int n = 2;
    if (OpenEasyMode())
      n = 1;
    else if (OpenEasyModeTwo())
      n = Random(0, 20) != 0 ? 1 : 2;
    eng::Log::Debugf("piecesGroups listGroupTotalCount <= 8:{0}", n);
    groups.resize(static_cast<std::size_t>(n));
  } else {
    groups.resize(1);
  }
  return groups;
}

// ---- step 2 ----

std::pair<int, int> PieceGeneration::CountFinal(const DealPlan& plan, std::size_t planned) {
  // The value part is -1 on every path, so no matching fill is made. Where h is drawn, a 1, one
  // case in five, can take one piece off the count.
  const int f = plan.freeSlots;
  const bool firstHidden = !plan.groups.empty() && plan.groups[0].hidden;
  int count = 1;
  if (f <= 2) {
    count = 1;
  } else if (f <= 4) {
    const int h = Random(0, 5);
    count = planned > 1 ? 3 : (h == 1 ? 2 : 3);
  } else if (f == 5) {
    if (firstHidden) {
      count = 4;
    } else {
      const int h = Random(0, 5);
      count = h == 1 ? 3 : 4;
    }
  } else if (f == 6) {
    const int h = Random(0, 5);
    count = firstHidden ? 5 : (h == 1 ? 4 : 5);
  } else if (f <= 8) {
    count = DefaultGeneratePiecesCount(plan);
  } else {
    // With 9 or 10 free slots, three deals in four leave just one slot open: 9 pieces for an empty
    // container.
    count = Random(0, 4) == 0 ? DefaultGeneratePiecesCount(plan) : f - 1;
  }
  return {count, -1};
}

std::pair<int, int> PieceGeneration::CountNormal(const DealPlan& plan, std::size_t planned) {
  const int f = plan.freeSlots, g0 = plan.bottomValue, cur = t_.currentTarget;
  const bool firstHidden = !plan.groups.empty() && plan.groups[0].hidden;
  // A matching fill needs a single planned group and a bottom value at least two below the target:
  // at target 7, a bottom of 5 qualifies and 6 does not.
  const bool single = plan.groups.size() == 1 && g0 < cur - 1;
  const bool boost = single && OpenEasyMode();
  // The easy draw is made only when every other condition holds.
  auto easy = [&] {
    return single && OpenEasyModeTwo() && g0 < t_.endTarget - 2 && Random(0, t_.easyProbability) == 0;
  };
  if (f <= 2 || (f <= 4 && planned > 1)) {
    if (boost || easy()) return {f, g0};
    return {1, -1};
  }
  if (f <= 4) return {Random(0, 2) == 0 ? 2 : 1, -1};
  if (f == 5) {
    if (boost || easy()) return {5, g0};
    if (firstHidden) return {4, -1};
    const int r = Random(0, 3);
    return {4 - r, -1};
  }
  // Drawn ahead of the easy draw even if a fill makes it unnecessary; moving it down would shift
  // the sequence.
  const int r = Random(0, 3);
  // Ten free slots mean an empty container, whose bottom value is -1. It gets 2 to 5 pieces, and
  // the same -1 makes their value a drawn one.
  if (boost) return {f == 10 ? Random(2, 6) : f, g0};
  if (f != 10 && easy()) return {f, g0};
  if (firstHidden) return {5, -1};
  return {5 - r, -1};
}

int PieceGeneration::DefaultGeneratePiecesCount(const DealPlan& plan) {
  if (!plan.groups.empty() && plan.groups[0].hidden) return 6;
  return Random(0, 5) == 1 ? 5 : 6;
}

// ---- step 4 ----

void PieceGeneration::MakingPiecesForGroup(DealPlan& plan, int pieceCount, int regular) {
  auto& g = plan.groups;
  if (g.empty()) return;
  const int n = static_cast<int>(g.size());
  for (int i = 0; i < pieceCount; ++i) {
    // A face-down first group takes three pieces in one go, and the loop resumes at index 3. Five
    // pieces over two groups become 3 and 2. With three groups, the face-up ones get no guaranteed
    // piece, so four pieces leave one of them empty.
    if (i == 0 && g[0].hidden) {
      g[0].pieceCount += 3;
      i = 2;  // the loop goes on at 3
      continue;
    }
    if (i < n) {
      ++g[static_cast<std::size_t>(i)].pieceCount;
      continue;
    }
    // Only face-up groups take the rest; a plan with a face-down group always has a face-up one.
    int k = Random(0, n);
    while (g[static_cast<std::size_t>(k)].hidden) k = Random(0, n);
    ++g[static_cast<std::size_t>(k)].pieceCount;
  }
  std::vector<int> given;
  const int start = t_.startTarget, cur = t_.currentTarget;
  // A repeated value is drawn again from start - 4 up to this bound, exclusive. That leaves at
  // least three candidates, and at most two are taken by the other groups, so the redraw ends.
  const int redrawHigh = cur == start ? start - 1 : cur - 2;
  for (auto& group : g) {
    int v = regular;
    if (regular == -1) {
      v = DrawValue();
      while (std::find(given.begin(), given.end(), v) != given.end()) v = Random(start - 4, redrawHigh);
    }
    group.value = v;
    given.push_back(v);
  }
}

int PieceGeneration::DrawValue() {
  const int cur = t_.currentTarget, start = t_.startTarget, end = t_.endTarget;
  auto inRange = [this](bool normal) {
    auto [lo, hi] = GetCompositingTargetRange(normal);
    return Random(lo, hi);
  };
  // On the last target of the level, values stay well below it: in a level of 5 to 10 at target
  // 10, the three draws give 1 to 8, 5 to 7 and 1 to 7.
  if (cur > end - 2) {
    const int d = Random(0, 6);
    if (d == 0) return inRange(false);
    if (d == 1) return Random(cur - 5, end - 2);
    return Random(start - 4, end - 2);
  }
  int d = Random(0, 2);
  // The narrower cases open two targets into the level. At target 7 from start 5, case 2 gives 1
  // to 4, case 3 gives 2 to 4, and the default gives 6, one below the target.
  if (cur >= start + 2) d = Random(0, 5);
  switch (d) {
    case 0:
      return inRange(false);
    case 1:
      return inRange(true);
    case 2:
      return Random(start - 4, start - (cur == start ? 1 : 0));
    case 3:
      return Random(start - 3, start);
    default:
      return cur - 1;
  }
}

std::vector<DealPlan> PieceGeneration::Deal(const std::vector<DealContainer>& containers) {
  std::vector<DealPlan> plans;
  for (const auto& c : containers) {
    DealPlan p;
    p.container = c.container;
    p.freeSlots = kContainerCapacity - c.pieceCount;
    p.bottomValue = c.bottomValue;
    p.groups = PlanGroups(c.pieceCount);
    plans.push_back(std::move(p));
  }
  const bool finalStage = t_.currentTarget >= kFinalStageTarget;
  if (finalStage && !finalStageLogged_) {
    eng::Log::Debug("进入最后阶段~提示");
    finalStageLogged_ = true;
  }
  // A second pass, because the counts depend on how many containers are dealt to, which is known
  // only once all plans exist.
  for (auto& p : plans) {
    auto [count, regular] = finalStage ? CountFinal(p, plans.size()) : CountNormal(p, plans.size());
    MakingPiecesForGroup(p, count, regular);
  }
  return plans;
}
