// The triple-tile window's level flow, the home page's mode start, the driver's board state and one
// whole shipped level won by the solver's taps.
#include "engine/core/DrawList.h"
#include "engine/core/Screen.h"
#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "home/UIHomePageWindow.h"
#include "pages/UISettingPageWindow.h"
#include "test_triple_support.h"
#include "tiles/rules/TileSolver.h"
#include "ui/widgets/PopupAnimation.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/WalletBridge.h"
#ifdef TM_HAVE_SDL
#include "engine/sdl/Painter.h"
#endif

namespace triple {
namespace {

// Types are plain strings that go straight into the layout JSON. Three equal ones next to each
// other in a FlatLayout call make a triple the board can clear, while a lone one keeps a level
// from finishing.
const std::string A = "Tile01", B = "Tile02", C = "Tile03";

// Three open A's under the tutorial finger's three stops (tiles 3 to 5: the layer-1 group comes
// first), and three B's elsewhere.
std::string TutorialLayout() {
  // The order of the A's is part of the fixture: x runs -249, 0, -147, the same order in which the
  // tutorial finger visits them. Sorting them by position would make the taps on tiles 3, 4 and 5
  // miss the finger's stops.
  nlohmann::json tiles = nlohmann::json::array();
  auto add = [&](const std::string& type, int layer, float x, float y) {
    tiles.push_back(nlohmann::json(game::PlacedTile(type, layer, x, y)));
  };
  add(A, 0, -249, 90);
  add(A, 0, 0, 90);
  add(A, 0, -147, 90);
  // The B's stand 102 apart and well below the A's, so no tile overlaps the A row. They also keep
  // the board from being empty once the three A's are cleared.
  add(B, 1, 200, -200);
  add(B, 1, 302, -200);
  add(B, 1, 404, -200);
  return nlohmann::json{{"CheckerboardOfPieces", tiles}}.dump();
}

// Follows one win on the virtual clock, where a frame is 1/60 s. Counted from the last tap, the
// triple hides at 45 frames, the pop-up shows at 105 and the next window opens at 165. Each step
// is checked one frame early and then on time, so a change to any of these delays fails here.
TEST_F(TripleTest, AWonLevelHidesShowsThePopUpAndOpensTheNextOnTheSecond) {
  WriteLayout(2, FlatLayout({A, A, A}));
  // The next window loads this layout by itself when the win has run its course, so it has to be
  // on disk before the last tap.
  WriteLayout(3, FlatLayout({B, B, B}));
  auto first = Open(2);
  TapAndSettle(0);
  TapAndSettle(1);
  // Discards the lines logged by opening and by the first two taps, so the lines looked for below
  // belong to the last one.
  eng::Log::TakeLines();
  Tap(2);
  // 44 frames are 0.7333 s, one short of the 0.75 s at which the matched tiles are hidden.
  Frames(44);
  EXPECT_TRUE(Tile(2)->node()->activeSelf());
  Frames(1);  // 0.75 s
  EXPECT_FALSE(Tile(2)->node()->activeSelf());
  EXPECT_TRUE(gametest::Logged("INFO: 游戏通关~"));
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event ClassicTripleTileComplete_d0_2"));
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event ClassicTripleTileCompleteAll_2"));
  EXPECT_TRUE(gametest::Logged("INFO: wallet: OnTileLevelPassed(2)"));
  Frames(59);  // 1.7333 s
  EXPECT_FALSE(first->View->go_CompletelyPop->activeSelf());
  // The stored level moves on together with the pop-up, not when the tiles vanish: for the second
  // in between it still names the level just won.
  EXPECT_EQ(UserData::ClassicLevel(), 2);
  Frames(1);  // 1.75 s
  EXPECT_TRUE(first->View->go_CompletelyPop->activeSelf());
  EXPECT_EQ(first->View->tx_CompletelyPopOfLevel->text, "Level 3");
  EXPECT_EQ(UserData::ClassicLevel(), 3);
  EXPECT_TRUE(gametest::Logged("INFO: wallet: CloseWallet"));
  Frames(59);  // 2.7333 s
  EXPECT_EQ(Current(), first);
  Frames(1);  // 2.75 s
  auto next = Current();
  ASSERT_TRUE(next);
  // The next level gets a new window object. The test's own pointer keeps the old one alive, which
  // is why its status can still be read after it closed.
  EXPECT_NE(next, first);
  EXPECT_EQ(next->GetLevelIndex(), 3);
  EXPECT_EQ(first->WindowStatus, UIWindowStatus::Closed);
}

// Calls the failure handler directly instead of filling the row. The reviveUsed flag makes the
// choice: the first call finds it unset, sets it and offers the revive, and the second finds it
// set and goes to the failed panel.
TEST_F(TripleTest, TheFirstFailureOffersTheReviveAndTheSecondTheFailedPanel) {
  WriteLayout(1, FlatLayout({A, B}));
  auto w = Open(1);
  w->OnLevelFailed();
  EXPECT_TRUE(w->model->reviveUsed);
  EXPECT_EQ(Count("INFO: wallet: ShowRevivePanel"), 1);
  EXPECT_EQ(Count("INFO: wallet: ShowFailedPanel"), 0);
  // Comparing the whole list also proves that the pop-ups replace each other: after the second
  // failure "revive" is gone, not merely covered by "failed".
  EXPECT_EQ(Wallet()->VisiblePopups(), std::vector<std::string>{"revive"});
  w->OnLevelFailed();
  EXPECT_EQ(Count("INFO: wallet: ShowRevivePanel"), 1);
  EXPECT_EQ(Count("INFO: wallet: ShowFailedPanel"), 1);
  EXPECT_EQ(Wallet()->VisiblePopups(), std::vector<std::string>{"failed"});
  // Labels count from one while the stored index counts from zero, so index 1 reads "Level 2".
  EXPECT_EQ(Wallet()->View->tx_FailedLevel->text, "Level 2");
}

// First makes the window dirty, with a tile in the row and the revive spent, so that the empty row
// and cleared flags afterwards show a real reset and not just untouched defaults.
TEST_F(TripleTest, ARestartKeepsTheLevelAndStartsTheWindowAfresh) {
  WriteLayout(1, FlatLayout({A, B, C}));
  auto w = Open(1);
  TapAndSettle(0);
  w->OnLevelFailed();
  // Goes through the same set of callbacks the window hands out, so both the level index and the
  // restart are tested from the caller's side.
  auto callbacks = w->Callbacks();
  EXPECT_EQ(callbacks.levelIndex(), 1);
  callbacks.restartLevel();
  auto fresh = Current();
  ASSERT_TRUE(fresh && fresh != w);
  EXPECT_EQ(fresh->GetLevelIndex(), 1);
  EXPECT_FALSE(fresh->model->reviveUsed || fresh->model->moveOutUsed || fresh->model->undoUsed ||
               fresh->model->shuffleUsed);
  EXPECT_EQ(fresh->model->previousTripleTileOfPiece, nullptr);
  EXPECT_TRUE(Row().empty());
}

TEST_F(TripleTest, ThreeClearEffectsAtMostAndEachComesBackAfterItsTime) {
  WriteLayout(1, FlatLayout({A}));
  auto w = Open(1);
  // Asks for four effects with three nodes to play them. The x positions are 0, 0.5, 1 and 1.5;
  // the fourth request finds the pool empty and is dropped without an error.
  for (int i = 0; i < 4; ++i) w->PlayClearEffect({0.5f * i, 0, 0});
  int playing = 0;
  for (eng::Node* e : {w->View->go_ClearEffect1, w->View->go_ClearEffect2, w->View->go_ClearEffect3})
    playing += e->activeSelf();
  EXPECT_EQ(playing, 3);
  EXPECT_TRUE(w->model->clearEffect.empty());
  // The pool is used from its back: the first request, at x 0, takes go_ClearEffect3.
  EXPECT_TRUE(Near(w->View->go_ClearEffect3->worldPosition(), {0, 0, 0})) << "the last pushed plays first";
  // Brackets the effect's length: still playing after 1.19 s, and back in the pool after 1.21 s.
  Seconds(1.19);
  EXPECT_TRUE(w->View->go_ClearEffect1->activeSelf());
  Seconds(0.02);
  EXPECT_EQ(w->model->clearEffect.size(), 3u);
  for (eng::Node* e : {w->View->go_ClearEffect1, w->View->go_ClearEffect2, w->View->go_ClearEffect3})
    EXPECT_FALSE(e->activeSelf());
  w->PlayClearEffect({0, 0, 0});
  // One request after the return takes one node, 3 - 1 = 2, so returned nodes are really usable
  // again.
  EXPECT_EQ(w->model->clearEffect.size(), 2u);
}

// The tutorial on screens of every shape: its finger is on the board's tiles and then on the wallet,
// wherever a tall or wide screen puts them.
class TripleTutorialTest : public TripleTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  // The shape is set after the scene has started and before the test opens the level window, so
  // the window opens on the screen under test.
  void SetUp() override {
    TripleTest::SetUp();
    eng::SetScreen(eng::ShapeFor(GetParam().first, GetParam().second));
  }
  // The screen shape is shared by the whole process. It goes back to the default here so that
  // later tests don't inherit a tall or wide one.
  void TearDown() override {
    eng::SetScreen({});
    TripleTest::TearDown();
  }
};

// The three width to height ratios are 0.5625, 0.45 and 0.75: the usual shape, a taller one and a
// wider one.
INSTANTIATE_TEST_SUITE_P(Shapes, TripleTutorialTest,
                         ::testing::Values(std::pair{1080, 1920}, std::pair{1080, 2400},
                                           std::pair{1536, 2048}));

// Walks the tutorial from start to end. Each tap on the tile under the finger raises tutorialStep,
// from 0 to 3; step 3 hands over to the wallet, and the withdrawal button makes it 4 and clears
// the stored flag.
TEST_P(TripleTutorialTest, TheFirstPlayTutorialStartsAfterASecondAndFollowsTheTaps) {
  WriteLayout(0, TutorialLayout());
  // SetUp turns the tutorial off for the other tests, so it has to be switched on again before the
  // window opens.
  UserData::SetNeedTileTutorial(true);
  auto w = Open(0);
  eng::Node* guide = w->View->go_BeginnerGuide;
  eng::Node* finger = w->View->go_finger;
  // 59 frames are 0.983 s, so the guide must still be hidden; the next frame completes the second.
  Frames(59);
  EXPECT_FALSE(guide->activeSelf());
  Frames(1);
  EXPECT_TRUE(guide->activeSelf());
  EXPECT_EQ(finger->rt.anchoredPosition, eng::Vec2(-249, 240));
  EXPECT_EQ(w->View->tx_firstPlayTips->text, "Click the brick to move it to the bottom.");
  auto* canvas = guide->get<eng::Canvas>();
  ASSERT_TRUE(canvas);
  // The guide sorts by its own canvas, in the "Tip" layer, instead of by its place in the node
  // tree. Without the override it would be ordered with the window's other content.
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingLayerName, "Tip");
  EXPECT_EQ(canvas->sortingOrder, 10);
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event TutorialBegin"));
  // The banner of the first level.
  EXPECT_EQ(w->banner->levelText->text, "Level 1");
  EXPECT_EQ(w->banner->difficultyImage->sprite, "Textures/triple/difficulty_1");

