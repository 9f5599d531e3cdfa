// The merge board's model: counting, evaluation, colours, pools, setup and restore.
#include "test_merge_board_support.h"

namespace mergetest {
namespace {

// --- Evaluation ---

struct EvaluationCase {
  // Groups are listed from the bottom of the container up, and the name becomes part of the test's
  // name, so it must be a valid identifier.
  const char* name;
  std::vector<G> before;
  std::vector<G> after;
  ContainerStatusEnum status;
  // How often the compose event is raised, 0 or 1. The evaluated event is expected exactly when
  // this one is not.
  int activeRaised;
};
// Googletest picks this up by argument-dependent lookup and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const EvaluationCase& c, std::ostream* os) { *os << c.name; }

class Evaluation : public MergeBoardTest, public ::testing::WithParamInterface<EvaluationCase> {};

TEST_P(Evaluation, JoinsOneValueAndSetsTheStatus) {
  const EvaluationCase& c = GetParam();
  Lay({{Normal, c.before}});
  int active = 0, evaluated = 0;
  // Declared after the counters and so destroyed before them; the callbacks subscribed with it
  // hold references to those counters.
  eng::LifeToken life;
  // Subscribed after Lay, so events raised while the board was being laid are not counted.
  GameEvents::Instance().ActiveCompositingCallBack.Add([&] { ++active; }, life);
  GameEvents::Instance().ContainerEvaluatedCallBack.Add([&] { ++evaluated; }, life);
  // Laying the board may already have changed the status, so it is set back to give each case the
  // same starting point.
  Container(0)->SetStatusEnum(Normal);
  Container(0)->CheckIsHasCompositePiece();
  EXPECT_EQ(Text(GroupsOf(0)), Text(c.after));
  EXPECT_EQ(Container(0)->GetStatusEnum(), c.status);
  EXPECT_EQ(active, c.activeRaised);
  EXPECT_EQ(evaluated, 1 - c.activeRaised) << "the evaluation ends with one of the two";
  // The outline and the board's rules are looked at after a frame has run, once the visuals had a
  // chance to follow the status.
  Frames(1);
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // The outline glows exactly while Active.
  EXPECT_EQ(Container(0)->OutLineImage->node()->activeSelf(), c.status == Active);
}

// Neighbouring groups of one value join first and then the total decides. 4 + 6 sevens are ten of
// one value, so Active; 6 + 4 of two values are also ten but mixed, so Full; 5 + 4 make nine and
// leave the status alone. In the last case the sixes keep the fives apart, and 2 + 3 + 5 = 10
// pieces give Full.
INSTANTIATE_TEST_SUITE_P(
    Cases, Evaluation,
    ::testing::Values(
        EvaluationCase{"TwoGroupsOfSevenMakeTen", {{7, 4}, {7, 6}}, {{7, 10}}, Active, 1},
        EvaluationCase{"TwoGroupsOfSevenUnderTen", {{7, 4}, {7, 2}}, {{7, 6}}, Normal, 0},
        EvaluationCase{"OneGroupOfTen", {{4, 10}}, {{4, 10}}, Active, 1},
        EvaluationCase{"SixAndFourOfTwoValues", {{6, 6}, {4, 4}}, {{6, 6}, {4, 4}}, Full, 0},
        EvaluationCase{"NinePiecesKeepTheStatus", {{2, 5}, {3, 4}}, {{2, 5}, {3, 4}}, Normal, 0},
        EvaluationCase{"ThreeGroupsOfOneValue", {{5, 2}, {5, 3}, {5, 5}}, {{5, 10}}, Active, 1},
        EvaluationCase{
            "SameValueApartStaysApart", {{5, 2}, {6, 3}, {5, 5}}, {{5, 2}, {6, 3}, {5, 5}}, Full, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A face-down group that joins a face-up one below of its value shows its faces with it.
TEST_F(MergeBoardTest, AJoinedFaceDownGroupTakesTheFaceOfTheGroupBelow) {
  // The third field marks a group face down. The later entry lies on top, so the hidden pair joins
  // the three below it and the result is five face up.
  Lay({{Normal, {{4, 3}, {4, 2, true}}}});
  Container(0)->CheckIsHasCompositePiece();
  EXPECT_EQ(Text(GroupsOf(0)), Text({{4, 5}}));
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

TEST_F(MergeBoardTest, CountsAddUpByValueAndAnEmptyContainerHoldsItsPlaceholder) {
  Lay({{Normal, {{3, 2}, {5, 1}, {3, 4}}}, {Normal, {}}});
  // Groups of a value add up even when another value lies between them: 2 + 4 threes give 6.
  EXPECT_EQ(Container(0)->GetListGroupTotalCount(), (std::map<int, int>{{3, 6}, {5, 1}}));
  EXPECT_EQ(Container(0)->GetCurrentListPiecesCount(), 7);
  EXPECT_EQ(Container(1)->GetCurrentListPiecesCount(), 0);
  // An emptied container keeps one group with value -1 and no pieces, so code that takes the last
  // group need not check for an empty list. Whoever sums by value must expect the {-1, 0} entry.
  ASSERT_EQ(Container(1)->ListGroup().size(), 1u);
  EXPECT_EQ(Container(1)->ListGroup()[0]->groupIndex, -1);
  EXPECT_EQ(Container(1)->GetListGroupTotalCount(), (std::map<int, int>{{-1, 0}}));
  EXPECT_TRUE(Container(1)->ListGroup()[0]->ColorSprite.empty());
}

TEST_F(MergeBoardTest, SwitchOutLineWrapsAfterTheLastStyle) {
  // An Active container, because the outline is lit in that status alone.
  Lay({{Active, {{2, 10}}}});
  ContainerPieces* c = Container(0);
  ASSERT_EQ(c->GetStatusEnum(), Active);
  const int styles = static_cast<int>(c->OutLines.size());
  // With a single style the wrap would land on the style it came from and prove nothing.
  ASSERT_GE(styles, 2);
  // Takes styles - 1 steps from style 0: with three styles two calls reach index 2, and the next
  // call returns to 0.
  for (int i = 1; i < styles; ++i) c->SwitchOutLine();
  EXPECT_EQ(c->OutLine, styles - 1);
  EXPECT_TRUE(c->OutLines[styles - 1]->IsPlaying());
  c->SwitchOutLine();
  EXPECT_EQ(c->OutLine, 0);
  EXPECT_TRUE(c->OutLines[0]->IsPlaying());
  EXPECT_FALSE(c->OutLines[styles - 1]->IsPlaying()) << "the old style stops";
}

// --- Colours ---

struct ColourCase {
  // The level's start and end targets as the board setup takes them.
  int from, end;
  // The lowest and highest value with a colour, and the palette index the lowest one gets.
  int firstValue, lastValue, firstEntry;
};

TEST_F(MergeBoardTest, LevelsAlternateBetweenTheTwoHalvesOfThePalette) {
  for (const ColourCase& c :
       {ColourCase{5, 10, 1, 10, 0}, ColourCase{10, 15, 6, 15, 5}, ColourCase{15, 20, 11, 20, 0}}) {
    // The values run from four below the start target up to the end target: 10 to 15 colours 6 to
    // 15, ten in all.
    SCOPED_TRACE(c.from);
    Board()->FirstInitChessboard(c.from, c.end, false);
    const auto& map = Board()->CurrentGroupIndexsMapSprite();
    ASSERT_EQ(map.size(), 10u);
    EXPECT_EQ(map.begin()->first, c.firstValue);
    EXPECT_EQ(map.rbegin()->first, c.lastValue);
    // Colours follow the values in palette order from the first entry. Value 6 has entry 0 + 5 = 5
    // in the first level and entry 5 + 0 = 5 in the second, so a value carried over between these
    // two keeps its colour.
    for (int v = c.firstValue; v <= c.lastValue; ++v)
      EXPECT_EQ(map.at(v), merge::PieceColorsSprites()[c.firstEntry + v - c.firstValue]);
  }
  // Each palette sprite has its target twin and its number colour.
  for (std::size_t i = 0; i < merge::PieceColorsSprites().size(); ++i) {
    const std::string& s = merge::PieceColorsSprites()[i];
    // The two lists are paired by position, so an entry added to or moved in one needs the same
    // change in the other.
    EXPECT_EQ(Board()->PieceColorsSpritesMapPieceColorsSpritesOfTarget().at(s),
              merge::PieceColorsSpritesOfTarget()[i]);
    EXPECT_TRUE(merge::IsPaletteSprite(s));
  }
  EXPECT_EQ(merge::NumberColorOf("pieceColor04"),
            (eng::Color{0x1A / 255.f, 0x23 / 255.f, 0x6E / 255.f, 1.f}));
  EXPECT_EQ(merge::NumberColorOf("pieceColor16"), eng::Color::Black());
}

// --- Pools ---

TEST_F(MergeBoardTest, PoolsGiveBackTheOldestFirstAndQueueAPieceOnce) {
  Chessboard* b = Board();
  Piece* a = b->getContainerPiecesPoolQueue(b->Father());
  Piece* c = b->getContainerPiecesPoolQueue(b->Father());
  // Noted after both pieces exist, so a later rise would mean that a new piece was made instead of
  // a pooled one reused.
  const int made = b->countPieces;
  b->SetContainerPiecesPoolQueue(a);
  b->SetContainerPiecesPoolQueue(a);
  b->SetContainerPiecesPoolQueue(c);
  // Queued twice, a piece would be handed out to two owners. The two entries are a and c.
  EXPECT_EQ(b->ContainerPiecesPoolQueue.size(), 2u) << "returning the same piece twice queues it once";
  // Going back to the pool switches the image off, and taking the piece out again must switch it
  // on, as checked below.
  EXPECT_FALSE(a->PieceImage->enabled);
  EXPECT_EQ(b->getContainerPiecesPoolQueue(b->Father()), a);
  EXPECT_EQ(b->getContainerPiecesPoolQueue(b->Father()), c);
  EXPECT_EQ(b->countPieces, made) << "recycled pieces keep their ids";
  EXPECT_TRUE(a->PieceImage->enabled);

  ContainerPiecesGroup* g = b->getContainerPiecesGroupPoolQueue(Container(0));
  // The pieces are put straight into the group, since it is the group's return that must pass them
  // on to the piece pool.
  g->pieces = {a, c};
  b->SetContainerPiecesGroupPoolQueue(g);
  b->SetContainerPiecesGroupPoolQueue(g);
  // Counts this group alone, because the board may hold other pooled groups.
  EXPECT_EQ(std::count(b->ContainerPiecesGroupPoolQueue.begin(), b->ContainerPiecesGroupPoolQueue.end(), g),
            1);
  EXPECT_TRUE(g->pieces.empty());
  EXPECT_TRUE(b->PieceQueued(a) && b->PieceQueued(c)) << "a pooled group's pieces go back with it";
  // The link to the container is cut, so a pooled group cannot act on the container it used to
  // belong to.
  EXPECT_EQ(g->fatherContainerPieces, nullptr);
}

// Identity rests on the id, which recycling does not change. The hash is built from the same id,
// as hashed containers need equal pieces to hash alike.
TEST_F(MergeBoardTest, PiecesAreTheSameWhenTheirIdsAre) {
  Piece* a = Board()->getContainerPiecesPoolQueue(Board()->Father());
  Piece* b = Board()->getContainerPiecesPoolQueue(Board()->Father());
  std::vector<Piece*> list{a};
  EXPECT_TRUE(ContainsPiece(list, a));
  EXPECT_FALSE(ContainsPiece(list, b));
  EXPECT_FALSE(*a == *b);
  EXPECT_EQ(PieceHash()(a), std::hash<int>()(a->id));
}

// --- Setup ---

TEST_F(MergeBoardTest, TheFirstGameBoardIsTheTutorialOne) {
  // Without a record the board opens with the tutorial: seven ones and three ones, which together
  // make exactly the ten that can be composed.
  Board()->InitChessboard(5, 10, nullptr);
  Frames(1);
  EXPECT_EQ(Text(GroupsOf(0)), Text({{1, 7}}));
  EXPECT_EQ(Text(GroupsOf(1)), Text({{1, 3}}));
  for (int i = 2; i < Chessboard::kContainerCount; ++i) {
    EXPECT_EQ(Container(i)->GetStatusEnum(), Close) << i;
    EXPECT_EQ(Text(GroupsOf(i)), Text({})) << i;
  }
  // With the first handle off, the second container is the one the player can start from.
  EXPECT_FALSE(Board()->ListContainerHandle[0]->switchedOn) << "the first container ignores taps";
  EXPECT_TRUE(Board()->ListContainerHandle[1]->switchedOn);
  // The pieces pop in from 0.5 s, each 0.02 s after the one before, 0.25 s long.
  Piece* first = Container(0)->ListGroup()[0]->pieces[0];
  Piece* seventh = Container(0)->ListGroup()[0]->pieces[6];
  EXPECT_EQ(first->node()->rt.scale.x, 0.f);
  // The first piece starts at 0.5 s and is done at 0.75 s. The seventh starts at 0.5 + 6 * 0.02 =
  // 0.62 s and is done at 0.87 s, hence the further 0.12 s below.
  Seconds(0.5 + 0.25);
  EXPECT_FLOAT_EQ(first->node()->rt.scale.x, 1.f);
  EXPECT_LT(seventh->node()->rt.scale.x, 1.1f);
  Seconds(6 * 0.02);
  EXPECT_FLOAT_EQ(seventh->node()->rt.scale.x, 1.f);
  EXPECT_FALSE(host->Called("CheckIsNeedOrganizeBoard"));
  // Brings the clock from 0.87 s to 1.02 s, just past the second at which the board asks its host.
  Seconds(0.15);
  EXPECT_TRUE(host->Called("CheckIsNeedOrganizeBoard")) << "a second after setup";
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // The next base to unlock shows the black lock.
  EXPECT_EQ(Container(2)->OverImageInnerIcon->sprite, Container(2)->BlackLockSprite);
  EXPECT_EQ(Container(3)->OverImageInnerIcon->sprite, Container(3)->GrayLockSprite);
}

TEST_F(MergeBoardTest, ARecordWithoutContainersGivesARandomOpening) {
  // One board is set up again for all ten combinations, so groups left over from the previous
  // opening would show in the containers that must be empty.
  for (int seed : {1, 2, 3, 4, 5}) {
    for (int from : {5, 10}) {
      SCOPED_TRACE(std::to_string(seed) + " from " + std::to_string(from));
      eng::Random::Shared().Seed(seed);
      GameClassicData r = GameClassicData::Defaults();
      // Without this flag the defaults could lead to the tutorial board instead of the random one.
      r.IsFirstGame = false;
      Board()->InitChessboard(from, from + 5, &r);
      for (int i = 0; i < Chessboard::kContainerCount; ++i) {
        const auto groups = GroupsOf(i);
        if (i < 4) {
          ASSERT_EQ(groups.size(), 1u) << i;
          EXPECT_GE(groups[0].count, 1);
          EXPECT_LE(groups[0].count, 4);
          // Opening values stay in the low end of the level's range: a start target of 5 deals 1
          // to 3, and 10 deals 6 to 8.
          EXPECT_GE(groups[0].value, from - 4);
          EXPECT_LE(groups[0].value, from - 2);
        } else {
          EXPECT_TRUE(groups.empty()) << i;
        }
      }
      EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen);
      EXPECT_EQ(Container(9)->GetStatusEnum(), Close);
      EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
    }
  }
}

// The same seed opens the same board: a deal can be replayed.
TEST_F(MergeBoardTest, TheSeedDecidesTheOpening) {
  auto opening = [this](int seed) {
    // The generator is shared, so it is seeded right before the deal; a draw in between would
    // shift the result.
    eng::Random::Shared().Seed(seed);
    // Goes straight to the dealing step and leaves out the record.
    Board()->FirstInitChessboard(5, 10, false);
    std::string all;
    // The first four containers are the ones that get pieces in an opening.
    for (int i = 0; i < 4; ++i) all += Text(GroupsOf(i));
    return all;
  };
  EXPECT_EQ(opening(11), opening(11));
}

struct RoundTripCase {
  const char* name;
  std::vector<C> board;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public MergeBoardTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Saves a laid board, restores it on a second host and compares the two while both are alive, so
// the original board itself is the reference.
TEST_P(RoundTrip, ASavedBoardComesBackGroupByGroup) {
  const RoundTripCase& c = GetParam();
  Lay(c.board);
  GameClassicData saved;
  Board()->WriteBoard(saved);
  Host other(eng::Engine::Get().root(), "UIMergeHost2");
  other.board->InitChessboard(5, 10, &saved);
  Frames(1);
  for (int i = 0; i < Chessboard::kContainerCount; ++i) {
    EXPECT_EQ(Text(Groups(other.board->ListContainerPiece()[i])), Text(GroupsOf(i))) << i;
    EXPECT_EQ(other.board->ListContainerPiece()[i]->GetStatusEnum(), Container(i)->GetStatusEnum()) << i;
  }
  GameClassicData again;
  // Saving the restored board again and comparing whole records catches stored fields that the
  // text of the groups does not show.
  other.board->WriteBoard(again);
  EXPECT_EQ(again, saved);
  EXPECT_EQ(BrokenRules(other.board), std::vector<std::string>{});
}

// "OpenedDisposable" has container 8 opened and 9 waiting, where a fresh board has 8 waiting and 9
// closed, so a restore that fell back on the starting statuses would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(RoundTripCase{"FaceUpAndFaceDown", {{Normal, {{5, 3}, {7, 2, true}}}}},
                      RoundTripCase{"PlaceholderOnly", {{Normal, {}}, {Normal, {{2, 1}}}}},
                      RoundTripCase{"FullAndActive", {{Full, {{3, 6}, {4, 4}}}, {Active, {{2, 10}}}}},
                      RoundTripCase{"OpenedDisposable",
                                    {{Normal, {{1, 1}}},
                                     {Normal, {}},
                                     {Normal, {}},
                                     {Normal, {}},
                                     {WaitOpen, {}},
                                     {Close, {}},
                                     {Close, {}},
                                     {Close, {}},
                                     {Normal, {{3, 4}, {2, 1}}},
                                     {WaitOpen, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeBoardTest, ARestoredActiveContainerLightsTheComposeButton) {
  int active = 0;
  eng::LifeToken life;
  // Subscribed before the restore, because the event is raised while the board is being set up.
  GameEvents::Instance().ActiveCompositingCallBack.Add([&] { ++active; }, life);
  GameClassicData r = Record({{Active, {{6, 10}}}});
  Board()->InitChessboard(5, 10, &r);
  EXPECT_EQ(Container(0)->GetStatusEnum(), Active);
  // At least once, as restoring may evaluate the container more than one time.
  EXPECT_GE(active, 1);
  EXPECT_TRUE(Board()->DriverState()["compose"].get<bool>());
}

// Stored boards are read field by field: nothing stored can leave a container without its group,
// a value without its colour, or more than ten pieces in a group.
struct DamageCase {
  const char* name;
  // Spoils the decoded record, not its text, so the board's own bounds are tested without the text
  // reader stepping in.
  std::function<void(GameClassicData&)> damage;
  // Both lists may be shorter than the board; containers beyond their end are not compared.
  std::vector<std::vector<G>> expected;  // the first containers
  std::vector<ContainerStatusEnum> statuses;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class StoredBoard : public MergeBoardTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StoredBoard, IsReadWithinTheBoardsBounds) {
  const DamageCase& c = GetParam();
  // A sound base of three containers that each case changes in one respect, so what it leaves
  // alone must still come back.
  GameClassicData r = Record({{Normal, {{3, 2}}}, {Normal, {{4, 1}}}, {Normal, {}}});
  c.damage(r);
  Board()->InitChessboard(5, 10, &r);
  Frames(1);
  for (std::size_t i = 0; i < c.expected.size(); ++i)
    EXPECT_EQ(Text(GroupsOf(int(i))), Text(c.expected[i])) << i;
  for (std::size_t i = 0; i < c.statuses.size(); ++i)
    EXPECT_EQ(Container(int(i))->GetStatusEnum(), c.statuses[i]) << i;
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
  // The level colours 1 to 10, so this range also covers values below and above the map, and those
  // must get a palette sprite too.
  for (int v = -10; v <= 30; ++v) EXPECT_TRUE(merge::IsPaletteSprite(Board()->SpriteOf(v))) << v;
}

// A count of 50 is cut to ten, which makes the container Active, while counts of -3 and 0 drop the
// group. Statuses 9 and -1 fall back to what the container has in the scene: Normal for 0, Close
// for 4. A value of 40 is kept although the level has no colour for it, and a stored -1 leaves the
// container empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredBoard,
    ::testing::Values(
        DamageCase{"FewerContainersThanTheBoard",
                   [](GameClassicData& r) { r.Containers->resize(2); },
                   {{{3, 2}}, {{4, 1}}, {}, {}},
                   {Normal, Normal, Normal, Normal, Close, Close, Close, Close, WaitOpen, Close}},
        DamageCase{"MoreContainersThanTheBoard",
                   [](GameClassicData& r) {
                     for (int i = 0; i < 5; ++i)
                       r.Containers->push_back({10 + i, 1, 1, {{0, 2, "pieceColor01", 9}}});
                   },
                   {{{3, 2}}, {{4, 1}}},
                   {Normal, Normal}},
        DamageCase{"PieceCountsOutOfRange",
                   [](GameClassicData& r) {
                     (*r.Containers)[0].Groups = {{0, 3, "pieceColor03", 50}, {0, 5, "pieceColor05", -3}};
                     (*r.Containers)[1].Groups = {{0, 4, "pieceColor04", 0}};
                   },
                   {{{3, 10}}, {}},
                   {Active, Normal}},
        DamageCase{"UnknownStatusReadsAsTheScenes",
                   [](GameClassicData& r) {
                     (*r.Containers)[0].StatusEnum = 9;
                     (*r.Containers)[4].StatusEnum = -1;
                   },
                   {{{3, 2}}},
                   {Normal, Normal, Normal, Normal, Close}},
        DamageCase{"UnknownColourNamesAndValuesOutsideTheMap",
                   [](GameClassicData& r) {
                     r.GroupIndexMapSpriteName = std::map<int, std::string>{{3, "pieceColor99"}, {4, ""}};
                     (*r.Containers)[2].Groups = {{0, 40, "nothing", 2}};
                   },
                   {{{3, 2}}, {{4, 1}}, {{40, 2}}},
                   {Normal, Normal, Normal}},
        DamageCase{"PlaceholderValuesAreNotRestored",
                   [](GameClassicData& r) {
                     (*r.Containers)[0].Groups = {{0, -1, "", 3}};
                   },
                   {{}},
                   {Normal}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored colour name that is a palette sprite wins over the level's colour for that value.
TEST_F(MergeBoardTest, StoredColourNamesAreLaidOverTheLevelsColours) {
  GameClassicData r = Record({{Normal, {{3, 2}}}});
  // One name from the palette and one outside it, to show that entries are judged one by one and a
  // bad one does not discard its neighbour.
  r.GroupIndexMapSpriteName = std::map<int, std::string>{{3, "pieceColor12"}, {4, "pieceColor99"}};
  Board()->InitChessboard(5, 10, &r);
  EXPECT_EQ(Board()->SpriteOf(3), "pieceColor12");
  EXPECT_EQ(Board()->SpriteOf(4), merge::PaletteSpriteForValue(4, 5));
  // The piece itself must wear the stored colour, so the names have to be laid over before the
  // groups are built.
  EXPECT_EQ(Container(0)->ListGroup()[0]->pieces[0]->PieceImage->sprite, "pieceColor12");
}

// Damaged stored text: the board starts afresh at the stored targets, and says so in the log.
TEST_F(MergeBoardTest, ADamagedStoredBoardIsLoggedAndTheBoardSetUpFresh) {
  // The damage goes deeper from line to line: the containers are no list, the groups are no list,
  // the containers are plain numbers, a value is text, and a count is too large for an integer.
  const char* damaged[] = {
      R"({"StartTarget":10,"EndTarget":15,"CurrentTarget":10,"Containers":"lots"})",
      R"({"StartTarget":10,"EndTarget":15,"CurrentTarget":10,"Containers":[{"StatusEnum":1,"Groups":{"a":1}}]})",
      R"({"StartTarget":10,"EndTarget":15,"CurrentTarget":10,"Containers":[7,8]})",
      R"({"StartTarget":10,"EndTarget":15,"CurrentTarget":10,"Containers":[{"StatusEnum":1,"Groups":[{"GroupIndex":"x","PieceCount":2}]}]})",
      R"({"StartTarget":10,"EndTarget":15,"CurrentTarget":10,"Containers":[{"StatusEnum":1,"Groups":[{"GroupIndex":3,"PieceCount":1e300}]}]})",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // Drops the data already read, so that the next access reads the text stored below.
    UserData::ResetForTests();
    eng::SettingsStore::Get().SetString(PrefsStore::kGameClassicDataKey, text);
    // Empties the log, so the error count below belongs to this read alone.
    eng::Log::TakeLines();
    auto r = UserData::GameClassicData();
    // The containers and the colour names go together, since half a board would not be usable,
    // while the targets beside them are kept.
    EXPECT_FALSE(r->Containers);
    EXPECT_FALSE(r->GroupIndexMapSpriteName);
    EXPECT_EQ(r->StartTarget, 10) << "the rest of the record stands";
    EXPECT_EQ(gametest::ErrorCount(), 1);
    Board()->InitChessboard(r->StartTarget, r->EndTarget, r.get());
    for (int i = 0; i < 4; ++i) {
      const auto groups = GroupsOf(i);
      ASSERT_EQ(groups.size(), 1u);
      // Values 6 to 8 belong to a start target of 10, so the fresh board was dealt for the stored
      // level and not for the first one.
      EXPECT_GE(groups[0].value, 6);
      EXPECT_LE(groups[0].value, 8);
    }
  }
  // Numbers too large for the game read as unreadable, not as garbage.
  UserData::ResetForTests();
  // 1e30 does not fit an integer and reads as 0, but 15.0 is a whole number and is accepted as 15.
  eng::SettingsStore::Get().SetString(
      PrefsStore::kGameClassicDataKey,
      R"({"Score":1e30,"StartTarget":15.0,"EndTarget":20,"CurrentTarget":15})");
  EXPECT_EQ(UserData::GameClassicData()->Score, 0);
  EXPECT_EQ(UserData::GameClassicData()->StartTarget, 15);
}

// The placeholder is in every list from the first moment: a tap in the first frame finds it.
TEST_F(MergeBoardTest, APlaceholderIsInItsListFromTheStart) {
  GameClassicData r = Record({{Normal, {{3, 2}}}, {Normal, {}}});
  Board()->InitChessboard(5, 10, &r);
  // Checked before a frame has run, because a placeholder added one frame late would leave the
  // list empty for an early tap.
  for (ContainerPieces* c : Board()->ListContainerPiece()) EXPECT_FALSE(c->ListGroup().empty()) << c->index;
  Frames(1);
  // The first tap picks the group up and the second drops it on the empty container, whose
  // placeholder has to be there to receive it.
  Tap(0);
  Tap(1);
  EXPECT_TRUE(Board()->IsBusy()) << "the drop was taken: the group flies";
  // Gives the flight time to end; the groups are compared after the pieces have landed.
  Seconds(1);
  EXPECT_EQ(Text(GroupsOf(0)), Text({}));
  EXPECT_EQ(Text(GroupsOf(1)), Text({{3, 2}}));
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

TEST_F(MergeBoardTest, TheBoardReportsEveryMinuteAndSavesWhenTheAppPauses) {
  Lay({{Normal, {{3, 2}}}});  // 1.2 s after the board started
  // 1.2 + 58.7 = 59.9 s, just short of the minute; the next 0.2 s cross it at 60.1 s.
  Seconds(58.7);
  EXPECT_FALSE(Logged("INFO: tracker: event mystery_mins_1_d7"));
  Seconds(0.2);
  EXPECT_EQ(Count("INFO: tracker: event mystery_mins_1_d7"), 1);
  // Reaches 120.1 s. The event keeps its name, so the second minute shows as a count of two.
  Seconds(60);
  EXPECT_EQ(Count("INFO: tracker: event mystery_mins_1_d7"), 2);
  eng::Engine::Get().NotifyPause(true);
  EXPECT_TRUE(Logged("INFO: 游戏已关闭"));
  EXPECT_TRUE(host->Called("SaveProgressGameOfClassic"));
  // Forgets the save made on pausing, so a call found below could come from resuming alone.
  host->calls.clear();
  eng::Engine::Get().NotifyPause(false);
  EXPECT_FALSE(host->Called("SaveProgressGameOfClassic")) << "resuming does nothing";
}

}  // namespace
}  // namespace mergetest
