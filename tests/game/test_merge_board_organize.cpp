// The organize action: values gathered over the open base containers and dealt back.
#include "test_merge_board_support.h"

namespace mergetest {
namespace {

// The whole action: dealt back at 0.1 s, flights of at most 10 pieces, the last step 0.2 s later.
constexpr double kOrganizeEnds = 0.1 + (10 - 1) * 0.02 + 0.1 + 0.2 + 0.1;

struct OrganizeCase {
  const char* name;
  std::vector<C> before;
  std::vector<std::vector<G>> after;
  std::vector<ContainerStatusEnum> statuses;
};
void PrintTo(const OrganizeCase& c, std::ostream* os) { *os << c.name; }

class Organizing : public MergeBoardTest, public ::testing::WithParamInterface<OrganizeCase> {};

TEST_P(Organizing, GathersEachValueAndDealsItBack) {
  const OrganizeCase& c = GetParam();
  Lay(c.before);
  int onBoard = 0;
  for (ContainerPieces* k : Board()->ListContainerPiece()) onBoard += k->GetCurrentListPiecesCount();
  Board()->OrganizeBoard();
  Seconds(kOrganizeEnds);
  for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(Text(GroupsOf(int(i))), Text(c.after[i])) << i;
  for (std::size_t i = 0; i < c.statuses.size(); ++i)
    EXPECT_EQ(Container(int(i))->GetStatusEnum(), c.statuses[i]) << i;
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // Every piece is on the board or back in its pool.
  int left = 0;
  for (ContainerPieces* k : Board()->ListContainerPiece()) left += k->GetCurrentListPiecesCount();
  EXPECT_EQ(left + static_cast<int>(Board()->ContainerPiecesPoolQueue.size()), Board()->countPieces);
  EXPECT_LE(left, onBoard);
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_TRUE(host->Called("CloseOrganizeBoardBtn"));
  EXPECT_TRUE(host->Called("ResetCountTimerDontAnything(true)"));
  EXPECT_TRUE(host->Called("CheckContainerPieceStatus"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Organizing,
    ::testing::Values(
        // The first empty container's -1 goes to the fourth, which stays empty.
        OrganizeCase{"ValuesInTheOrderFirstMet",
                     {{Normal, {{3, 4}, {5, 2}}}, {Normal, {{3, 3}, {8, 1}}}, {Normal, {}}, {Normal, {}}},
                     {{{3, 7}}, {{5, 2}}, {{8, 1}}, {}},
                     {Normal, Normal, Normal, Normal}},
        // 6 + 4 of the second group make ten; the second's last piece and the third group go.
        OrganizeCase{"TenAtMostOfAValue",
                     {{Normal, {{3, 6}}}, {Normal, {{3, 5}}}, {Normal, {{3, 4}}}},
                     {{{3, 10}}, {}, {}},
                     {Active, Normal, Normal}},
        OrganizeCase{"FaceDownGroupsAreRemoved",
                     {{Normal, {{2, 1}, {4, 3, true}, {2, 2}}}, {Normal, {{4, 2, true}}}},
                     {{{2, 3}}, {}},
                     {Normal, Normal}},
        OrganizeCase{"ActiveAndDisposableContainersAreLeftAlone",
                     WithOpenDisposable(
                         {{Active, {{5, 10}}}, {Normal, {{3, 2}}}, {Normal, {{6, 1}, {3, 1}}}, {Normal, {}}},
                         {Normal, {{3, 4}, {6, 1}}}),
                     {{{5, 10}}, {{3, 3}}, {{6, 1}}, {}, {}, {}, {}, {}, {{3, 4}, {6, 1}}},
                     {Active, Normal, Normal, Normal}},
        // Values beyond the containers leave the board, the last met first.
        OrganizeCase{
            "MoreValuesThanContainers",
            {{Normal, {{1, 1}, {2, 1}, {3, 1}}}, {Normal, {{4, 1}, {5, 1}}}, {Normal, {}}, {Normal, {}}},
            {{{1, 1}}, {{2, 1}}, {{3, 1}}, {{4, 1}}},
            {Normal, Normal, Normal, Normal}},
        // An open disposable container is no place to deal back to: its top group of another value
        // would take the pieces in, past ten. The value that finds no room leaves.
        OrganizeCase{"NothingIsDealtOntoADisposableContainer",
                     WithOpenDisposable({{Normal, {{3, 2}, {5, 2}}}, {Normal, {{7, 9}}}}, {Normal, {{6, 9}}}),
                     {{{3, 2}}, {{5, 2}}, {}, {}, {}, {}, {}, {}, {{6, 9}}},
                     {Normal, Normal, Close, Close, Close, Close, Close, Close, Normal}},
        // A full container whose bottom group holds pieces is gathered too.
        OrganizeCase{"FullContainersAreGathered",
                     {{Full, {{2, 6}, {4, 4}}}, {Normal, {{4, 3}}}},
                     {{{2, 6}}, {{4, 7}}},
                     {Normal, Normal}}),
    [](const auto& info) { return std::string(info.param.name); });

// The timeline: the cut pieces fade for 0.2 s, the flights start at 0.1 s, and the input mask
// stays on until the board has been re-evaluated, 0.2 s after the longest flight.
TEST_F(MergeBoardTest, OrganizeHoldsTheMaskUntilItsLastStep) {
  Lay({{Normal, {{3, 6}}}, {Normal, {{3, 5}, {2, 1}}}, {Normal, {{3, 4}}}, {Normal, {}}});
  Piece* cut = Container(1)->ListGroup()[0]->pieces[4];  // the fifth of the second group: past ten
  Board()->OrganizeBoard();
  EXPECT_TRUE(host->GetMaskStatus());
  Seconds(0.1);
  EXPECT_GT(cut->PieceImage->color.a, 0.f);
  EXPECT_LT(cut->PieceImage->color.a, 0.9f) << "fading at 0.1 s";
  Seconds(0.12);
  EXPECT_TRUE(Board()->PieceQueued(cut)) << "recycled with its group after 0.2 s";
  // The longest flight is 10 pieces onto a placeholder: (10 - 1) x 0.02 + 0.1, from 0.1 s.
  const double lastStep = 0.1 + (10 - 1) * 0.02 + 0.1 + 0.2;
  Seconds(lastStep - 0.22 - 0.03);
  EXPECT_TRUE(host->GetMaskStatus()) << "the flights have landed; the last step is still to come";
  Tap(3);  // a tap now would lift a group the last step may still change
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  Seconds(0.05);
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_EQ(Text(GroupsOf(0)), Text({{3, 10}}));
  EXPECT_EQ(Text(GroupsOf(1)), Text({{2, 1}}));
  EXPECT_EQ(Container(0)->GetStatusEnum(), Active);
}

// A lifted group is put down before the organize gathers it: otherwise the selection would point at
// a group that went back to the pool.
TEST_F(MergeBoardTest, OrganizeWhileAGroupIsLiftedPutsItDownFirst) {
  Lay({{Normal, {{3, 2}, {5, 2}}}, {Normal, {{5, 1}}}, {Normal, {}}});
  Tap(0);
  Seconds(0.3);
  ASSERT_NE(Board()->currentSelectedGroup, nullptr);
  Board()->OrganizeBoard();
  EXPECT_EQ(Board()->currentSelectedGroup, nullptr);
  EXPECT_EQ(Board()->currentSelectedContainer, nullptr);
  Seconds(kOrganizeEnds);
  EXPECT_EQ(Text(GroupsOf(0)), Text({{3, 2}}));
  EXPECT_EQ(Text(GroupsOf(1)), Text({{5, 3}}));
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // Play goes on: a tap lifts the new top group.
  Tap(1);
  EXPECT_EQ(Board()->currentSelectedGroup, Container(1)->TopGroup());
}

TEST_F(MergeBoardTest, OrganizeClosesAnOpenedDisposableContainerLeftEmpty) {
  Lay(WithOpenDisposable({{Normal, {{3, 2}}}, {Normal, {}}}, {Normal, {}}));
  Board()->OrganizeBoard();
  Seconds(kOrganizeEnds);
  EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen) << "its cover slides back; it waits for the next ad";
  EXPECT_TRUE(Container(8)->OverImageInnerVideo->node()->activeSelf());
}

}  // namespace
}  // namespace mergetest