  // The finger points at the open tiles in turn; the tiles lie where it points.
  auto fingerOnTile = [&](int tile) {
    // Compares positions in canvas space because the anchored ones differ: the finger's y is 240
    // while the tile under it was laid out at y 90. Canvas space is common to both on each screen
    // shape.
    float fingerX = finger->canvasPosition().x, fingerY = finger->canvasPosition().y;
    eng::Vec2 t = Tile(tile)->node()->canvasPosition();
    return std::abs(t.x - fingerX) < 1e-3f && std::abs(t.y - fingerY) < 1e-3f;
  };
  EXPECT_TRUE(fingerOnTile(3));
  TapAndSettle(3);
  EXPECT_EQ(w->tutorialStep, 1);
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event Tutorial1NextClk"));
  EXPECT_FLOAT_EQ(finger->rt.anchoredPosition.x, 0.f);
  EXPECT_TRUE(fingerOnTile(4));
  TapAndSettle(4);
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event Tutorial2NextClk"));
  // The caption changes at step 2, not at step 1: after the first tap the finger moves but the
  // opening text stays.
  EXPECT_EQ(w->View->tx_firstPlayTips->text, "Keep clicking! Match 3 identical bricks to eliminate them.");
  EXPECT_FLOAT_EQ(finger->rt.anchoredPosition.x, -147.f);
  EXPECT_TRUE(fingerOnTile(5));
  TapAndSettle(5);
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event Tutorial2Imp"));
  EXPECT_TRUE(gametest::Logged("INFO: tracker: event Tutorial3NextClk"));
  EXPECT_TRUE(gametest::Logged("INFO: wallet: ShowTutorialHighlight"));
  // With the third tile the finger leaves the board for a fixed spot by the wallet. The bounds
  // check below proves that this spot lies on the withdrawal button on each of the three shapes.
  EXPECT_EQ(finger->rt.anchoredPosition, eng::Vec2(-18, -115));
  EXPECT_EQ(w->tutorialStep, 3);
  // The finger points at the withdrawal button, which stands above the wallet's mask.
  ASSERT_TRUE(Wallet());
  EXPECT_TRUE(Wallet()->View->go_BeginnerGuideMask->activeSelf());
  EXPECT_TRUE(Wallet()->View->btn_Withdrawal->node()->canvasBounds().contains(finger->canvasPosition()));
  // Until the player withdraws, the mask takes the board's taps.
  Seconds(1);
  Tap(0);
  // The triple needs 0.75 s to go and 1.5 s have passed since its last tap, so the tile stays out
  // of the row because of the mask, not because the board is still clearing.
  EXPECT_FALSE(Board()->InRow(Tile(0)));
  EXPECT_EQ(w->tutorialStep, 3);
  // The withdrawal button ends it: the wallet's two events, and the tutorial is done for good.
  TapButton(Wallet()->View->btn_Withdrawal);
  EXPECT_FALSE(guide->activeSelf());
  EXPECT_FALSE(finger->activeSelf());
  EXPECT_FALSE(UserData::NeedTileTutorial());
  // Reads the settings store itself, not the UserData getter, to prove that the end of the
  // tutorial was written to the stored record.
  const auto stored =
      nlohmann::json::parse(eng::SettingsStore::Get().GetString("game_user_classic_tripleTile"));
  EXPECT_EQ(stored["needTutorial"], false);
  EXPECT_EQ(w->tutorialStep, 4);
  EXPECT_EQ(Count("INFO: tracker: event Tutorial3Imp"), 1);
  EXPECT_EQ(Count("INFO: tracker: event TutorialComplete"), 1);
  EXPECT_TRUE(PopupShows("withdrawal"));
  // The pop-up has to close first, since it lies over the board and taps go to whatever is on top.
  // The step then stays at 4, so ordinary play no longer advances the tutorial.
  TapButton(Wallet()->View->btn_ClosePassLevel);
  TapAndSettle(0);
  EXPECT_TRUE(Board()->InRow(Tile(0)));
  EXPECT_EQ(w->tutorialStep, 4);
}

