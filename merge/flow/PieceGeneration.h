#pragma once
// What one press of the send button deals, decided at once for the whole board:
//
//   PieceGeneration gen(targets);                       // the level's start, current and end targets
//   auto plans = gen.Deal(normalContainers);             // board order, Normal containers only
//   for (auto& p : plans) board.Send(p.container, p.groups);
//
// Each plan names a container and its new groups bottom to top (a face-down group first when there
// is one), each with its piece count and value; the board then sends them as one flying group and
// splits it by value on arrival. The rules depend on each container's fill, the level's stage and
// the two easy modes. Draws come from one uniform source, Random(a, b) with a <= x < b, taken in the
// order the rules read, so a seed replays a deal. Nothing is kept between deals.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DealTargets {
  int startTarget = 5;
  int endTarget = 10;
  int currentTarget = 5;
  int levelMaxEasy = 17;
  int easyProbability = 2;
};

// A container as the deal sees it.
struct DealContainer {
  int container = 0;     // its index on the board
  int pieceCount = 0;    // all its groups together
  int bottomValue = -1;  // value of its bottom group; -1 when it holds only its placeholder
};

struct DealGroup {
  bool hidden = false;
  int pieceCount = 0;  // may be 0: a planned group can end up without a piece
  int value = 0;
};

struct DealPlan {
  int container = 0;
  int freeSlots = 0;  // 10 minus its pieces, before the deal
  int bottomValue = -1;
  std::vector<DealGroup> groups;
  int PieceCount() const;
};

class PieceGeneration {
 public:
  using RandomFn = std::function<int(int, int)>;
  static constexpr int kContainerCapacity = 10;
  // The stage from which the matching fills are off.
  static constexpr int kFinalStageTarget = 17;

  // Without a source, draws come from the game's shared random source.
  explicit PieceGeneration(DealTargets targets, RandomFn random = {});

  bool OpenEasyMode() const;
  bool OpenEasyModeTwo() const;
  // [low, high) of the value draws.
  std::pair<int, int> GetCompositingTargetRange(bool normal) const;

  // The whole deal: steps 1 (plan the groups), 2 (count the pieces) and 4 (fill and value).
  std::vector<DealPlan> Deal(const std::vector<DealContainer>& normalContainers);

  int DefaultGeneratePiecesCount(const DealPlan& plan);
  // Spreads pieceCount pieces over the plan's groups and gives them values; regularGroupIndex -1
  // draws the values, any other value goes to every group.
  void MakingPiecesForGroup(DealPlan& plan, int pieceCount, int regularGroupIndex);
  // One value by the value rule.
  int DrawValue();

 private:
  int Random(int a, int b) { return random_(a, b); }
  std::vector<DealGroup> PlanGroups(int pieceCount);
  // Step 2 for one container: its piece count, and the regular value (or -1 to draw).
  std::pair<int, int> CountFinal(const DealPlan& plan, std::size_t planned);
  std::pair<int, int> CountNormal(const DealPlan& plan, std::size_t planned);
  DealTargets t_;
  RandomFn random_;
  bool finalStageLogged_ = false;
};
