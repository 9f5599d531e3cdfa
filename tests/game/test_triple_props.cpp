// The three props and the revive: their pop-up, refusals, one use per level, what each does to the
// row, the board and the temporary slots, and what a late ad answer does when the board has moved on.
#include <map>

#include "engine/core/Button.h"
#include "test_triple_support.h"

namespace triple {
namespace {

// Nine distinct types, enough to fill a row of eight without a triple. In the layouts below a
// tile's number is its place in the list: Tile(3), TapAndSettle(3) and a 3 in Row() all mean the
// fourth entry.
const std::string A = "Tile01", B = "Tile02", C = "Tile03", D = "Tile04", E = "Tile05", F = "Tile06",
                  G = "Tile07", H = "Tile08", I = "Tile09";

// The helpers look up the current window, wallet and context on each call, so they also follow a
// window that a restart has opened.
class PropTest : public TripleTest {
 public:
  // Needs an open window: Current() is dereferenced without a check.
  static UITripleTileView* View() { return Current()->View; }
  static bool PopOpen() { return View()->go_PropPop->activeSelf(); }
  // An empty result means that no toast is showing, or that there is no context at all, so
  // comparing with "" asserts that nothing was refused aloud.
  static std::string Toast() {
    auto* c = GameContext::Instance();
    return c && c->toastShowing ? c->toastText->text : "";
  }
  // Runs the context's clock past the toast's time, so that a later Toast() cannot read the text
  // of an earlier refusal.
  static void ClearToast() {
    if (auto* c = GameContext::Instance()) c->Update(GameContext::kToastSeconds + 1);
  }
  static bool WalletShown() { return Wallet() && Wallet()->WindowStatus == UIWindowStatus::Shown; }
};

// One prop's expected texts. The title is checked twice, as the pop-up's heading and as the
// caption of its get button; the placement is the name the ads log must carry.
struct PopCase {
  const char* name;
  UITripleTileWindow::Prop prop;
  const char* title;
  const char* explanation;
  const char* placement;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of PopCase.
// Failures then print the case's name instead of its bytes.
void PrintTo(const PopCase& c, std::ostream* os) { *os << c.name; }

class PropPops : public PropTest, public ::testing::WithParamInterface<PopCase> {};

TEST_P(PropPops, ShowTheirTextsHideTheWalletAndGetThroughTheirAd) {
  const PopCase& c = GetParam();
  WriteLayout(1, FlatLayout({A, B, C, D, E, F}));
  auto w = Open(1);
  // Three different tiles serve all three props: they meet move out's minimum of three, they leave
  // undo a last tap to take back, and they form no triple that would empty the row.
  for (int t : {0, 1, 2}) TapAndSettle(t);
  // Drops what opening and tapping have logged, so that the sound check below sees the button's
  // press.
  eng::Log::TakeLines();
  eng::Button* button = c.prop == UITripleTileWindow::Prop::MoveOut ? View()->btn_MoveUp
                        : c.prop == UITripleTileWindow::Prop::Undo  ? View()->btn_GoBack
                                                                    : View()->btn_Shuffle;
  TapButton(button);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"));
  ASSERT_TRUE(PopOpen());
  EXPECT_EQ(w->OpenProp(), c.prop);
  EXPECT_EQ(View()->tx_PropTitle->text, c.title);
  EXPECT_EQ(View()->tx_PropButtonText->text, c.title);
  EXPECT_EQ(View()->tx_PropExplainText->text, c.explanation);
  EXPECT_EQ(View()->spr_PropIconMove->node()->activeSelf(), c.prop == UITripleTileWindow::Prop::MoveOut);
  EXPECT_EQ(View()->spr_PropIconGoBack->node()->activeSelf(), c.prop == UITripleTileWindow::Prop::Undo);
  EXPECT_EQ(View()->spr_PropIconShuffle->node()->activeSelf(), c.prop == UITripleTileWindow::Prop::Shuffle);
  EXPECT_FALSE(WalletShown()) << "the overlay is not shown over the pop-up";
  // The get button is paid by an ad, and says so as the wallet's Revive and Claim buttons do: their
  // mark at their place, the caption beside it.
  ASSERT_TRUE(Wallet());
  eng::Node* mark = View()->btn_GetProp->node()->find("spr_Ad");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->activeInHierarchy());
  const eng::Rect m = mark->canvasBounds();
  // The intersection equals the mark itself only when the whole mark lies inside the button; a
  // partial overlap would give a smaller rectangle.
  EXPECT_EQ(m.intersect(View()->btn_GetProp->node()->canvasBounds()), m) << "the mark lies on the button";
  EXPECT_GE(View()->tx_PropButtonText->node()->canvasBounds().x, m.xMax()) << "the caption stands beside it";
  for (eng::Button* paid : {Wallet()->View->btn_ReviveButton, Wallet()->View->btn_CongratulationsOfClaim}) {
    eng::Node* theirs = paid->node()->find("spr_Ad");
    ASSERT_TRUE(theirs) << paid->node()->name();
    EXPECT_EQ(mark->get<eng::Image>()->sprite, theirs->get<eng::Image>()->sprite);
    EXPECT_EQ(mark->size(), theirs->size());
    EXPECT_EQ(mark->rt.anchoredPosition, theirs->rt.anchoredPosition);
  }
  // Closed without using: nothing spent, the wallet back.
  TapButton(View()->btn_ClosePropPop);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ClosePop"));
  EXPECT_FALSE(PopOpen());
  EXPECT_TRUE(WalletShown());
  EXPECT_FALSE(w->OpenProp());
  // Again, and this time the ad pays.
  TapButton(button);
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(gametest::Logged(std::string("INFO: ads: rewarded ") + c.placement + " (ads off)"));
  EXPECT_FALSE(PopOpen());
  EXPECT_TRUE(WalletShown());
  EXPECT_FALSE(button->interactable) << "used for the rest of the level";
  // A used prop's button does nothing.
  eng::Log::TakeLines();
  // Invoked directly, not tapped, so the handler itself has to turn the call away; a tap would
  // show only that the disabled button takes none. The refusal is silent: no pop-up and no toast.
  button->onClick.Invoke();
  EXPECT_FALSE(PopOpen());
  EXPECT_EQ(Toast(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Props, PropPops,
    ::testing::Values(PopCase{"MoveOut", UITripleTileWindow::Prop::MoveOut, "Move out",
                              "Move tiles out, three at a time", "TileMoveOut"},
                      PopCase{"Undo", UITripleTileWindow::Prop::Undo, "Undo",
                              "Undo the previous step and continue the operation", "TileUndo"},
                      PopCase{"Shuffle", UITripleTileWindow::Prop::Shuffle, "Shuffle",
                              "Reshuffle the cards and solve the problems", "TileShuffle"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three is the smallest row that move out accepts. The lists change at once while the tiles are
// still flying, so Row() and Temporary() are checked before any frame runs and the positions only
// afterwards.
TEST_F(PropTest, MoveOutWithExactlyThreeTilesEmptiesTheRow) {
  WriteLayout(1, FlatLayout({A, B, C, D, E, F}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  w->OnMoveOutClick();
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(Row().empty());
  EXPECT_EQ(Temporary(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(w->model->moveOutUsed);
  // Moving tiles out also clears the undo memory, so undo cannot reach for a tile that has left
  // the row.
  EXPECT_EQ(w->model->previousTripleTileOfPiece, nullptr);
  Frames(3);
  EXPECT_FALSE(Near(Tile(0)->node()->worldPosition(), Board()->TemporarySlotPosition(0)))
      << "0.1 s to get there";
  // Seven frames in all: three are too few for the flight, seven are enough. By then each tile
  // hangs under its slot's node and takes taps again.
  Frames(4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near(Tile(i)->node()->worldPosition(), Board()->TemporarySlotPosition(i))) << i;
    EXPECT_EQ(Tile(i)->node()->parent(), Board()->temporarySlotsList[i]);
    EXPECT_TRUE(Tile(i)->ReactsToTaps());
  }
  // Tapped from its slot, a tile goes back into the row.
  Tap(1);
  EXPECT_EQ(Row(), std::vector<int>{1});
  // Slot 1 is simply left out of the list; the tiles in the other two slots stay listed in their
  // order.
  EXPECT_EQ(Temporary(), (std::vector<int>{0, 2}));
}

TEST_F(PropTest, MoveOutBelowThreeTilesAndUndoWithNothingToUndoRefuse) {
  WriteLayout(1, FlatLayout({A, B, C, D}));
  auto w = Open(1);
  w->OnUndoClick();
  EXPECT_EQ(Toast(), "No undoable actions!");
  EXPECT_FALSE(PopOpen());
  // Without this the second refusal would be read while the first toast could still be showing.
  ClearToast();
  TapAndSettle(0);
  TapAndSettle(1);
  w->OnMoveOutClick();
  EXPECT_EQ(Toast(), "Conditions of use not met!");
  EXPECT_FALSE(PopOpen());
  EXPECT_FALSE(w->model->moveOutUsed);
  EXPECT_TRUE(WalletShown());
}

// Tiles 1 and 2 both cover tile 0, so it is free only when both are gone. Undo brings back tile 2
// alone, and that is enough to cover tile 0 again while tile 1 stays in the row.
TEST_F(PropTest, UndoReturnsTheLastPlainTapToItsPlaceAndCoversAgain) {
  WriteFixture(1, "cover_two_over_one");
  auto w = Open(1);
  // Place and size are taken before the taps, since the flight into the row changes them.
  const eng::Vec3 home = Tile(2)->node()->worldPosition();
  const eng::Vec2 boardSize = Tile(2)->node()->rt.sizeDelta;
  TapAndSettle(1);
  TapAndSettle(2);
  EXPECT_FALSE(Tile(0)->isCovered);
  w->OnUndoClick();
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(w->model->undoUsed);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, nullptr);
  EXPECT_EQ(Row(), std::vector<int>{1});
  EXPECT_TRUE(Tile(0)->isCovered);
  Seconds(0.25);
  EXPECT_TRUE(Near(Tile(2)->node()->worldPosition(), home));
  EXPECT_EQ(Tile(2)->node()->rt.sizeDelta, boardSize) << "back at its board size";
  EXPECT_FLOAT_EQ(Tile(2)->node()->rt.scale.x, 0.9f);
  EXPECT_TRUE(Tile(2)->ReactsToTaps());
}

// Tile 3, the lone B, goes in first and is still in the row after the triple has left. Undo
// refuses all the same: it remembers one last tap, not a history, and the end of the elimination
// clears that memory. Here it is still set 0.5 s after the third A and gone by 0.8 s.
TEST_F(PropTest, UndoAfterATripleHasNothingToUndoOnceTheEliminationEnds) {
  WriteLayout(1, FlatLayout({A, A, A, B}));
  auto w = Open(1);
  TapAndSettle(3);
  TapAndSettle(0);
  TapAndSettle(1);
  Tap(2);
  Seconds(0.5);
  EXPECT_NE(w->model->previousTripleTileOfPiece, nullptr) << "the elimination has not ended";
  Seconds(0.3);
  w->OnUndoClick();
  EXPECT_EQ(Toast(), "No undoable actions!");
  EXPECT_FALSE(PopOpen());
}

TEST_F(PropTest, ShuffleDealsTheTypesAnewAndKeepsEveryTileInItsPlace) {
  WriteLayout(1, [] {
    // Three layers of three by three, half a tile apart, so that covering survives the shuffle.
    nlohmann::json tiles = nlohmann::json::array();
    // Stepping by 4 through nine types visits each once per layer, in the order 0, 4, 8, 3, 7, 2,
    // 6, 1, 5, so the 27 tiles hold three of each type. Layers are pushed from the bottom up,
    // which makes tiles 18 to 26 the top one.
    const std::string types[] = {A, B, C, D, E, F, G, H, I};
    int k = 0;
    for (int layer = 0; layer < 3; ++layer)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          tiles.push_back(
              nlohmann::json(game::PlacedTile(types[(k++ * 4) % 9], layer, -102.f + 102.f * c + 51.f * layer,
                                              100.f - 114.f * r - 57.f * layer)));
    return nlohmann::json{{"CheckerboardOfPieces", tiles}}.dump();
  }());
  auto w = Open(1);
  TapAndSettle(18);  // one tile of the top layer into the row
  // Only tiles outside the row are counted, because only they are dealt anew. Tile 18 is an A, so
  // the count starts at two A's and three of each other type. Places and covering are kept for all
  // tiles, by index.
  std::map<std::string, int> before;
  std::vector<eng::Vec3> places;
  std::vector<bool> covered;
  for (TripleTile* t : Board()->allTripleTileOfPiece) {
    if (!Board()->InRow(t)) ++before[t->tileType];
    places.push_back(t->node()->worldPosition());
    covered.push_back(t->isCovered);
  }
  const std::string inRow = Tile(18)->tileType;
  w->ShuffleBoard(true);
  EXPECT_TRUE(w->model->shuffleUsed);
  // Tile 19 is in the top layer with nothing over it, so it is the flight that stops its taps, not
  // covering.
  EXPECT_FALSE(Tile(19)->ReactsToTaps()) << "flying tiles take no taps";
  Seconds(0.8);
  // Mid-spiral: between one and two units from the centre.
  const float r = (Tile(0)->node()->worldPosition() - w->center).xy().length();
  EXPECT_GE(r, 0.96f) << "a chord of the unit circle at 30 degrees comes no nearer";
  EXPECT_LE(r, 2.f + 1e-3f);
  Seconds(1.f);
  std::map<std::string, int> after;
  // Comparing by index relies on the shuffle leaving the order of allTripleTileOfPiece alone: it
  // changes the types the tiles carry, not the list.
  for (std::size_t i = 0; i < Board()->allTripleTileOfPiece.size(); ++i) {
    TripleTile* t = Board()->allTripleTileOfPiece[i];
    EXPECT_TRUE(Near(t->node()->worldPosition(), places[i])) << i;
    EXPECT_EQ(t->isCovered, covered[i]) << i;
    if (!Board()->InRow(t)) {
      ++after[t->tileType];
      EXPECT_EQ(t->ReactsToTaps(), !t->isCovered) << i;
    }
  }
  // Only the counts are compared. A deal may hand a tile its old type back, so the test does not
  // ask that any single face changed.
  EXPECT_EQ(after, before) << "the same types, dealt anew";
  EXPECT_EQ(Tile(18)->tileType, inRow) << "the row keeps its tiles";
  EXPECT_EQ(Row(), std::vector<int>{18});
}

// The tiles moved out wait in their slots through a shuffle: they keep their faces, their places and
// their taps, and their types stay out of the board's new deal.
TEST_F(PropTest, ShuffleLeavesTheTilesInTheTemporarySlotsAlone) {
  WriteLayout(1, FlatLayout({A, B, C, D, E, F, G, H, I, D, E, F}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  w->MoveOutTiles(true);
  // Longer than the 0.1 s flight, so the tiles rest in their slots before the shuffle starts.
  Seconds(0.2);
  ASSERT_EQ(Temporary(), (std::vector<int>{0, 1, 2}));
  std::map<std::string, int> board;
  for (int t = 3; t < 12; ++t) ++board[Tile(t)->tileType];
  const std::vector<std::string> parked{Tile(0)->tileType, Tile(1)->tileType, Tile(2)->tileType};
  w->OnShuffleClick();
  TapButton(View()->btn_GetProp);
  ASSERT_TRUE(w->model->shuffleUsed);
  // Mid-spiral, then after the board's tiles have landed with their new faces.
  for (double step : {0.8, 1.0}) {
    Seconds(step);
    for (int t : {0, 1, 2}) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(Near(Tile(t)->node()->worldPosition(), Board()->TemporarySlotPosition(t)));
      EXPECT_TRUE(Tile(t)->ReactsToTaps());
      EXPECT_EQ(Tile(t)->tileType, parked[t]);
    }
  }
  std::map<std::string, int> after;
  for (int t = 3; t < 12; ++t) ++after[Tile(t)->tileType];
  EXPECT_EQ(after, board);
  EXPECT_EQ(Temporary(), (std::vector<int>{0, 1, 2}));
}

// Unlike the other two props, shuffle does not refuse when it has nothing to work on: it is spent,
// and the row keeps its types and places.
TEST_F(PropTest, ShuffleWithNothingLeftOnTheBoardStillUsesItUp) {
  WriteLayout(1, FlatLayout({A, B, C}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  std::vector<std::string> types;
  for (int t : {0, 1, 2}) types.push_back(Tile(t)->tileType);
  w->OnShuffleClick();
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(w->model->shuffleUsed);
  EXPECT_FALSE(View()->btn_Shuffle->interactable);
  // Longer than the 1.8 s in which the shuffle tests above see the tiles land, so a late change to
  // the row would show.
  Seconds(2);
  EXPECT_EQ(Row(), (std::vector<int>{0, 1, 2}));
  for (int t : {0, 1, 2}) {
    EXPECT_EQ(Tile(t)->tileType, types[t]);
    EXPECT_TRUE(Near(Tile(t)->node()->worldPosition(), Board()->CollectionSlotPosition(t)));
  }
}

TEST_F(PropTest, APropIsUsedOnceAcrossAdsThatDidNotPay) {
  WriteLayout(1, FlatLayout({A, B, C, D, E, F}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  w->OnMoveOutClick();
  // False is the answer of an ad that did not pay. It is given three times to show that repeated
  // failures neither use up the prop nor close its pop-up.
  for (int i = 0; i < 3; ++i) w->MoveOutTiles(false);
  EXPECT_TRUE(PopOpen()) << "an ad that did not pay leaves the pop-up as it was";
  EXPECT_EQ(w->OpenProp(), UITripleTileWindow::Prop::MoveOut);
  EXPECT_EQ(Row(), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(w->model->moveOutUsed);
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(w->model->moveOutUsed);
  // The row holds three tiles again, so the minimum is met and only the used flag can keep the
  // pop-up shut.
  for (int t : {3, 4, 5}) TapAndSettle(t);
  w->OnMoveOutClick();
  EXPECT_FALSE(PopOpen());
  EXPECT_EQ(Row(), (std::vector<int>{3, 4, 5}));
}

// The ad's answer can come after the board changed; the prop checks again then.
struct LateMoveOutCase {
  const char* name;
  std::vector<std::string> types;
  std::vector<int> before;  // tapped before the pop-up opens
  std::vector<int> late;    // tapped while the ad plays
  std::vector<int> temporary;
  bool used;
};
void PrintTo(const LateMoveOutCase& c, std::ostream* os) { *os << c.name; }

class LateMoveOut : public PropTest, public ::testing::WithParamInterface<LateMoveOutCase> {};

TEST_P(LateMoveOut, MovesWhatTheRowStillHolds) {
  const LateMoveOutCase& c = GetParam();
  WriteLayout(1, FlatLayout(c.types));
  auto w = Open(1);
  for (int t : c.before) TapAndSettle(t);
  w->OnMoveOutClick();
  ASSERT_TRUE(PopOpen());
  for (int t : c.late) {
    // The tile's handler is called directly because the pop-up is open over the board at this
    // point.
    Tile(t)->OnTileClick();
    Seconds(0.5);
  }
  Seconds(0.5);
  // In TwoLeft the late A takes 0, 1 and 4 away and the row keeps 2 and 3. Both move out, so the
  // minimum of three holds for opening the pop-up, not for the answer. In NoneLeft the late A and
  // B clear both groups; the row is empty, so the prop refuses and can still be used. The pop-up
  // closes either way.
  w->MoveOutTiles(true);
  EXPECT_EQ(Temporary(), c.temporary);
  EXPECT_EQ(w->model->moveOutUsed, c.used);
  EXPECT_FALSE(PopOpen());
  EXPECT_EQ(Toast(), c.used ? "" : "Conditions of use not met!");
  EXPECT_EQ(View()->btn_MoveUp->interactable, !c.used);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateMoveOut,
    ::testing::Values(LateMoveOutCase{"TwoLeft", {A, A, B, C, A}, {0, 1, 2, 3}, {4}, {2, 3}, true},
                      LateMoveOutCase{"NoneLeft", {A, A, B, B, A, B}, {0, 1, 2, 3}, {4, 5}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The pop-up opens with tile 2 as the tap to undo. The late third A then completes a triple, whose
// end clears the memory, so the paid answer finds nothing although tile 2 still sits in the row.
TEST_F(PropTest, ALateUndoWithItsMemoryClearedRefusesAndStaysUnused) {
  WriteLayout(1, FlatLayout({A, A, B, A}));
  auto w = Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  TapAndSettle(2);
  w->OnUndoClick();
  ASSERT_TRUE(PopOpen());
  Tile(3)->OnTileClick();  // a triple that was on its way when the button went
  Seconds(1);
  EXPECT_EQ(w->model->previousTripleTileOfPiece, nullptr);
  w->UndoLastTile(true);
  EXPECT_EQ(Toast(), "No undoable actions!");
  EXPECT_FALSE(w->model->undoUsed);
  EXPECT_TRUE(View()->btn_GoBack->interactable);
  EXPECT_FALSE(PopOpen());
  EXPECT_EQ(Row(), std::vector<int>{2});
}

TEST_F(PropTest, AMoveOutPressedWhileATripleLeavesSkipsTheTriple) {
  WriteLayout(1, FlatLayout({A, A, B, C, A}));
  auto w = Open(1);
  for (int t : {0, 1, 2, 3}) TapAndSettle(t);
  // Tap, not TapAndSettle: settling would let the triple finish before the move out. Taken plainly
  // from the front, three tiles would be 0, 1 and 4; being on their way out they are passed over,
  // and 2 and 3 go instead.
  Tap(4);  // A, A, A, B, C: the three A's are on their way out
  w->MoveOutTiles(true);
  EXPECT_EQ(Temporary(), (std::vector<int>{2, 3}));
  Seconds(1);
  EXPECT_EQ(Board()->EliminatedCount(), 3);
  EXPECT_TRUE(Row().empty());
}

// --- The revive, through the wallet's panels. ---

// Eight different tiles fill the row and fail the level.
std::vector<std::string> FailingLayout() { return {A, B, C, D, E, F, G, H, I, A, B, C, D, E}; }

TEST_F(PropTest, AFailureOffersTheReviveWhichLeavesFiveTilesAndTheGameGoing) {
  WriteLayout(1, FlatLayout(FailingLayout()));
  auto w = Open(1);
  for (int t = 0; t < 8; ++t) TapAndSettle(t);
  ASSERT_TRUE(PopupShows("revive"));
  // The revive counts as used as soon as it is offered, before the button is pressed.
  EXPECT_TRUE(w->model->reviveUsed);
  // The panel takes every tap: the board does not.
  Tap(8);
  EXPECT_EQ(Row().size(), 8u);
  // The row never grows past eight, even if a tap reached a tile.
  Tile(8)->OnTileClick();
  EXPECT_EQ(Row().size(), 8u);
  EXPECT_FALSE(Board()->IsBusy());
  TapButton(Wallet()->View->btn_ReviveButton);
  EXPECT_FALSE(PopupShows("revive"));
  // The revive moves the first three tiles of the row into the temporary slots and spends move out
  // with it, so that button goes dead too.
  EXPECT_EQ(Row(), (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(Temporary(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(w->model->moveOutUsed);
  EXPECT_FALSE(View()->btn_MoveUp->interactable);
  // The game goes on.
  TapAndSettle(8);
  EXPECT_EQ(Row().size(), 6u);
  // A second failure goes straight to the failed panel, whose continue restarts the level.
  TapAndSettle(9);
  TapAndSettle(10);
  ASSERT_TRUE(PopupShows("failed"));
  EXPECT_FALSE(PopupShows("revive"));
  TapButton(Wallet()->View->btn_FailedContinue);
  auto fresh = Current();
  ASSERT_TRUE(fresh && fresh != w);
  EXPECT_EQ(fresh->GetLevelIndex(), 1);
  EXPECT_FALSE(fresh->model->reviveUsed || fresh->model->moveOutUsed);
  EXPECT_TRUE(Row().empty());
  EXPECT_TRUE(Wallet()) << "the new level's window opens the wallet again";
  EXPECT_TRUE(Wallet()->VisiblePopups().empty());
}

// Eleven different types, so no triple thins the row. Move out is already spent here, yet the
// revive still moves three tiles: it does not depend on that flag. The slots are shared, so tile i
// + 3 lands on tile i.
TEST_F(PropTest, AReviveOverEarlierMovedOutTilesUsesTheSameSlotsAndAllStayTappable) {
  WriteLayout(1, FlatLayout({A, B, C, D, E, F, G, H, I, "Tile10", "Tile11"}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  w->MoveOutTiles(true);
  for (int t = 3; t < 11; ++t) TapAndSettle(t);
  ASSERT_TRUE(PopupShows("revive"));
  TapButton(Wallet()->View->btn_ReviveButton);
  Seconds(0.2);
  EXPECT_EQ(Temporary(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near(Tile(i + 3)->node()->worldPosition(), Tile(i)->node()->worldPosition())) << i;
    EXPECT_TRUE(Tile(i)->ReactsToTaps());
    EXPECT_TRUE(Tile(i + 3)->ReactsToTaps());
  }
  // The later tile lies on top and takes the tap; the earlier one is tappable once it is gone.
  Tap(0);
  EXPECT_EQ(Row().back(), 3);
  Seconds(0.5);
  Tap(0);
  EXPECT_EQ(Row().back(), 0);
}

}  // namespace
}  // namespace triple
