// Selection and moves on the merge board, through taps on Container_<i> and the virtual clock.
#include "test_merge_board_support.h"

namespace mergetest {
namespace {

// Plays the board through taps and simulated time, then compares groups, container statuses,
// selection and the input mask with the rules. Lay sets the board, a tap on a container lifts its
// top group, and a second tap puts that group down or tries to move it elsewhere. Seconds and
// Frames then run the clock so that the animations can end. The tables cover drops, flight order
// and dealt groups; the single tests cover interrupted lifts, taps during a flight, move counting,
// the tutorial and the reset through EmptyState. Selection is often checked right after a tap,
// before a frame has run, because it may change earlier than the positions do.
TEST_F(MergeBoardTest, TappingTheLiftedGroupsContainerPutsItDown) {
  Lay({{Normal, {{6, 4}}}});
  ContainerPiecesGroup* g = Container(0)->ListGroup()[0];
  // Read before the lift, so later heights are judged against the group's own resting place and
  // not a fixed coordinate.
  const float floorY = g->node()->rt.anchoredPosition.y;
  Tap(0);
  EXPECT_EQ(Board()->currentSelectedGroup, g);
  EXPECT_EQ(Board()->currentSelectedContainer, Container(0));
  EXPECT_TRUE(g->IgnoresLayout());
  Seconds(0.3);
  EXPECT_GT(g->node()->rt.anchoredPosition.y, floorY + 10.f) << "lifted";
  EXPECT_FLOAT_EQ(g->node()->rt.scale.x, 1.05f);
  Tap(0);
  // The count spans both taps, so a put-down that played nothing would leave it at 1.
  EXPECT_EQ(Count("INFO: sound: play ClickPiece"), 2) << "once lifting, once putting down";
  // The selection and the layout flag change within the tap itself; the height and scale need the
  // clock and are checked a second later.
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  EXPECT_FALSE(g->IgnoresLayout());
  Seconds(1);
  EXPECT_FLOAT_EQ(g->node()->rt.anchoredPosition.y, floorY);
  EXPECT_FLOAT_EQ(g->node()->rt.scale.x, 1.f);
  EXPECT_FALSE(host->GetMaskStatus());
}

// A tap that puts the group down before its 0.1 s lift has ended still puts it down: the group
// must not float on out of its stack with nothing selected.
TEST_F(MergeBoardTest, APutDownDuringTheLiftStopsTheLift) {
  Lay({{Normal, {{6, 4}}}});
  ContainerPiecesGroup* g = Container(0)->ListGroup()[0];
  const float floorY = g->node()->rt.anchoredPosition.y;
  Tap(0);
  // Two frames are well short of the 0.1 s lift, so the second tap finds it still running.
  Frames(2);
  Tap(0);
  EXPECT_FALSE(Logged("INFO: currentTween is null"));
  Seconds(1);
  EXPECT_FALSE(g->IgnoresLayout());
  EXPECT_FALSE(g->IsLifted());
  EXPECT_FLOAT_EQ(g->node()->rt.anchoredPosition.y, floorY);
}

// One drop from container 0 onto container 1. Groups are listed bottom to top, so the last one of
// the source is the one that the first tap lifts.
struct DropCase {
  const char* name;
  std::vector<G> source, target;
  std::vector<G> sourceAfter, targetAfter;
  ContainerStatusEnum sourceStatus, targetStatus;
  bool refused;
  // True for the partial move, which clears the selection within the tap; a whole move or a
  // refusal keeps it until its animation ends.
  bool selectionClearedAtOnce;
};
// GoogleTest finds this by overload and prints the case name in a failure in place of the raw
// bytes of the struct.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drops : public MergeBoardTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Drops, EndAsTheRulesSay) {
  const DropCase& c = GetParam();
  int total = 0;
  for (const G& g : c.target) total += g.count;
  // The target's opening status follows from its piece count: 4 + 6 = 10 gives Full, 4 + 4 = 8
  // gives Normal. The source is Normal in each case.
  Lay({{Normal, c.source}, {total >= 10 ? Full : Normal, c.target}});
  Tap(0);
  Seconds(0.2);
  // Throws away what the lift logged, so the sound checks below see the drop alone.
  eng::Log::TakeLines();
  Tap(1);
  EXPECT_EQ(Board()->currentSelectedGroup == nullptr, c.selectionClearedAtOnce);
  EXPECT_TRUE(host->GetMaskStatus()) << "the input mask holds until the move or the refusal ends";
  // Long enough for the slowest case: four pieces onto an empty container land after about 0.28 s,
  // and the board settles 0.15 s later.
  Seconds(0.6);
  // The two sounds exclude each other: a refusal plays Error and no Move, an accepted drop the
  // reverse.
  EXPECT_EQ(Logged("INFO: sound: play Error"), c.refused);
  EXPECT_EQ(Logged("INFO: sound: play Move"), !c.refused);
  EXPECT_EQ(Text(GroupsOf(0)), Text(c.sourceAfter));
  EXPECT_EQ(Text(GroupsOf(1)), Text(c.targetAfter));
  EXPECT_EQ(Container(0)->GetStatusEnum(), c.sourceStatus);
  EXPECT_EQ(Container(1)->GetStatusEnum(), c.targetStatus);
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  EXPECT_FALSE(host->GetMaskStatus());
  // Comparing with an empty list, and not just its size, makes a failure print the rules that were
  // broken.
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

// Ten pieces mean different things by value: 5 + 5 of value 4 end as Active, while four 3s under
// six 6s end as Full. In the last case the 6 leaves, the two face-down 5s turn over and join the
// three 5s below, which makes one group of five. GoogleTest needs the names unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Drops,
    ::testing::Values(
        // Four of value 6 onto eight pieces under a 6: the top two move, two stay.
        DropCase{"PartialMoveFillsTheTarget",
                 {{6, 4}},
                 {{3, 4}, {6, 4}},
                 {{6, 2}},
                 {{3, 4}, {6, 6}},
                 Normal,
                 Full,
                 false,
                 true},
        DropCase{"FullTargetRefuses",
                 {{6, 4}},
                 {{3, 4}, {6, 6}},
                 {{6, 4}},
                 {{3, 4}, {6, 6}},
                 Normal,
                 Full,
                 true,
                 false},
        DropCase{"OtherValueRefuses", {{6, 4}}, {{7, 3}}, {{6, 4}}, {{7, 3}}, Normal, Normal, true, false},
        DropCase{"OntoAnEmptyContainer", {{6, 4}}, {}, {}, {{6, 4}}, Normal, Normal, false, false},
        DropCase{
            "OntoTheSameValue", {{2, 1}, {4, 2}}, {{4, 3}}, {{2, 1}}, {{4, 5}}, Normal, Normal, false, false},
        DropCase{"MakingTenMakesItActive", {{4, 5}}, {{4, 5}}, {}, {{4, 10}}, Normal, Active, false, false},
        DropCase{"TheFaceDownGroupBelowTurnsOver",
                 {{5, 2, true}, {6, 1}},
                 {{6, 2}},
                 {{5, 2}},
                 {{6, 3}},
                 Normal,
                 Normal,
                 false,
                 false},
        DropCase{"ATurnedGroupJoinsItsValueBelow",
                 {{5, 3}, {5, 2, true}, {6, 1}},
                 {},
                 {{5, 5}},
                 {{6, 1}},
                 Normal,
                 Normal,
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole move on the clock: flights of 0.1 s, 0.02 s apart, the bottom piece first when the
// pieces go down a row and the top one first otherwise; the board settles 0.15 s after the last.
struct FlightCase {
  const char* name;
  int source, target;
  std::vector<G> targetGroups;
  std::vector<int> landingOrder;  // piece indices of the moving group, in landing order
  // Seconds from the second tap to the last landing. Three pieces going down a row need 2 x 0.02 +
  // 0.1 = 0.14; the other directions take 0.02 more, and an empty target another 0.1 on top.
  double lastLanding;
};
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class Flights : public MergeBoardTest, public ::testing::WithParamInterface<FlightCase> {};

// Finds the landings by polling: after each frame it compares every piece that has not landed yet
// with the slot meant for it, and notes the order and the time.
TEST_P(Flights, LandInOrderOnTime) {
  const FlightCase& c = GetParam();
  std::vector<C> board(6, C{Normal, {}});
  board[c.source] = {Normal, {{3, 3}}};
  board[c.target] = {Normal, c.targetGroups};
  Lay(board);
  Tap(c.source);
  Seconds(0.5);
  // A copy of the piece list, taken before the second tap, because the move takes the pieces out
  // of this group.
  const auto moving = Container(c.source)->ListGroup()[0]->pieces;
  // Counted before the move: piece k belongs on slot base + k whatever the landing order. With two
  // pieces on the target, pieces 0, 1 and 2 go to slots 2, 3 and 4.
  const int base = Container(c.target)->GetCurrentListPiecesCount();
  Tap(c.target);
  // A piece has landed once it stands on the slot the target's stack gives it.
  std::vector<int> order;
  double t = 0, last = -1;
  // The one second limit ends the loop if a piece never reaches its slot; the order check then
  // fails instead of the test hanging.
  while (order.size() < moving.size() && t < 1) {
    gametest::Frame();
    t += eng::Engine::kFixedDt;
    for (std::size_t k = 0; k < moving.size(); ++k) {
      // A landed piece is recorded once, at the first frame that sees it on its slot.
      if (std::find(order.begin(), order.end(), int(k)) != order.end()) continue;
      const eng::Vec3 at = moving[k]->node()->worldPosition(),
                      slot = Container(c.target)->StackSlotWorld(base + int(k));
      // Depth is left out; only the place on the board decides a landing.
      if (std::abs(at.x - slot.x) < 1e-3f && std::abs(at.y - slot.y) < 1e-3f) {
        order.push_back(int(k));
        last = t;
      }
    }
  }
  EXPECT_EQ(order, c.landingOrder);
  // Landings are seen at frame ends only, so the time can be off by up to one frame.
  EXPECT_NEAR(last, c.lastLanding, eng::Engine::kFixedDt + 1e-6);
  // Stops two frames short of the 0.15 s settling time; the three frames after it end one frame
  // past that time.
  Seconds(0.15 - 2 * eng::Engine::kFixedDt);
  EXPECT_TRUE(host->GetMaskStatus());
  Seconds(3 * eng::Engine::kFixedDt);
  EXPECT_FALSE(host->GetMaskStatus()) << "0.15 s after the landing";
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, Flights,
                         ::testing::Values(FlightCase{"DownARowBottomFirst", 0, 5, {{3, 2}}, {0, 1, 2}, 0.14},
                                           FlightCase{"AlongARowTopFirst", 0, 1, {{3, 2}}, {2, 1, 0}, 0.16},
                                           FlightCase{"UpARowTopFirst", 5, 0, {{3, 2}}, {2, 1, 0}, 0.16},
                                           FlightCase{
                                               "OntoAnEmptyContainerLater", 0, 1, {}, {2, 1, 0}, 0.26}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each piece lands where the stack will keep it: when the target is evaluated on arrival, every
// piece already stands on its slot.
TEST_F(MergeBoardTest, PiecesLandOnTheSlotsTheStackGivesThem) {
  Lay({{Normal, {{3, 3}}}, {Normal, {{1, 2}, {3, 2}}}, {Normal, {}}});
  std::vector<std::string> off;
  // Passed with both subscriptions below, whose callback writes to locals of this test while the
  // event object is shared.
  eng::LifeToken life;
  auto check = [&] {
    // Only the two containers that receive pieces are checked; container 0 is just the source.
    for (int i : {1, 2}) {
      int slot = 0;
      for (ContainerPiecesGroup* g : Container(i)->ListGroup())
        for (Piece* p : g->pieces) {
          if (g->IgnoresLayout()) {  // lifted: not on its slots by design
            // A lifted group's pieces still use up their slot numbers, so the count stays right
            // for whatever follows.
            ++slot;
            continue;
          }
          const eng::Vec3 at = p->node()->worldPosition(), want = Container(i)->StackSlotWorld(slot++);
          if (std::abs(at.x - want.x) > 1e-3f || std::abs(at.y - want.y) > 1e-3f)
            off.push_back("container " + std::to_string(i) + " slot " + std::to_string(slot - 1) + " at " +
                          std::to_string(at.x) + "," + std::to_string(at.y) + " want " +
                          std::to_string(want.x) + "," + std::to_string(want.y));
        }
    }
  };
  // The check runs inside the events and not at the end of the test, where a later layout could
  // already have hidden a piece that landed in the wrong place.
  GameEvents::Instance().ContainerEvaluatedCallBack.Add(check, life);
  GameEvents::Instance().ActiveCompositingCallBack.Add(check, life);
  Tap(0);
  Seconds(0.3);
  Tap(1);  // onto pieces
  Seconds(1);
  // Lifts the five 3s that the first move has just joined, 2 + 3, and carries them to the empty
  // container.
  Tap(1);
  Seconds(0.3);
  Tap(2);  // onto the placeholder
  Seconds(1);
  // A deal of two values onto the same container.
  host->ShowMask();
  // The two 7s are dealt apart with a 2 between them, yet they must land as one group below the 2.
  Board()
      ->MakeDealtGroup({{4, true}, {4, true}, {4, true}, {7, false}, {2, false}, {7, false}}, {0, -3, 0})
      ->GroupMoveToNewContainerOfSendCard(Container(2), Board());
  Seconds(1);
  EXPECT_EQ(Text(GroupsOf(2)), Text({{3, 5}, {4, 3, true}, {7, 2}, {2, 1}}));
  EXPECT_EQ(off, std::vector<std::string>{});
}

// One dealt group landing on container 0; both the dealt pieces and the groups are listed bottom
// first.
struct DealCase {
  const char* name;
  std::vector<G> target;
  std::vector<DealtPiece> dealt;
  std::vector<G> after;
};
void PrintTo(const DealCase& c, std::ostream* os) { *os << c.name; }

class Deals : public MergeBoardTest, public ::testing::WithParamInterface<DealCase> {};

TEST_P(Deals, SplitIntoGroupsOnLanding) {
  const DealCase& c = GetParam();
  Lay({{Normal, c.target}});
  // Raised by hand, as the deal is started directly here; the landing is what has to open it
  // again.
  host->ShowMask();
  ContainerPiecesGroup* dealt = Board()->MakeDealtGroup(c.dealt, {0, -4, 0});
  dealt->GroupMoveToNewContainerOfSendCard(Container(0), Board());
  // Pieces start 0.01 s apart and fly for 0.25 s: six pieces land by 0.05 + 0.25 = 0.30 s. The
  // list must not be empty, since its unsigned size less one would wrap around.
  const double lands = (c.dealt.size() - 1) * 0.01 + 0.25;
  // The mask is read one frame before the landing and again one frame after it, which pins the
  // opening to that moment.
  Seconds(lands - eng::Engine::kFixedDt);
  EXPECT_TRUE(host->GetMaskStatus());
  Seconds(2 * eng::Engine::kFixedDt);
  EXPECT_FALSE(host->GetMaskStatus()) << "open when the dealt group has landed";
  EXPECT_TRUE(host->Called("CheckContainerPieceStatus"));
  EXPECT_EQ(Text(GroupsOf(0)), Text(c.after));
  // The dealt group only carries the pieces: once they are split among the container's own groups,
  // it goes back to its queue.
  EXPECT_TRUE(Board()->GroupQueued(dealt));
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

// A dealt run joins the old top group only if it touches it. In the first case three face-down 5s
// lie between, so the 3s stay as two groups of two; in the second they touch and make 2 + 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, Deals,
    ::testing::Values(
        DealCase{"FaceDownFirstKeepsTheOldTopApart",
                 {{3, 2}},
                 {{5, true}, {5, true}, {5, true}, {3, false}, {3, false}, {8, false}},
                 {{3, 2}, {5, 3, true}, {3, 2}, {8, 1}}},
        DealCase{"FaceUpRunJoinsTheTopOfItsValue",
                 {{3, 2}},
                 {{3, false}, {3, false}, {8, false}},
                 {{3, 4}, {8, 1}}},
        DealCase{"RunsGatherByFirstAppearance", {}, {{3, false}, {8, false}, {3, false}}, {{3, 2}, {8, 1}}},
        DealCase{"OntoAnEmptyContainer", {}, {{2, false}, {2, false}}, {{2, 2}}},
        DealCase{"MakingTen", {{4, 7}}, {{4, false}, {4, false}, {4, false}}, {{4, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Several dealt groups in flight: the input mask opens only when the last one has landed, so no tap
// can lift a group still flying or the placeholder under it.
TEST_F(MergeBoardTest, TheMaskOpensWhenTheLastDealtGroupLands) {
  Lay({{Normal, {}}, {Normal, {{2, 1}}}});
  host->ShowMask();
  Board()
      ->MakeDealtGroup({{1, false}, {1, false}}, {0, -4, 0})
      ->GroupMoveToNewContainerOfSendCard(Container(0), Board());
  Board()
      ->MakeDealtGroup({{3, false}, {3, false}, {3, false}, {3, false}, {2, false}, {2, false}}, {0, -4, 0})
      ->GroupMoveToNewContainerOfSendCard(Container(1), Board());
  // The first deal, of two pieces, lands at 0.01 + 0.25 = 0.26 s and the second, of six, at 0.30
  // s. So 0.27 s falls between the landings, and 0.05 s more is past both.
  Seconds(0.27);
  EXPECT_EQ(Text(GroupsOf(0)), Text({{1, 2}})) << "the first has landed";
  EXPECT_TRUE(host->GetMaskStatus()) << "the second is still flying";
  Seconds(0.05);
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_EQ(Text(GroupsOf(1)), Text({{2, 1}, {3, 4}, {2, 2}}));
}

TEST_F(MergeBoardTest, TapsWhileAMoveFliesAreDropped) {
  Lay({{Normal, {{3, 3}}}, {Normal, {}}, {Normal, {{5, 1}}}});
  Tap(0);
  Seconds(0.2);
  Tap(1);
  Frames(2);
  Tap(2);
  // A whole move keeps its source selected until it ends, so a third tap that got through would
  // show here as another container.
  EXPECT_EQ(Board()->currentSelectedContainer, Container(0))
      << "the third tap did not lift container 2's group";
  Seconds(1);
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  EXPECT_EQ(Text(GroupsOf(1)), Text({{3, 3}}));
  EXPECT_EQ(Text(GroupsOf(2)), Text({{5, 1}}));
}

// Every move counts; past five without a combination the combo count drops.
TEST_F(MergeBoardTest, SixMovesWithoutACombinationDropTheCombo) {
  Lay({{Normal, {{3, 1}}}, {Normal, {}}});
  // Starts above zero so that the drop can be seen.
  host->batter = 3;
  for (int move = 1; move <= 6; ++move) {
    // The single piece shuttles: odd moves take it from container 0 to 1, even moves bring it
    // back.
    Tap(move % 2 ? 0 : 1);
    Seconds(0.3);
    Tap(move % 2 ? 1 : 0);
    Seconds(1);
    EXPECT_EQ(host->steps, move);
    EXPECT_EQ(host->batter, move <= 5 ? 3 : 0) << move;
  }
}

// A partial move is a move: it counts towards dropping the combo, and the container it leaves holds
// fewer than ten pieces, so it is Normal again whatever it was.
TEST_F(MergeBoardTest, APartialMoveCountsAStepAndLeavesItsSourceNormal) {
  struct Case {
    ContainerStatusEnum status;
    std::vector<G> source, sourceAfter;
  };
  for (const Case& c : {Case{Active, {{6, 10}}, {{6, 8}}}, Case{Full, {{3, 6}, {6, 4}}, {{3, 6}, {6, 2}}}}) {
    SCOPED_TRACE(Text(c.source));
    Lay({{c.status, c.source}, {Normal, {{3, 4}, {6, 4}}}});
    host->steps = 5;
    host->batter = 2;
    Tap(0);
    Seconds(0.2);
    Tap(1);
    EXPECT_EQ(Container(0)->GetStatusEnum(), Normal) << "at once";
    EXPECT_EQ(host->steps, 6);
    EXPECT_EQ(host->batter, 0) << "the sixth move drops the combo";
    Seconds(0.6);
    EXPECT_EQ(Text(GroupsOf(0)), Text(c.sourceAfter));
    EXPECT_EQ(Text(GroupsOf(1)), Text({{3, 4}, {6, 6}}));
    EXPECT_EQ(Container(0)->GetStatusEnum(), Normal);
    EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  }
}

// The watchdog's reset drops a lifted group back into its stack: left floating, the next tap would
// lift it again from midair.
TEST_F(MergeBoardTest, EmptyStatePutsALiftedGroupBack) {
  Lay({{Normal, {{6, 4}}}});
  ContainerPiecesGroup* g = Container(0)->ListGroup()[0];
  const float floorY = g->node()->rt.anchoredPosition.y;
  Tap(0);
  Seconds(0.5);
  Board()->EmptyState();
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  Seconds(1);
  EXPECT_FALSE(g->IsLifted());
  EXPECT_FLOAT_EQ(g->node()->rt.anchoredPosition.y, floorY);
  Tap(0);
  // Just past the 0.1 s lift. A lift rises 25 units from where it starts, so a start above the
  // floor would miss the expected height.
  Seconds(0.11);
  EXPECT_NEAR(g->node()->rt.anchoredPosition.y, floorY + 25.f, 1.f)
      << "lifted from its place, not from midair";
}

TEST_F(MergeBoardTest, TheTutorialTapsStepThePointer) {
  // No save is passed, so the board opens with its own starting groups, the ones the tutorial
  // plays with.
  Board()->InitChessboard(5, 10, nullptr);
  host->guide = 0;
  Seconds(1.2);
  Tap(0);
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr) << "the first container ignores taps";
  Tap(1);
  EXPECT_EQ(Board()->currentSelectedContainer, Container(1));
  EXPECT_TRUE(Board()->ListContainerHandle[0]->switchedOn);
  EXPECT_TRUE(Logged("INFO: tracker: event Tutorial1NextClk"));
  EXPECT_TRUE(Logged("INFO: tracker: event Tutorial2Imp"));
  EXPECT_TRUE(host->Called("FingerMove2"));
  Seconds(0.3);
  // Container 0 ignored a tap as the source, but now that container 1's group is lifted it takes
  // one as the target.
  Tap(0);
  EXPECT_TRUE(host->Called("FingerMove3"));
  Seconds(1);
  EXPECT_EQ(Text(GroupsOf(0)), Text({{1, 10}}));
  EXPECT_EQ(Container(0)->GetStatusEnum(), Active);
  EXPECT_EQ(Container(1)->GetStatusEnum(), Normal);
}

}  // namespace
}  // namespace mergetest

namespace mergetest {
namespace {

// An operation that never got its end would keep the mask from ever opening again; the watchdog's
// reset gives the board back to the player.
TEST_F(MergeBoardTest, TheWatchdogsResetForgetsAnOperationThatNeverEnded) {
  Lay({{Normal, {{6, 4}}}, {Normal, {}}});
  // No matching end follows, so the board goes on counting an operation as running.
  Board()->BeginOperation();
  Tap(0);
  EXPECT_TRUE(host->GetMaskStatus()) << "held for the operation";
  host->CloseMask();  // the watchdog, 5 s on
  // Opening the mask alone does not end the operation; this call makes the board forget it, as
  // IsBusy shows.
  Board()->EmptyState();
  EXPECT_FALSE(Board()->IsBusy());
  // With no operation counted, the mask is open once the tap has lifted the group.
  Tap(0);
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_EQ(Board()->currentSelectedContainer, Container(0));
}

}  // namespace
}  // namespace mergetest