// Completes the level by a direct call while the guide is up. The guide must be hidden, yet the
// flag stays set, because the tutorial ends with the withdrawal and not with a win.
TEST_F(TripleTest, APendingTutorialDoesNotLieOverTheCompletionPopup) {
  WriteLayout(0, TutorialLayout());
  WriteLayout(1, TutorialLayout());
  UserData::SetNeedTileTutorial(true);
  auto w = Open(0);
  Seconds(1.1);
  ASSERT_TRUE(w->View->go_BeginnerGuide->activeSelf());
  w->OnLevelCompleted();
  EXPECT_TRUE(w->View->go_CompletelyPop->activeSelf());
  EXPECT_FALSE(w->View->go_BeginnerGuide->activeSelf());
  EXPECT_TRUE(UserData::NeedTileTutorial()) << "it waits for level 0 to be played again";
}

// The tutorial's caption and finger, and at its last step the wallet's mask, are not drawn while a
// pop-up or window lies over the level, and come back as they were when it closes.
TEST_F(TripleTest, TheTutorialGivesWayToEveryPopUpAndWindowAndComesBack) {
  WriteLayout(0, TutorialLayout());
  UserData::SetNeedTileTutorial(true);
  Seconds(2);  // the wallet overlay is in
  auto w = Open(0);
  Seconds(1.1);
  eng::Node* guide = w->View->go_BeginnerGuide;
  // Looks into the real draw list for the layer or one of its descendants. activeSelf would not
  // do, since the guide stays active while it is kept out of sight.
  auto drawn = [](const eng::Node* layer) {
    for (const auto& item : eng::BuildDrawList(eng::Engine::Get().root()))
      if (item.node == layer || item.node->isDescendantOf(layer)) return true;
    return false;
  };
  ASSERT_TRUE(drawn(guide));
  auto settings = [] { return UIManager::Find(typeid(UISettingPageWindow)); };
  // Each case is a pair of actions that must undo each other: the next case starts from the state
  // its predecessor's close leaves behind, with the guide drawn again.
  struct Case {
    const char* name;
    std::function<void()> open, close;
  };
  const Case cases[] = {
      {"withdrawal pop-up", [] { TapButton(Wallet()->View->btn_Withdrawal); },
       [] { TapButton(Wallet()->View->btn_ClosePassLevel); }},
      {"bonus pop-up", [] { WalletBridge::Get().OnAmountTilesEliminated(); },
       [] { TapButton(Wallet()->View->btn_CongratulationsOfGiveUp); }},
      {"settings page",
       [&] {
         TapButton(w->View->btn_Settings);
         // Waits out the opening animation, so that the Back key meets a page that is fully open.
         Seconds(PopupAnimation::kOpenSeconds);
       },
       [&] {
         eng::Input::Get().KeyDown(eng::Key::Back, eng::Engine::Get().root());
         // The page shrinks before it is removed; the extra 0.05 s carries the clock past the end
         // of that animation.
         Seconds(PopupAnimation::kCloseSeconds + 0.05);
         EXPECT_FALSE(settings());
       }},
      {"goals window", [] { TapButton(Wallet()->View->btn_Missions); },
       [] { UIManager::CloseUI<UIGoalsWindow>(); }},
      {"prop pop-up", [&] { TapButton(w->View->btn_Shuffle); },
       [&] { TapButton(w->View->btn_ClosePropPop); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // One frame passes before each look at the draw list, which gives the window its update to
    // hide the guide or bring it back.
    gametest::Frame();
    EXPECT_FALSE(drawn(guide)) << "no caption or finger over it";
    // Hiding must not deactivate the guide: a deactivated one would look like a finished tutorial,
    // and its step and caption could not simply reappear.
    EXPECT_TRUE(guide->activeSelf()) << "the tutorial is only out of sight";
    c.close();
    gametest::Frame();
    EXPECT_TRUE(drawn(guide)) << "back once it closed";
  }
  // Five windows have come and gone, and the caption is still the one of step 0: none of the cases
  // counted as a tutorial tap.
  EXPECT_EQ(w->View->tx_firstPlayTips->text, "Click the brick to move it to the bottom.");

  // The last step lifts the balance above the wallet's mask; a bonus that comes then hides both.
  TapAndSettle(3);
  TapAndSettle(4);
  TapAndSettle(5);
  eng::Node* mask = Wallet()->View->go_BeginnerGuideMask;
  ASSERT_TRUE(drawn(mask) && drawn(guide));
  // At step 3 two layers must give way together, the level's guide and the wallet's mask. A mask
  // left drawn would lie over the bonus it is meant to yield to.
  WalletBridge::Get().OnAmountTilesEliminated();
  gametest::Frame();
  EXPECT_FALSE(drawn(mask));
  EXPECT_FALSE(drawn(guide));
  TapButton(Wallet()->View->btn_CongratulationsOfGiveUp);
  gametest::Frame();
  EXPECT_TRUE(drawn(mask) && drawn(guide));
  TapButton(Wallet()->View->btn_Withdrawal);
  EXPECT_FALSE(UserData::NeedTileTutorial()) << "the withdrawal still ends it";
}

// The step counts taps from the moment the level opens, not from when the guide appears. The start
// therefore has to read the current step instead of setting it to 0.
TEST_F(TripleTest, ATapBeforeTheTutorialStartsIsNotUndoneByTheStart) {
  WriteLayout(0, TutorialLayout());
  UserData::SetNeedTileTutorial(true);
  auto w = Open(0);
  Seconds(0.3);
  Tap(3);  // the first tutorial tile, before the tutorial has shown
  EXPECT_EQ(w->tutorialStep, 1);
  // 0.3 + 0.75 = 1.05 s, just past the one-second start.
  Seconds(0.75);  // the tutorial starts at 1 s
  ASSERT_TRUE(w->View->go_BeginnerGuide->activeSelf());
  // The finger points at the next tile, not back at the one already in the row.
  EXPECT_FLOAT_EQ(w->View->go_finger->rt.anchoredPosition.x, 0.f);
  EXPECT_EQ(w->View->tx_firstPlayTips->text, "Click the brick to move it to the bottom.");
}

// Tests the two conditions separately: first the flag is set but the level is 1, then the level is
// 0 but the flag is clear. Either one alone keeps the guide hidden.
TEST_F(TripleTest, NoTutorialBeyondTheFirstLevelOrOnceItIsDone) {
  WriteLayout(0, TutorialLayout());
  WriteLayout(1, TutorialLayout());
  UserData::SetNeedTileTutorial(true);
  auto w = Open(1);
  Seconds(2);
  EXPECT_FALSE(w->View->go_BeginnerGuide->activeSelf());
  TapAndSettle(0);
  EXPECT_EQ(w->tutorialStep, 0);
  // Closes the window before the flag changes, so that the second half starts from a new window on
  // level 0.
  UIManager::CloseUI<UITripleTileWindow>();
  UserData::SetNeedTileTutorial(false);
  w = Open(0);
  Seconds(2);
  EXPECT_FALSE(w->View->go_BeginnerGuide->activeSelf());
}

TEST_F(TripleTest, TheBannerShowsTheLevelThenSlidesAwayAndHides) {
  WriteLayout(1, FlatLayout({A}));
  // Only layout 1 is written here, so opening with stored level 5 also proves that the number is
  // mapped back onto the existing layouts. Label and picture then follow the layout, 1 + 1 = 2,
  // not the stored 5.
  auto w = Open(5);  // the stored level after the fifth: the second layout plays
  LevelStartBanner* banner = w->banner;
  EXPECT_TRUE(w->View->go_Start->activeSelf());
  Frames(1);
  EXPECT_EQ(banner->levelText->text, "Level 2");
  EXPECT_EQ(banner->difficultyImage->sprite, "Textures/triple/difficulty_2");
  // With the single frame before it this is about 0.72 s: both halves have arrived and stand
  // still, fully opaque.
  Seconds(0.7);
  EXPECT_FLOAT_EQ(banner->leftRect->rt.anchoredPosition.y, -469.f);
  EXPECT_FLOAT_EQ(banner->rightRect->rt.anchoredPosition.y, -687.f);
  EXPECT_FLOAT_EQ(banner->canvasGroup->alpha, 1.f);
  // About 1.52 s in, the halves have parted, the left one up by 669 and the right one down by
  // 1013. The banner has faded out and switched itself off.
  Seconds(0.8);
  EXPECT_FLOAT_EQ(banner->leftRect->rt.anchoredPosition.y, 200.f);
  EXPECT_FLOAT_EQ(banner->rightRect->rt.anchoredPosition.y, -1700.f);
  EXPECT_FLOAT_EQ(banner->canvasGroup->alpha, 0.f);
  EXPECT_FALSE(w->View->go_Start->activeSelf());
}

// What a draw item puts on the screen: its rect in canvas space, cut by the masks above it.
eng::Rect Drawn(const eng::DrawItem& item) {
  // Maps two opposite corners and rebuilds the rect with min and abs, which also copes with a
  // mirrored item: x from 0 to 10 under a scale of -1 gives corners 0 and -10, so left is -10 and
  // width 10. Two corners are enough as long as the item is not rotated.
  const eng::Rect& r = item.rect;
  const eng::Vec2 corners[] = {item.matrix.apply({r.x, r.y}), item.matrix.apply({r.xMax(), r.yMax()})};
  eng::Rect out{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::abs(corners[1].x - corners[0].x), std::abs(corners[1].y - corners[0].y)};
  // Without a mask the full rect counts; with one, only the part inside it does. A fully masked
  // item ends up with no width or height, which the caller skips.
  return item.clip ? out.intersect(*item.clip) : out;
}

// The banner slides in from the wallet's head and back out to it, and is cut where the head ends: on
// no frame of its run does any of it show in the head's band, above the board. The window letterboxes
// the one reference canvas, so the same holds in the pixels of every window the game opens in.
TEST_F(TripleTest, TheLevelBannerNeverShowsUnderTheWalletsHead) {
  WriteLayout(1, FlatLayout({A}));
  auto w = Open(1);
  auto wallet = Wallet();
  ASSERT_TRUE(wallet);
  // Canvas y grows upwards, so head.y is the head's lower edge and nothing of the banner may reach
  // above it.
  const eng::Rect head = wallet->View->go_Head->canvasBounds();
  eng::Node* banner = w->View->go_Start;
  int framesSeen = 0;
  float closestGap = head.y;  // how close below the head the banner came
  // Checks each frame until the banner switches itself off. The limit of 120 frames, 2 s, keeps
  // the loop finite if it never does.
  for (int frame = 0; frame < 120 && banner->activeSelf(); ++frame) {
    for (const eng::DrawItem& item : eng::BuildDrawList(eng::Engine::Get().root())) {
      if (!item.node->isDescendantOf(banner) || item.alpha <= 0.f) continue;
      const eng::Rect d = Drawn(item);
      if (d.w <= 0.f || d.h <= 0.f) continue;
      // Counts visible pieces, not frames, so one frame can add several. What matters is that the
      // total is above 0, or the checks in the loop would have passed without testing anything.
      ++framesSeen;
      closestGap = std::min(closestGap, head.y - d.yMax());
      EXPECT_LE(d.yMax(), head.y + 0.01f) << item.node->path() << " at frame " << frame;
#ifdef TM_HAVE_SDL
      // Repeats the check after scaling to real windows, because rounding to whole pixels could
      // push the banner a pixel into the head. Pixel y grows downwards, so here the banner has to
      // start at or below band.y + band.h.
      for (auto [width, height] : {std::pair{540, 960}, {1080, 1920}, {1080, 2400}}) {
        const auto view = eng::sdl::View::Fit(width, height);
        const SDL_Rect px = view.PixelRect(d), band = view.PixelRect(head);
        EXPECT_GE(px.y, band.y + band.h)
            << item.node->path() << " in a " << width << "x" << height << " window at frame " << frame;
      }
#endif
    }
    gametest::Frame();
  }
  EXPECT_FALSE(banner->activeSelf()) << "the banner has run its course in two seconds";
  EXPECT_GT(framesSeen, 0);
  // The upper limit alone would also pass for a banner that stays far below. A gap within 1 of
  // zero proves that it reaches the edge and is cut there.
  EXPECT_NEAR(closestGap, 0.f, 1.f) << "it slides right up to the head's edge, where it is cut";
}

// There are five levels but four pictures: levels 4 and 5 share difficulty_4. Keys count from one,
// like the labels.
TEST_F(TripleTest, TheDifficultyPicturesFollowTheLevelNumber) {
  WriteLayout(1, FlatLayout({A}));
  auto w = Open(1);
  const auto& dict = w->banner->difficultyImageDict;
  ASSERT_EQ(dict.size(), 5u);
  EXPECT_EQ(dict.at(1), "Textures/triple/difficulty_1");
  EXPECT_EQ(dict.at(2), "Textures/triple/difficulty_2");
  EXPECT_EQ(dict.at(3), "Textures/triple/difficulty_3");
  EXPECT_EQ(dict.at(4), "Textures/triple/difficulty_4");
  EXPECT_EQ(dict.at(5), "Textures/triple/difficulty_4");
}

TEST_F(TripleTest, ThePrivacyPanelAsksUntilAcceptedAndItsButtonsAct) {
  WriteLayout(1, FlatLayout({A}));
  // SetUp accepts the policy for the other tests, so it is withdrawn here before the window opens.
  UserData::SetPrivacyAccepted(false);
  auto w = Open(1);
  eng::Node* panel = w->View->go_PrivacyPolicy;
  EXPECT_TRUE(panel->activeSelf());
  w->View->btn_Terms->onClick.Invoke();
  w->View->btn_Privacy->onClick.Invoke();
  const std::string base = "INFO: open url: file://" + (gametest::DataDir() / "web").string();
  EXPECT_TRUE(gametest::Logged(base + "/terms.html")) << base;
  EXPECT_TRUE(gametest::Logged(base + "/privacy.html"));
  // Closing the panel without accepting asks the game to quit but doesn't record an answer. The
  // request is then reset so that the accept button can be tried in the same window.
  w->View->btn_ClosePrivacy->onClick.Invoke();
  EXPECT_TRUE(eng::Engine::Get().quitRequested());
  eng::Engine::Get().ResetQuit();
  w->View->btn_AcceptPrivacy->onClick.Invoke();
  EXPECT_TRUE(UserData::PrivacyAccepted());
  EXPECT_FALSE(panel->activeSelf());
  UIManager::CloseUI<UITripleTileWindow>();
  // A new window reads the stored answer, so the panel must not ask a second time.
  EXPECT_FALSE(Open(1)->View->go_PrivacyPolicy->activeSelf());
}

TEST_F(TripleTest, EveryViewElementIsBound) {
  WriteLayout(1, FlatLayout({A}));
  Open(1);
  // An indirect check: it names no element but expects that opening the window has counted no
  // errors, which is where a failed binding should show up.
  EXPECT_EQ(gametest::ErrorCount(), 0);
}

// --- The home page starts the mode. ---

std::shared_ptr<UIHomePageWindow> Home() {
  // Gives null when no home page is open; the callers here use it while the page is on the stack,
  // shown or hidden.
  return std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
}

TEST_F(TripleTest, ClassicWithoutANetworkOnlyShowsTheToast) {
  WriteLayout(0, FlatLayout({A}));
  // SetUp forces the network on. With it forced off, the button must stop at the toast, before it
  // opens a window or starts the loading overlay.
  eng::Network::SetOverride(false);
  Home()->View->btn_Classic->onClick.Invoke();
  EXPECT_FALSE(Current());
  auto* context = GameContext::Instance();
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "Request failed check the network");
  EXPECT_FALSE(context->gameLoading->spinning) << "no loading overlay without a network";
}

// The push hides the home page without closing it, and the stack then holds two windows. Reopen
// must swap the top one: if it pushed another, the count would be 3 and one Pop would land on the
// old level instead of home.
TEST_F(TripleTest, ClassicPushesTheWindowWhichHidesTheLoadingOverlay) {
  WriteLayout(0, FlatLayout({A}));
  auto* context = GameContext::GetOrCreate();
  Home()->View->btn_Classic->onClick.Invoke();
  auto w = Current();
  ASSERT_TRUE(w);
  auto* nav = UINavigation::Get().CurNavigationController();
  EXPECT_EQ(nav->TopWindow(), w);
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Hidden);
  EXPECT_EQ(w->WindowStatus, UIWindowStatus::Shown);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"));
  EXPECT_FALSE(context->gameLoading->spinning);
  EXPECT_FALSE(context->gameLoading->node()->activeSelf());
  EXPECT_TRUE(gametest::Logged("INFO: wallet: SetGameMode(1)"));
  // A completed level's next window takes the old one's place on the stack, so Home returns home.
  UITripleTileWindow::Reopen();
  EXPECT_EQ(nav->TopWindow(), Current());
  EXPECT_EQ(nav->Count(), 2);
  nav->Pop();
  EXPECT_FALSE(Current());
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
}

