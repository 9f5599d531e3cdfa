// Saving the board at any moment: every frame of a move, a deal, a combination or an organize writes
// a board that restores to a valid one, the board before the operation or the one after it.
#include "test_merge_board_support.h"

namespace mergetest {
namespace {

using Json = nlohmann::ordered_json;

// What two boards are compared by: the status and the groups of each container, leaving out
// positions and animation state, which a save taken in mid-flight cannot match.
struct Shot {
  ContainerStatusEnum status;
  std::vector<G> groups;
  // Compares both members in order; the compiler derives the unequal operator from it.
  bool operator==(const Shot&) const = default;
};
using BoardShot = std::vector<Shot>;

// Both the live board and the restored ones go through this function, so they are compared by the
// same reading of the status.
BoardShot ShotOf(Chessboard* b) {
  BoardShot s;
  for (ContainerPieces* c : b->ListContainerPiece()) s.push_back({c->StatusAfterCover(), Groups(c)});
  return s;
}

std::string Describe(const BoardShot& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i)
    out += std::to_string(i) + ":" + ContainerStatusName(s[i].status) + Text(s[i].groups) + " ";
  return out;
}

// The operation only starts the action; the test runs the clock afterwards, saving on each frame.
struct SaveCase {
  const char* name;
  std::vector<C> board;
  std::function<void(MergeBoardTest&)> operation;
  // Must outlast the operation, because the board at the end of this time is taken as the finished
  // one.
  double seconds;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveAnyFrame : public MergeBoardTest, public ::testing::WithParamInterface<SaveCase> {};

// Saves before each frame, restores every save into a second board at once, and keeps a picture of
// it. Each picture must equal the board before the operation or the one after it, so a save can
// never hold half a move.
TEST_P(SaveAnyFrame, RestoresToAValidBoard) {
  const SaveCase& c = GetParam();
  Lay(c.board);
  const BoardShot before = ShotOf(Board());
  c.operation(*this);
  std::vector<BoardShot> restored;
  // Sixty frames a second, plus one against truncation. The loop includes its upper bound, so 0.5
  // s gives 31 and thus 32 saves, the first before any frame has run.
  const int frames = static_cast<int>(c.seconds * 60) + 1;
  for (int f = 0; f <= frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    GameClassicData saved;
    Board()->WriteBoard(saved);
    for (const ContainerData& d : *saved.Containers)
      for (const GroupData& g : d.Groups) {
        EXPECT_GT(g.PieceCount, 0) << "container " << d.Index;
        // Index -1 marks the placeholder of an empty container, which must not reach a save.
        EXPECT_NE(g.GroupIndex, -1) << "container " << d.Index;
        EXPECT_TRUE(merge::IsPaletteSprite(g.SpriteName)) << "container " << d.Index;
      }
    {
      // The second board lives only inside this block and is gone before the next frame, so it is
      // judged exactly as restored, with no time to settle.
      Host probe(eng::Engine::Get().root(), "UIMergeProbe");
      probe.board->InitChessboard(5, 10, &saved);
      EXPECT_EQ(BrokenRules(probe.board), std::vector<std::string>{});
      restored.push_back(ShotOf(probe.board));
    }
    gametest::Frame();
  }
  const BoardShot after = ShotOf(Board());
  // Without this, an operation that did nothing would pass, as every save would equal the board
  // before it.
  EXPECT_NE(after, before) << "the operation changed the board";
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // Compared only now, because the finished board is not known while the frames run.
  for (std::size_t f = 0; f < restored.size(); ++f)
    EXPECT_TRUE(restored[f] == before || restored[f] == after)
        << "frame " << f << " restored " << Describe(restored[f]) << "\nbefore   " << Describe(before)
        << "\nafter    " << Describe(after);
}

// The lift and its 0.2 s pass before the first save is taken, so the saves begin with the second
// tap.
void Move(MergeBoardTest& t, int from, int to) {
  t.Tap(from);
  Seconds(0.2);
  t.Tap(to);
}

// PartialMove shows the rule in numbers: four 6s face a target of eight pieces, so each save must
// hold 4 and 8 or 2 and 10, never 3 and 9. The cases that open or empty a container with a cover
// run longer than the plain moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAnyFrame,
    ::testing::Values(SaveCase{"WholeMove",
                               {{Normal, {{2, 1}, {6, 4}}}, {Normal, {{6, 3}}}},
                               [](auto& t) { Move(t, 0, 1); },
                               0.6},
                      SaveCase{"WholeMoveOntoAnEmptyContainer",
                               {{Normal, {{6, 4}}}, {Normal, {}}},
                               [](auto& t) { Move(t, 0, 1); },
                               0.6},
                      SaveCase{"PartialMove",
                               {{Normal, {{6, 4}}}, {Normal, {{3, 4}, {6, 4}}}},
                               [](auto& t) { Move(t, 0, 1); },
                               0.6},
                      SaveCase{"MoveThatTurnsAndJoins",
                               {{Normal, {{5, 3}, {5, 2, true}, {6, 1}}}, {Normal, {}}},
                               [](auto& t) { Move(t, 0, 1); },
                               0.6},
                      SaveCase{"MoveThatEmptiesADisposable",
                               WithOpenDisposable({{Normal, {}}, {Normal, {}}}, {Normal, {{6, 2}}}),
                               [](auto& t) { Move(t, 8, 1); }, 1.5},
                      SaveCase{"Deal",
                               {{Normal, {{3, 2}}}, {Normal, {}}},
                               [](auto& t) {
                                 // The deals land at different times, five pieces at 0.29 s and
                                 // three at 0.27 s. A save between the two must still match a
                                 // whole board, so it may not show one deal without the other.
                                 t.host->ShowMask();
                                 auto* b = t.Board();
                                 b->MakeDealtGroup({{5, true}, {5, true}, {5, true}, {3, false}, {8, false}},
                                                   {0, -4, 0})
                                     ->GroupMoveToNewContainerOfSendCard(t.Container(0), b);
                                 b->MakeDealtGroup({{2, false}, {2, false}, {1, false}}, {0, -4, 0})
                                     ->GroupMoveToNewContainerOfSendCard(t.Container(1), b);
                               },
                               0.5},
                      SaveCase{"Combination",
                               {{Active, {{4, 10}}}, {Normal, {{1, 1}}}},
                               [](auto& t) {
                                 // Raised by hand because the combination is started directly; its
                                 // callback opens the mask again at the end.
                                 t.host->ShowMask();
                                 t.Board()->CompositeContainer(
                                     t.Container(0),
                                     [&t](ContainerPiecesGroup*, Piece*) { t.host->CloseMask(); });
                               },
                               1.0},
                      SaveCase{"Organize",
                               {{Normal, {{3, 4}, {5, 2}, {7, 2, true}}},
                                {Normal, {{3, 3}, {8, 1}}},
                                {Full, {{5, 6}, {3, 4}}},
                                {Normal, {}}},
                               [](auto& t) { t.Board()->OrganizeBoard(); },
                               1.0},
                      SaveCase{"BaseUnlock",
                               {{Normal, {{1, 1}}}, {Normal, {}}, {Normal, {}}, {Normal, {}}, {WaitOpen, {}}},
                               [](auto& t) { t.Tap(4); },
                               1.2},
                      SaveCase{"DisposableUnlock", {{Normal, {{1, 1}}}}, [](auto& t) { t.Tap(8); }, 1.2}),
    [](const auto& info) { return std::string(info.param.name); });

// The board a combination writes while it runs is the one before it: ten pieces of the old value,
// ready to combine again after a restore.
TEST_F(MergeBoardTest, ASaveDuringACombinationWritesTheBoardBeforeIt) {
  Lay({{Active, {{4, 10}}}});
  // Stays null until the combination calls back, which makes it the sign that it has finished.
  Piece* last = nullptr;
  Board()->CompositeContainer(Container(0), [&](ContainerPiecesGroup*, Piece* l) { last = l; });
  EXPECT_EQ(Container(0)->ListGroup()[0]->groupIndex, 5) << "the value changes at once";
  Seconds(0.2);
  GameClassicData saved;
  Board()->WriteBoard(saved);
  EXPECT_EQ((*saved.Containers)[0].StatusEnum, static_cast<int>(Active));
  // The live group already has value 5 here, but the save must still hold ten pieces of value 4
  // and the Active status.
  EXPECT_EQ((*saved.Containers)[0].Groups, (std::vector<GroupData>{{0, 4, Board()->SpriteOf(4), 10}}));
  Seconds(0.4);
  // Stops the test if the callback has not come, since the piece is used below.
  ASSERT_NE(last, nullptr);
  // Ten pieces of value 4 have become two of value 5, so the container is no longer Active.
  EXPECT_EQ(Text(GroupsOf(0)), Text({{5, 2}}));
  EXPECT_EQ(Container(0)->GetStatusEnum(), Normal);
  // The number and scale of the last piece settle after the callback, so they get a little more
  // time.
  Seconds(0.2);
  int shown = 0;
  EXPECT_TRUE(last->PrintedValue(&shown));
  EXPECT_EQ(shown, 5);
  EXPECT_FLOAT_EQ(last->node()->rt.scale.x, 1.f);
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

// Sends one command line and parses the answer. The ordered JSON type keeps the keys as they were
// sent, which the key list check below relies on.
Json Drive(const std::string& line) { return Json::parse(eng::Driver::Get().HandleLine(line)); }

// Through the driver: play, save, leave; a new board restored from the save answers the same board,
// group by group.
TEST_F(MergeBoardTest, TheDriverSeesTheRestoredBoardAsItWasSaved) {
  Lay({{Normal, {{2, 3}, {4, 2, true}, {6, 1}}}, {Normal, {{6, 2}}}, {Normal, {}}, {Full, {{3, 6}, {1, 4}}}});
  const Json paths = Drive(R"({"cmd":"find","name":"Container_0"})")["paths"];
  ASSERT_EQ(paths.size(), 1u);
  // The path ends in the container's index, so replacing the last character gives its neighbour.
  // This works for one-digit indices only.
  const std::string c0 = paths[0], c1 = c0.substr(0, c0.size() - 1) + "1";
  EXPECT_EQ(Drive(Json{{"cmd", "tap"}, {"path", c0}}.dump())["hit"], c0);
  Seconds(0.2);
  Json lifted = Drive(R"({"cmd":"state","of":"merge"})");
  // Groups count from 0 at the bottom, so the single 6 above the 2s and the 4s is group 2.
  EXPECT_EQ(lifted["selected"], (Json{{"container", 0}, {"group", 2}}));
  EXPECT_FALSE(lifted["compose"].get<bool>()) << "no compose while a group is lifted";
  Drive(Json{{"cmd", "tap"}, {"path", c1}}.dump());
  EXPECT_TRUE(Drive(R"({"cmd":"state","of":"merge"})")["mask"].get<bool>());
  Seconds(1);
  const Json played = Drive(R"({"cmd":"state","of":"merge"})");
  std::vector<std::string> keys;
  for (auto it = played.begin(); it != played.end(); ++it) keys.push_back(it.key());
  // Comparing lists checks the order of the keys as well as their presence.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"ok", "startTarget", "endTarget", "currentTarget", "score",
                                      "batterCount", "stepCount", "beginnerGuideIndex", "isgameover", "mask",
                                      "hintType", "send", "compose", "organize", "selected", "containers"}));
  EXPECT_EQ(played["selected"], nullptr);
  EXPECT_EQ(played["stepCount"], 1);
  // With the 6 gone, the face-down 4s have turned over, so they are no longer hidden.
  EXPECT_EQ(played["containers"][0],
            (Json{{"index", 0},
                  {"type", "Base"},
                  {"status", "Normal"},
                  {"groups", Json::array({Json{{"value", 2}, {"count", 3}, {"hidden", false}},
                                          Json{{"value", 4}, {"count", 2}, {"hidden", false}}})}}));
  EXPECT_EQ(played["containers"][8]["type"], "Disposable");
  EXPECT_EQ(played["containers"][8]["status"], "WaitOpen");
  EXPECT_EQ(played["containers"][2]["groups"], Json::array()) << "the placeholder is left out";

  // Taken once the move has ended, so the save holds the same board as the answer in played.
  GameClassicData saved;
  Board()->WriteBoard(saved);
  // The old board must be gone first, so that the next answer comes from no board and the last one
  // from the restored board alone.
  host.reset();
  Frames(1);
  EXPECT_FALSE(Drive(R"({"cmd":"state","of":"merge"})")["ok"].get<bool>()) << "no board open";
  host = std::make_unique<Host>(eng::Engine::Get().root());
  Board()->InitChessboard(5, 10, &saved);
  Seconds(1);
  // Only the containers are compared; the step count and the other counters are not part of this
  // check.
  EXPECT_EQ(Drive(R"({"cmd":"state","of":"merge"})")["containers"], played["containers"]);
}

}  // namespace
}  // namespace mergetest
