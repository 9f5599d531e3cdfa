// The dead-end hint of the triple-tile window, played on the virtual clock: a board brought to a dead
// end, a board that stays clearable, the props it points at, the switch, the budget, and answers that
// come for a board that has moved on.
#include "audio_text/LocalizedString.h"
#include "engine/core/Button.h"
#include "test_triple_support.h"
#include "tiles/DeadEndHint.h"

namespace triple {
namespace {

class DeadEndTest : public TripleTest {
 public:
  static constexpr float kSettle = 0.1f;
  static DeadEndHint* Hint() { return Current()->deadEndHint; }
  static bool Shows() { return Hint()->Showing() && Hint()->banner->activeInHierarchy(); }
  static std::string Text() { return Hint()->text->text; }
  static UITripleTileView* View() { return Current()->View; }
  // A pointed-at button breathes: between frames of its pulse it is larger than at rest.
  static bool Pulses(eng::Button* b) { return b->node()->rt.scale.x > 1.001f; }
  // Taps, lets the settle check run, and waits for the worker's answer without moving the clock.
  static void TapToSettle(int i) {
    Tap(i);
    Seconds(kSettle + eng::Engine::kFixedDt);
    Hint()->WaitForTests();
  }
  // Taps and steps frame by frame until the settle check has asked; the frames it took.
  static int TapUntilAsked(int i) {
    Tap(i);
    int frames = 0;
    while (!Hint()->Pending() && frames < 60) {
      Frames(1);
      ++frames;
    }
    return frames;
  }
  // The dead-end fixture: tiles 12 to 17 are six open singles; their other two lie under three tiles
  // of a seventh type. Five singles leave room for that triple; the sixth does not.
  std::shared_ptr<UITripleTileWindow> OpenDeadEnd() {
    WriteFixture(1, "dead_end");
    auto w = Open(1);
    Seconds(2);  // the start banner goes
    return w;
  }
};

TEST_F(DeadEndTest, ADeadEndShowsTheHintWithinAFrameOfItsSettleCheck) {
  OpenDeadEnd();
  for (int t = 12; t <= 16; ++t) {
    TapToSettle(t);
    Frames(2);
    // The worker may be slow on a loaded machine: its answer is in before the next tap.
    Hint()->WaitForTests();
    Frames(1);
    EXPECT_FALSE(Shows()) << "still clearable after " << t;
  }
  // The settle check runs 0.1 s after the tap: the board goes to the worker then, not before.
  const int frames = TapUntilAsked(17);
  EXPECT_NEAR(frames * eng::Engine::kFixedDt, kSettle, eng::Engine::kFixedDt + 1e-4);
  Hint()->WaitForTests();
  EXPECT_FALSE(Shows()) << "the answer is taken on the main thread";
  Frames(1);
  EXPECT_TRUE(Shows());
  EXPECT_EQ(Text(), DeadEndHint::kTryAPropText);
  // Every prop is unused and usable (six in the row, an undo memory): all three are pointed at.
  Frames(10);
  for (eng::Button* b : {View()->btn_MoveUp, View()->btn_GoBack, View()->btn_Shuffle}) EXPECT_TRUE(Pulses(b));
  EXPECT_FALSE(Pulses(View()->btn_Settings));
  // The banner takes no taps: the tile under it still does.
  EXPECT_FALSE(Hint()->group->blocksRaycasts);
  EXPECT_FALSE(Board()->IsBusy());
}

TEST_F(DeadEndTest, AClearableBoardNeverShowsItAllTheWayToTheWin) {
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {{"the dead-end fixture played well", [] { WriteFixture(1, "dead_end"); }},
                        {"the second shipped level", [] { WriteShipped(1); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    Open(1);
    Seconds(2);
    const std::vector<int> taps = SolverTaps(1);
    ASSERT_FALSE(taps.empty());
    for (int t : taps) {
      // The level's "Amount" triple opens the wallet's bonus; the player lets it go.
      if (PopupShows("bonus")) TapButton(Wallet()->View->btn_CongratulationsOfGiveUp);
      TapToSettle(t);
      Frames(1);
      ASSERT_FALSE(Shows()) << "after tile " << t;
      Seconds(0.3);
    }
    Seconds(0.8);
    EXPECT_EQ(Board()->EliminatedCount(), static_cast<int>(Board()->allTripleTileOfPiece.size()));
    EXPECT_FALSE(Shows());
    UIManager::CloseUI<UITripleTileWindow>();
  }
}

TEST_F(DeadEndTest, ItGoesWhenTheBoardChangesAndPointsAtReplayWhenNoPropIsLeft) {
  auto w = OpenDeadEnd();
  for (int t = 12; t <= 17; ++t) TapToSettle(t);
  Frames(1);
  ASSERT_TRUE(Shows());
  // A prop changes the board: the hint no longer holds and goes at the next frame.
  w->MoveOutTiles(true);
  Frames(1);
  EXPECT_FALSE(Shows());
  Seconds(1.2);
  // The three parked tiles come back: a dead end again, and Move out is spent.
  for (int t : {12, 13, 14}) TapToSettle(t);
  Frames(1);
  ASSERT_TRUE(Shows());
  EXPECT_EQ(Text(), DeadEndHint::kTryAPropText);
  Frames(10);
  EXPECT_FALSE(Pulses(View()->btn_MoveUp)) << "a spent prop is not pointed at";
  EXPECT_TRUE(Pulses(View()->btn_Shuffle));
  EXPECT_FLOAT_EQ(View()->btn_MoveUp->node()->rt.scale.x, 1.f);
  // With every prop spent the way on is to replay the level, which the settings button offers.
  w->model->undoUsed = w->model->shuffleUsed = true;
  Frames(1);
  EXPECT_EQ(Text(), DeadEndHint::kTryReplayText);
  Frames(10);
  EXPECT_TRUE(Pulses(View()->btn_Settings));
  EXPECT_FALSE(Pulses(View()->btn_Shuffle));
  EXPECT_FLOAT_EQ(View()->btn_Shuffle->node()->rt.scale.x, 1.f);
}

// The banner looks its text up only when it changes, or when the language does while it shows.
TEST_F(DeadEndTest, TheBannerTakesUpALanguageChosenWhileItShows) {
  OpenDeadEnd();
  for (int t = 12; t <= 17; ++t) TapToSettle(t);
  Frames(1);
  ASSERT_TRUE(Shows());
  ASSERT_EQ(Text(), DeadEndHint::kTryAPropText);
  gametest::UseLanguage("de");
  const std::string german = Localized(DeadEndHint::kTryAPropText);
  ASSERT_NE(german, DeadEndHint::kTryAPropText);
  Frames(1);
  EXPECT_EQ(Text(), german);
  gametest::UseLanguage("en");
  Frames(1);
  EXPECT_EQ(Text(), DeadEndHint::kTryAPropText);
}

TEST_F(DeadEndTest, TheSwitchTurnsItOffAndItsBudgetLeavesAHardBoardSilent) {
  OpenDeadEnd();
  UserData::SetDeadEndHintOn(false);
  for (int t = 12; t <= 17; ++t) TapToSettle(t);
  Frames(2);
  EXPECT_FALSE(Shows());
  EXPECT_FALSE(Hint()->Pending()) << "nothing is asked while the hint is off";
  // Turned on, the next settled tap asks; turned off while it shows, it goes.
  UserData::SetDeadEndHintOn(true);
  Current()->OnTapSettled();
  Hint()->WaitForTests();
  Frames(1);
  ASSERT_TRUE(Shows());
  UserData::SetDeadEndHintOn(false);
  Frames(1);
  EXPECT_FALSE(Shows());

  // A search beyond the budget gives up without a word.
  UserData::SetDeadEndHintOn(true);
  Hint()->budgetStates = 1;
  Current()->OnTapSettled();
  Hint()->WaitForTests();
  Frames(2);
  EXPECT_FALSE(Shows());
  EXPECT_EQ(Hint()->LastStates(), 2u);
}

TEST_F(DeadEndTest, AnAnswerForABoardThatMovedOnIsDropped) {
  auto w = OpenDeadEnd();
  for (int t = 12; t <= 16; ++t) TapToSettle(t);
  TapUntilAsked(17);
  // The board changes before the answer is taken: it was about the board as it was.
  w->MoveOutTiles(true);
  Hint()->WaitForTests();
  Frames(2);
  EXPECT_FALSE(Shows());
  EXPECT_FALSE(Hint()->Pending());
}

TEST_F(DeadEndTest, AShuffleInFlightIsNotJudgedAndAFailureGivesWayToTheRevive) {
  auto w = OpenDeadEnd();
  for (int t = 12; t <= 17; ++t) TapToSettle(t);
  Frames(1);
  ASSERT_TRUE(Shows());
  w->ShuffleBoard(true);
  Frames(1);
  EXPECT_FALSE(SolveStateOf(*Board())) << "the board's types are not dealt yet";
  EXPECT_FALSE(Shows());
  Seconds(2);
  EXPECT_TRUE(SolveStateOf(*Board()));
  UIManager::CloseUI<UITripleTileWindow>();

  // Eight types once each: no triple can ever form, and the eighth tile fails the level.
  WriteLayout(1,
              FlatLayout({"Tile01", "Tile02", "Tile03", "Tile04", "Tile05", "Tile06", "Tile07", "Tile08"}));
  Open(1);
  Seconds(2);
  for (int t = 0; t < 7; ++t) TapToSettle(t);
  Frames(1);
  EXPECT_TRUE(Shows());
  TapToSettle(7);
  Frames(1);
  EXPECT_FALSE(SolveStateOf(*Board())) << "a full row has failed";
  EXPECT_FALSE(Shows());
  EXPECT_TRUE(PopupShows("revive"));
}

}  // namespace
}  // namespace triple