// The wallet's piggy bank belongs to the triple-tile mode: it shows while the mode's window does and
// leaves with it, whichever way the player goes home; the closed records panel takes its place.
TEST_F(TripleTest, ThePiggyBankShowsOnlyWhileTheTripleTileModeDoes) {
  WriteLayout(0, FlatLayout({A}));
  auto* nav = UINavigation::Get().CurNavigationController();
  // Looks the wallet up on each call and asks for activeInHierarchy, so a hidden parent counts as
  // hidden too.
  auto pigShows = [] {
    auto wallet = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
    return wallet && wallet->View->btn_PigReward->node()->activeInHierarchy();
  };
  auto recordsWidth = [] {
    auto wallet = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
    return wallet->View->spr_RecordBg->node()->size().x;
  };
  // The wallet slides in after a delay. Looking for it sooner could find no wallet at all, and
  // pigShows would be false for the wrong reason.
  Seconds(UIWalletWindow::kSlideInDelay + UIWalletWindow::kSlideInSeconds);
  ASSERT_TRUE(UIManager::Find(typeid(UIWalletWindow)));
  EXPECT_FALSE(pigShows()) << "the home page's first showing";
  // Popping the stack and BackHome are separate routes out of the mode. Each has to put the wallet
  // back by itself, so both run through the same checks.
  const std::pair<const char*, std::function<void()>> waysHome[] = {
      {"the stack popped", [nav] { nav->Pop(); }},
      {"the settings page's home button", [] { Current()->BackHome(); }},
  };
  for (const auto& [way, goHome] : waysHome) {
    SCOPED_TRACE(way);
    Home()->View->btn_Classic->onClick.Invoke();
    ASSERT_TRUE(Current());
    EXPECT_TRUE(pigShows());
    // The records panel is 330 wide beside the piggy bank and returns to its wide size when the
    // bank goes, so both changes have to happen on entering and on leaving.
    EXPECT_FLOAT_EQ(recordsWidth(), 330.f);
    goHome();
    ASSERT_FALSE(Current());
    EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
    EXPECT_FALSE(pigShows());
    EXPECT_FLOAT_EQ(recordsWidth(), UIWalletWindow::kRecordsWideWidth);
  }
}

