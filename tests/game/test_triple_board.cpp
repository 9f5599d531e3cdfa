// The board of the triple-tile mode: taps, the row, covering and eliminations on the virtual clock.
#include "engine/core/DrawList.h"
#include "engine/tween/Ease.h"
#include "test_triple_support.h"

namespace triple {
namespace {

const std::string A = "Tile01", B = "Tile02", C = "Tile03", D = "Tile04", E = "Tile05", F = "Tile06",
                  G = "Tile07", H = "Tile08";

struct RowCase {
  const char* name;
  std::vector<std::string> types;
  std::vector<int> taps;          // all but the last settle first
  std::vector<int> rowAfterLast;  // the row right after the last tap
  std::vector<int> rowAtTheEnd;   // the row once everything has settled
  int eliminated;
  bool failed;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowRules : public TripleTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowRules, LastTapLandsAndTheRowEndsAsTheRulesSay) {
  const RowCase& c = GetParam();
  WriteLayout(1, FlatLayout(c.types));
  Open(1);
  for (std::size_t i = 0; i + 1 < c.taps.size(); ++i) TapAndSettle(c.taps[i]);
  eng::Log::TakeLines();
  Tap(c.taps.back());
  EXPECT_EQ(Row(), c.rowAfterLast);
  EXPECT_TRUE(Board()->IsBusy());
  Frames(5);
  EXPECT_FALSE(gametest::Logged("INFO: wallet: ShowRevivePanel")) << "the settle check waits 0.1 s";
  Frames(1);
  EXPECT_FALSE(Board()->IsBusy());
  EXPECT_EQ(gametest::Logged("INFO: wallet: ShowRevivePanel"), c.failed);
  EXPECT_EQ(gametest::Logged("INFO: 游戏失败~"), c.failed);
  Seconds(2);
  EXPECT_EQ(Row(), c.rowAtTheEnd);
  EXPECT_EQ(Board()->EliminatedCount(), c.eliminated);
  // Every tile of the row ends on the slot of its index.
  for (std::size_t i = 0; i < c.rowAtTheEnd.size(); ++i)
    EXPECT_TRUE(
        Near(Tile(c.rowAtTheEnd[i])->node()->worldPosition(), Board()->CollectionSlotPosition(int(i))))
        << "row index " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowRules,
    ::testing::Values(
        // A, A, B and a third A: it goes in at index 2, B makes room, the A's go, B returns to slot 0.
        RowCase{"TripleBesideAnother", {A, A, B, A, C, C, C}, {0, 1, 2, 3}, {0, 1, 3, 2}, {2}, 3, false},
        // Seven tiles, no C among them: the eighth fills the row and the level fails 0.1 s later.
        RowCase{"EighthWithoutTripleFails",
                {A, A, B, B, D, D, E, C},
                {0, 1, 2, 3, 4, 5, 6, 7},
                {0, 1, 2, 3, 4, 5, 6, 7},
                {0, 1, 2, 3, 4, 5, 6, 7},
                0,
                true},
        // Seven tiles with two D: the eighth tile completes the D's and the game goes on with five.
        RowCase{"EighthCompletingATripleGoesOn",
                {A, A, B, B, D, D, E, D, F},
                {0, 1, 2, 3, 4, 5, 6, 7},
                {0, 1, 2, 3, 4, 5, 7, 6},
                {0, 1, 2, 3, 6},
                3,
                false},
        // A new type always goes to the right end.
        RowCase{"NewTypesQueueAtTheEnd", {A, B, C, A}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, 0, false},
        RowCase{"SameTypeJoinsItsGroup", {A, B, C, B}, {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 1, 3, 2}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Taps 0.1 s apart: a tile still flying in when a newcomer pushes it right ends on its new slot, not on
// the one its flight was aimed at.
TEST_F(TripleTest, QuickTapsEndOnTheSlotsOfTheirIndices) {
  WriteLayout(1, FlatLayout({A, B, A, C, B, D}));
  Open(1);
  for (int t : {0, 1, 2, 3, 4, 5}) {
    Tap(t);
    Frames(6);
  }
  EXPECT_EQ(Row(), (std::vector<int>{0, 2, 1, 4, 3, 5}));
  Seconds(1);
  for (std::size_t i = 0; i < Row().size(); ++i)
    EXPECT_TRUE(Near(Tile(Row()[i])->node()->worldPosition(), Board()->CollectionSlotPosition(int(i))))
        << "row index " << i << ", tile " << Row()[i];
}

TEST_F(TripleTest, TheTripleHidesAtThreeQuartersOfASecondAndTheRowTakesTapsAtATenth) {
  WriteLayout(1, FlatLayout({A, A, B, A, C, C, C}));
  Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  TapAndSettle(2);
  eng::Log::TakeLines();
  Tap(3);
  Frames(6);
  // 0.1 s: the triple has left the row and the board takes taps, the tiles still showing.
  EXPECT_EQ(Row(), std::vector<int>{2});
  EXPECT_FALSE(Board()->IsBusy());
  EXPECT_TRUE(Tile(3)->node()->activeSelf());
  Frames(38);  // 0.7333 s
  for (int t : {0, 1, 3}) EXPECT_TRUE(Tile(t)->node()->activeSelf());
  EXPECT_FALSE(gametest::Logged("INFO: sound: play composite"));
  Frames(1);  // 0.75 s
  for (int t : {0, 1, 3}) {
    EXPECT_FALSE(Tile(t)->node()->activeSelf());
    EXPECT_EQ(Tile(t)->node()->parent(), Board()->finishCollection);
  }
  EXPECT_TRUE(gametest::Logged("INFO: sound: play composite"));
  EXPECT_EQ(Board()->EliminatedCount(), 3);
  // Credited where the middle tile of the triple stood.
  eng::Vec3 p = Board()->CollectionSlotPosition(1), got;
  int credits = 0;
  for (auto& l : eng::Log::Lines())
    if (std::sscanf(l.c_str(), "INFO: wallet: OnTilesEliminated(%f, %f, %f)", &got.x, &got.y, &got.z) == 3)
      ++credits;
  EXPECT_EQ(credits, 1);
  EXPECT_TRUE(Near(got, p));
}

TEST_F(TripleTest, TheTilesOfATripleGatherOnTheSecondOne) {
  WriteLayout(1, FlatLayout({A, B, A, A, C, C, C}));
  Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  TapAndSettle(2);  // row: A0 A2 B1
  Tap(3);           // A3 goes to index 2; B slides to 3
  Seconds(0.6);
  eng::Vec3 second = Board()->CollectionSlotPosition(1);
  EXPECT_FALSE(Near(Tile(0)->node()->worldPosition(), second));
  Frames(8);  // 0.7333 s: on the way
  EXPECT_FALSE(Near(Tile(3)->node()->worldPosition(), second));
  EXPECT_TRUE(Near(Tile(2)->node()->worldPosition(), second)) << "the second one stays put";
  Frames(1);
  EXPECT_TRUE(Near(Tile(0)->node()->worldPosition(), second));
  EXPECT_TRUE(Near(Tile(3)->node()->worldPosition(), second));
}

TEST_F(TripleTest, ATapWithinATenthOfASecondIsDroppedWhateverItHits) {
  WriteLayout(1, FlatLayout({A, B, C, D}));
  Open(1);
  Tap(0);
  Tap(1);
  Frames(5);
  Tap(2);
  EXPECT_EQ(Row(), std::vector<int>{0});
  EXPECT_EQ(Count("INFO: sound: play ClickPiece"), 1) << "dropped taps make no sound";
  Frames(1);
  Tap(3);
  EXPECT_EQ(Row(), (std::vector<int>{0, 3}));
}

TEST_F(TripleTest, ARowTileOrACoveredTileTakesNoTap) {
  WriteFixture(1, "cover_two_over_one");
  Open(1);
  // A covered tile refuses a tap even if one reached it.
  Tile(0)->OnTileClick();
  EXPECT_TRUE(Row().empty());
  EXPECT_FALSE(Board()->IsBusy());
  TapAndSettle(1);
  eng::Log::TakeLines();
  Tap(1);  // now in the row
  EXPECT_EQ(Row(), std::vector<int>{1});
  EXPECT_FALSE(Board()->IsBusy());
  EXPECT_FALSE(gametest::Logged("INFO: sound: play ClickPiece"));
}

TEST_F(TripleTest, ATileUnderTwoOpensOnlyWhenBothHaveLeft) {
  WriteFixture(1, "cover_two_over_one");
  Open(1);
  TripleTile* under = Tile(0);
  EXPECT_TRUE(under->isCovered);
  EXPECT_TRUE(under->mask->node()->activeSelf());
  Tap(1);
  // The tiles beneath hear of it at the tap, before the flight ends.
  EXPECT_TRUE(under->isCovered);
  EXPECT_TRUE(under->mask->node()->activeSelf());
  EXPECT_FALSE(under->ReactsToTaps());
  Seconds(0.5);
  Tap(2);
  EXPECT_FALSE(under->isCovered);
  EXPECT_FALSE(under->mask->node()->activeSelf());
  EXPECT_TRUE(under->ReactsToTaps());
  Seconds(0.5);
  Tap(0);
  EXPECT_EQ(Row(), (std::vector<int>{1, 2, 0}));
}

TEST_F(TripleTest, WithoutANetworkATapOnlyShowsTheToast) {
  WriteLayout(1, FlatLayout({A, B}));
  Open(1);
  eng::Network::SetOverride(false);
  Tap(0);
  EXPECT_TRUE(Row().empty());
  EXPECT_FALSE(Board()->IsBusy());
  EXPECT_FALSE(gametest::Logged("INFO: sound: play ClickPiece"));
  auto* context = GameContext::Instance();
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "Request failed check the network");
}

TEST_F(TripleTest, ATileTappedFromATemporarySlotJoinsItsTypeInTheRow) {
  WriteLayout(1, FlatLayout({A, A, B, C}));
  Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  Board()->ParkInTemporarySlot(Tile(0), 0);
  Seconds(0.2);
  EXPECT_EQ(Row(), std::vector<int>{1});
  EXPECT_EQ(Temporary(), std::vector<int>{0});
  EXPECT_TRUE(Near(Tile(0)->node()->worldPosition(), Board()->TemporarySlotPosition(0)));
  TapAndSettle(2);
  Tap(0);
  EXPECT_TRUE(Temporary().empty());
  EXPECT_EQ(Row(), (std::vector<int>{1, 0, 2}));
  Seconds(0.5);
  EXPECT_TRUE(Near(Tile(0)->node()->worldPosition(), Board()->CollectionSlotPosition(1)));
  EXPECT_TRUE(Near(Tile(2)->node()->worldPosition(), Board()->CollectionSlotPosition(2)));
}

TEST_F(TripleTest, UndoMemoryHoldsTheLastPlainTapAndEmptiesAfterATriple) {
  WriteLayout(1, FlatLayout({A, A, B, A, C, C, C}));
  auto w = Open(1);
  TapAndSettle(0);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, Tile(0));
  TapAndSettle(2);
  Tap(1);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, Tile(2)) << "set only by the settle check";
  Seconds(0.5);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, Tile(1));
  Tap(3);
  Seconds(0.5);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, Tile(1)) << "a triple's tap sets nothing";
  Seconds(0.3);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, nullptr);
}