TEST_F(TripleTest, TheSettingsPageReplaysOrLeavesTheMode) {
  WriteLayout(1, FlatLayout({A, B}));
  UserData::SetClassicLevel(1);
  Home()->View->btn_setting->onClick.Invoke();
  auto settings = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  ASSERT_TRUE(settings);
  // The buttons' parent nodes are checked because the page switches whole entries off: from home
  // there is no level to replay or leave.
  EXPECT_FALSE(settings->View->btn_replayGame->node()->parent()->activeSelf())
      << "nothing to replay from home";
  EXPECT_FALSE(settings->View->btn_BackHome->node()->parent()->activeSelf());
  settings->View->btn_closeUISettingPageWindow->onClick.Invoke();
  Seconds(PopupAnimation::kCloseSeconds + 0.05);  // it shrinks out first
  EXPECT_FALSE(UIManager::Find(typeid(UISettingPageWindow)));

  Home()->View->btn_Classic->onClick.Invoke();
  auto w = Current();
  TapAndSettle(0);
  w->View->btn_Settings->onClick.Invoke();
  settings = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  ASSERT_TRUE(settings);
  // The page remembers which window opened it; that is how replay and home know what to act on.
  EXPECT_EQ(settings->currentUIBaseWindow, w);
  EXPECT_TRUE(settings->View->btn_replayGame->node()->parent()->activeSelf());
  settings->View->btn_replayGame->onClick.Invoke();
  auto replayed = Current();
  ASSERT_TRUE(replayed && replayed != w);
  EXPECT_TRUE(Row().empty());
  // No time has passed since the replay click, so the page is removed at once here, without the
  // closing animation the close button plays.
  EXPECT_FALSE(UIManager::Find(typeid(UISettingPageWindow)));
  EXPECT_EQ(UINavigation::Get().CurNavigationController()->TopWindow(), replayed);

  replayed->View->btn_Settings->onClick.Invoke();
  settings = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  settings->View->btn_BackHome->onClick.Invoke();
  EXPECT_FALSE(Current());
  EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
}

// --- The driver reads the board. ---

nlohmann::json State() {
  // Sends the same JSON line an outside driver would and parses the reply, so the command handling
  // is tested along with the board's state.
  return nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"tiles"})"));
}

TEST_F(TripleTest, TheDriverStateListsEveryTileWithItsPlace) {
  // With no level window open the command answers with ok false instead of an empty board.
  EXPECT_FALSE(State()["ok"].get<bool>());
  WriteFixture(1, "cover_two_over_one");
  Open(1);
  TapAndSettle(1);
  // This tap is not given time to settle, which is what makes the board busy. Tile 2 is already
  // listed in the row, but undo still names tile 1, the last one that has landed.
  Tap(2);
  auto s = State();
  ASSERT_TRUE(s["ok"].get<bool>()) << s.dump();
  EXPECT_EQ(s["levelIndex"], 1);
  EXPECT_EQ(s["busy"], true);
  EXPECT_EQ(s["row"], nlohmann::json::parse("[1, 2]"));
  EXPECT_EQ(s["temporary"], nlohmann::json::array());
  EXPECT_EQ(s["undo"], 1);
  EXPECT_EQ(s["eliminated"], 0);
  EXPECT_EQ(s["props"],
            nlohmann::json::parse(
                R"({"moveOutUsed":false,"undoUsed":false,"shuffleUsed":false,"reviveUsed":false})"));
  EXPECT_EQ(s["propPopup"], nullptr);
  ASSERT_EQ(s["tiles"].size(), 3u);
  // The expected type is taken from the live tile, not from the fixture, so this compares the
  // driver's answer with the board itself.
  EXPECT_EQ(s["tiles"][0],
            nlohmann::json::parse(eng::Log::Format(
                R"({"index":0,"type":"{0}","layer":1,"place":"board","covered":false})", Tile(0)->tileType)));
  EXPECT_EQ(s["tiles"][2]["place"], "row");
  // Every tile is reachable by its name, wherever it lies.
  auto found = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"find","name":"Tile_2"})"));
  ASSERT_EQ(found["paths"].size(), 1u);
  EXPECT_EQ(eng::Driver::Resolve(found["paths"][0].get<std::string>()), Tile(2)->node());
  EXPECT_FALSE(
      nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"nothing"})"))["ok"]);
  Seconds(0.5);
  // The click only opens the pop-up. The shuffle counts as used after btn_GetProp is pressed,
  // which also closes the pop-up, so propPopup is null again at the end.
  Current()->OnShuffleClick();
  EXPECT_EQ(State()["propPopup"], "shuffle");
  Current()->View->btn_GetProp->onClick.Invoke();
  Current()->OnLevelFailed();
  s = State();
  EXPECT_EQ(s["props"]["shuffleUsed"], true);
  EXPECT_EQ(s["props"]["reviveUsed"], true);
  EXPECT_EQ(s["props"]["moveOutUsed"], false);
  EXPECT_EQ(s["propPopup"], nullptr);
}