struct SpecialCase {
  const char* name;
  std::string special;
  bool last;
  const char* bonusLine;
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialTriples : public TripleTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialTriples, PayTheirBonusUnlessTheyEndTheLevel) {
  const SpecialCase& c = GetParam();
  WriteLayout(1, FlatLayout({c.special, c.special, c.special, A, A, A}));
  Open(1);
  std::vector<int> special = {0, 1, 2}, plain = {3, 4, 5};
  for (int t : c.last ? plain : special) TapAndSettle(t);
  Seconds(0.5);
  EXPECT_EQ(Count(c.bonusLine), c.last ? 0 : 1);
  EXPECT_FALSE(gametest::Logged("INFO: 游戏通关~"));
  const bool amount = c.special == "Amount";
  EXPECT_EQ(PopupShows("bonus"), amount && !c.last);
  EXPECT_EQ(Wallet()->model->pigProgress, !amount && !c.last ? 3 : 0);
  // The bonus pop-up takes the taps until the player answers it.
  if (PopupShows("bonus")) {
    Tap(c.last ? 0 : 3);
    EXPECT_TRUE(Row().empty());
    TapButton(Wallet()->View->btn_CongratulationsOfGiveUp);
    EXPECT_FALSE(PopupShows("bonus"));
  }
  for (int t : c.last ? special : plain) TapAndSettle(t);
  Seconds(0.5);
  EXPECT_TRUE(gametest::Logged("INFO: 游戏通关~"));
  EXPECT_EQ(Count(c.bonusLine), c.last ? 0 : 1) << "the triple that clears the board pays no bonus";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialTriples,
    ::testing::Values(SpecialCase{"AmountFirst", "Amount", false, "INFO: wallet: OnAmountTilesEliminated"},
                      SpecialCase{"AmountLast", "Amount", true, "INFO: wallet: OnAmountTilesEliminated"},
                      SpecialCase{"PigFirst", "Pig", false, "INFO: wallet: AddPigProgress(3)"},
                      SpecialCase{"PigLast", "Pig", true, "INFO: wallet: AddPigProgress(3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TripleTest, ReturnToBoardCoversAgainAndFliesHome) {
  WriteFixture(1, "cover_two_over_one");
  Open(1);
  TripleTile* top = Tile(1);
  const eng::Vec3 home = top->node()->worldPosition();
  eng::Node* father = top->node()->parent();
  TapAndSettle(1);
  TapAndSettle(2);
  EXPECT_FALSE(Tile(0)->isCovered);
  top->ReturnToBoard(Board()->allTripleTileOfPiece);
  EXPECT_TRUE(Tile(0)->isCovered);
  EXPECT_EQ(Tile(0)->overThisTripleTileOfPieces->size(), 1u);
  EXPECT_TRUE(top->ReactsToTaps());
  EXPECT_EQ(Row(), std::vector<int>{2});
  Seconds(1.5);
  EXPECT_TRUE(Near(top->node()->worldPosition(), home));
  EXPECT_EQ(top->node()->parent(), father);
  EXPECT_TRUE(Near(Tile(2)->node()->worldPosition(), Board()->CollectionSlotPosition(0)));
  // Tapped away again, it uncovers the tile beneath once more.
  Tap(1);
  EXPECT_FALSE(Tile(0)->isCovered);
}

TEST_F(TripleTest, TheBoardReportsEveryMinuteWhileItIsOpen) {
  WriteLayout(1, FlatLayout({A, B}));
  Open(1);
  Seconds(59.9);
  EXPECT_EQ(Count("INFO: tracker: event classic_mins_1_d7"), 0);
  Seconds(0.2);
  EXPECT_EQ(Count("INFO: tracker: event classic_mins_1_d7"), 1);
  Seconds(60);
  EXPECT_EQ(Count("INFO: tracker: event classic_mins_1_d7"), 2);
  UIManager::CloseUI<UITripleTileWindow>();
  Seconds(120);
  EXPECT_EQ(Count("INFO: tracker: event classic_mins_1_d7"), 2);
}

// --- Faults mended: where a triple gathers, how long the row slides, how row tiles are drawn. ---

// How far a tile has come from `from` towards `to`, as a fraction of the way.
float Along(const TripleTile* t, eng::Vec3 from, eng::Vec3 to) {
  const eng::Vec2 way = (to - from).xy(), done = (t->node()->worldPosition() - from).xy();
  return (done.x * way.x + done.y * way.y) / (way.x * way.x + way.y * way.y);
}
float OutQuad(float t) { return eng::Ease::Evaluate(eng::EaseType::OutQuad, t); }

// A second triple right behind the first: its tiles meet where its second tile stands, whether or not
// the first triple's slide has moved it, and the credit is paid there.
class BackToBackTriples : public TripleTest, public ::testing::WithParamInterface<double> {};

TEST_P(BackToBackTriples, GatherOnTheSecondTileWhereItStands) {
  WriteLayout(1, FlatLayout({A, A, B, B, A, B}));
  auto w = Open(1);
  for (int t : {0, 1, 2, 3}) TapAndSettle(t);  // A0 A1 B2 B3
  Tap(4);                                      // the A's go
  Seconds(GetParam());
  eng::Log::TakeLines();
  Tap(5);  // B2 B3 B5: the second is B3
  Seconds(0.6);
  const eng::Vec3 second = Tile(3)->node()->worldPosition();
  Seconds(0.2);
  for (int t : {2, 3, 5}) {
    EXPECT_FALSE(Tile(t)->node()->activeSelf()) << t;
    EXPECT_TRUE(Near(Tile(t)->node()->worldPosition(), second)) << "tile " << t;
  }
  // The last credit is the B's.
  eng::Vec3 credited, got;
  bool paid = false;
  for (auto& l : eng::Log::Lines())
    if (std::sscanf(l.c_str(), "INFO: wallet: OnTilesEliminated(%f, %f, %f)", &got.x, &got.y, &got.z) == 3)
      credited = got, paid = true;
  ASSERT_TRUE(paid);
  EXPECT_TRUE(Near(credited, second));
  EXPECT_TRUE(Near(w->View->go_ClearEffect2->worldPosition(), second)) << "the second effect plays there";
}

INSTANTIATE_TEST_SUITE_P(Delays, BackToBackTriples, ::testing::Values(0.3, 0.7), [](const auto& info) {
  return info.param < 0.5 ? "WithinTheFirstsSlide" : "AfterIt";
});

TEST_F(TripleTest, ANewcomerPushesItsNeighbourRightInATenthOfASecond) {
  WriteLayout(1, FlatLayout({A, B, A}));
  Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  const eng::Vec3 from = Board()->CollectionSlotPosition(1), to = Board()->CollectionSlotPosition(2);
  Tap(2);
  Frames(3);
  EXPECT_NEAR(Along(Tile(1), from, to), OutQuad(0.5f), 0.03f);
  Frames(3);
  EXPECT_NEAR(Along(Tile(1), from, to), 1.f, 1e-3f);
}

TEST_F(TripleTest, TheRowClosesUpInHalfASecondAfterATriple) {
  WriteLayout(1, FlatLayout({A, A, B, A}));
  Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  Tap(3);  // B is pushed to slot 3, then slides home when the A's are gone at 0.75 s
  Seconds(0.75);
  const eng::Vec3 from = Board()->CollectionSlotPosition(3), to = Board()->CollectionSlotPosition(0);
  EXPECT_NEAR(Along(Tile(2), from, to), 0.f, 0.03f);
  Seconds(0.25);
  EXPECT_NEAR(Along(Tile(2), from, to), OutQuad(0.5f), 0.03f);
  Seconds(0.27);
  EXPECT_NEAR(Along(Tile(2), from, to), 1.f, 1e-3f);
}

TEST_F(TripleTest, MoveOutAndUndoCloseTheRowUpInOneSecond) {
  WriteLayout(1, FlatLayout({A, B, C, D, E, F, G}));
  auto w = Open(1);
  for (int t : {0, 1, 2, 3, 4}) TapAndSettle(t);
  w->MoveOutTiles(true);
  eng::Vec3 from = Board()->CollectionSlotPosition(3), to = Board()->CollectionSlotPosition(0);
  Seconds(0.5);
  EXPECT_NEAR(Along(Tile(3), from, to), OutQuad(0.5f), 0.03f);
  Seconds(0.52);
  EXPECT_NEAR(Along(Tile(3), from, to), 1.f, 1e-3f);
  // Undo: the tile flies home in 0.2 s, then the row closes up in 1 s.
  WriteLayout(2, FlatLayout({A, B, A}));
  UIManager::CloseUI<UITripleTileWindow>();
  w = Open(2);
  TapAndSettle(0);
  TapAndSettle(1);
  TapAndSettle(2);  // A0 A2 B1: Undo would return A2
  w->UndoLastTile(true);
  from = Board()->CollectionSlotPosition(2), to = Board()->CollectionSlotPosition(1);
  Seconds(0.2);
  EXPECT_NEAR(Along(Tile(1), from, to), 0.f, 0.03f);
  Seconds(0.5);
  EXPECT_NEAR(Along(Tile(1), from, to), OutQuad(0.5f), 0.03f);
  Seconds(0.52);
  EXPECT_NEAR(Along(Tile(1), from, to), 1.f, 1e-3f);
}

TEST_F(TripleTest, RowTilesAreDrawnAboveEverySlotFrameAtFullBrightness) {
  WriteLayout(1, FlatLayout({A, B, C, A, D}));
  Open(1);
  for (int t : {0, 1, 2, 3, 4}) TapAndSettle(t);  // B and C slid one slot right
  Seconds(0.5);
  const auto items = eng::BuildDrawList(eng::Engine::Get().root());
  auto at = [&](const eng::Node* n) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].node == n) return static_cast<int>(i);
    return -1;
  };
  int lastFrame = -1;
  for (eng::Node* slot : Board()->collectionSlotsList) lastFrame = std::max(lastFrame, at(slot));
  ASSERT_GE(lastFrame, 0);
  for (int t : Row()) {
    TripleTile* tile = Tile(t);
    EXPECT_GT(at(tile->node()), lastFrame) << "tile " << t;
    EXPECT_FALSE(tile->mask->node()->activeSelf()) << t;
    EXPECT_EQ(tile->selfColor->color, eng::Color::White()) << t;
    EXPECT_EQ(items[at(tile->node())].alpha, 1.f) << t;
    EXPECT_EQ(tile->node()->parent(), Board()->rowTiles) << t;
  }
}

}  // namespace
}  // namespace triple