TEST_F(TripleTest, TheDriverStateCountsATripleOnItsWayOutAsEliminated) {
  // The extra B keeps the level from being won, so the window stays open while the triple goes.
  WriteLayout(1, FlatLayout({A, A, A, B}));
  Open(1);
  TapAndSettle(0);
  TapAndSettle(1);
  Tap(2);
  // 0.1 s after the tap the triple has matched and left the row but is still visible. So place
  // already says "eliminated" while the count, which goes by hidden tiles, is 0.
  Frames(6);
  auto s = State();
  EXPECT_EQ(s["row"], nlohmann::json::array());
  EXPECT_EQ(s["eliminated"], 0) << "none hidden yet";
  EXPECT_EQ(s["undo"], 1);
  for (int t : {0, 1, 2}) EXPECT_EQ(s["tiles"][t]["place"], "eliminated") << t;
  EXPECT_EQ(s["tiles"][3]["place"], "board");
  // Now 0.8 s after the tap, past the 0.75 s at which the tiles hide: the count is 3, and undo is
  // null because its tile is gone.
  Seconds(0.7);
  s = State();
  EXPECT_EQ(s["eliminated"], 3);
  EXPECT_EQ(s["undo"], nullptr);
}

// --- One whole shipped level, won by the solver's taps through the tap routing. ---

TEST_F(TripleTest, TheSolversTapsWinTheSecondShippedLevel) {
  WriteShipped(1);
  // Winning level 1 opens level 2, so its layout has to be there as well.
  WriteShipped(2);
  auto w = Open(1);
  const std::vector<int> taps = SolverTaps(1);
  // The solver gives an empty list when it finds no solution. Asking for one tap per tile catches
  // that, as well as a solution that leaves tiles behind.
  ASSERT_EQ(taps.size(), Board()->allTripleTileOfPiece.size());
  for (int t : taps) {
    // The level's "Amount" triple opens the wallet's bonus; the player lets it go.
    if (PopupShows("bonus")) TapButton(Wallet()->View->btn_CongratulationsOfGiveUp);
    // Checks the solver's model against the live board before each tap: a tile it thinks is free
    // must really be uncovered and ready.
    ASSERT_TRUE(Tile(t)->ReactsToTaps() && !Tile(t)->isCovered) << "tile " << t;
    Tap(t);
    ASSERT_TRUE(Board()->InRow(Tile(t))) << "the tap on tile " << t << " did not land";
    Seconds(0.4);
    ASSERT_FALSE(gametest::Logged("INFO: 游戏失败~"));
  }
  // Together with the 0.4 s in the loop this makes 0.8 s since the last tap, enough for the last
  // triple to hide at 0.75 s.
  Seconds(0.4);
  EXPECT_TRUE(gametest::Logged("INFO: 游戏通关~"));
  EXPECT_EQ(Board()->EliminatedCount(), static_cast<int>(Board()->allTripleTileOfPiece.size()));
  // 2.8 s after the last tap, just past the 2.75 s at which the next level's window replaces this
  // one.
  Seconds(2);
  EXPECT_EQ(UserData::ClassicLevel(), 2);
  ASSERT_NE(Current(), w);
  EXPECT_EQ(Current()->GetLevelIndex(), 2);
}

}  // namespace
}  // namespace triple
