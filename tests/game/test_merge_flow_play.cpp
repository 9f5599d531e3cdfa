// The merge window's play: combinations with their score, praise and combo, the target advance, the
// deal, the disposable containers' returns, the won level and the next one.
#include "test_merge_flow_support.h"

namespace mergeflow {
namespace {

// --- Combinations: score, praise and combo ---

struct CombineCase {
  const char* name;
  std::vector<int> values;  // one Active container of ten pieces each
  // The combo count stored in the level before the press; the combination itself raises it by one.
  int batterBefore;
  int added;
  const char* praise;  // "" for none
  int comboShown;      // 0: no combo display
  double scoreAt;      // seconds after the press
};

TEST_F(MergeFlowTest, CombinationsScorePraiseAndCountTheCombo) {
  // The score added is (10 x combo + 10) x the sum of the values x the number of containers. For
  // "three in a combo" the count goes from 2 to 3, so 40 x 9 x 3 = 1080. A single container in no
  // combo is scored while the count is still 0. A running combo puts the score 0.9 s later: 0.4
  // becomes 1.3 s, and 1.7 becomes 2.6 s.
  const CombineCase cases[] = {
      // Scored at 0.4 s, before the combination raises the combo count: multiplier 10.
      {"single in no combo", {7}, 0, 70, "", 0, 0.42},
      // Scored at 1.3 s, when the combo count has gone from 1 to 2: (10 x 2 + 10) x 8.
      {"single in a combo", {8}, 1, 240, "", 1, 1.32},
      {"two in no combo", {3, 3}, 0, 2 * 20 * 3 * 2, "Good", 0, 1.72},
      {"three in a combo", {2, 3, 4}, 2, 40 * (2 + 3 + 4) * 3, "Cool", 2, 2.62},
      {"four", {1, 1, 1, 1}, 0, 4 * 20 * 1 * 4, "Amazing", 0, 1.72},
      {"five", {2, 2, 2, 2, 2}, 1, 5 * 30 * 2 * 5, "Excellent", 1, 2.62},
  };
  for (const CombineCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<C> containers;
    for (int v : k.values) containers.push_back({Active, {{v, 10}}});
    GameClassicData level = Level(containers, 5, 5, 100);
    level.BatterCount = k.batterBefore;
    auto w = Open(level);
    ASSERT_TRUE(View()->btn_Composition->interactable);

    Tap(View()->btn_Composition);
    EXPECT_TRUE(Mask());
    EXPECT_FALSE(View()->btn_Composition->interactable);
    // This step and the next bracket the score. In the first row the checks fall at 0.36 s and
    // 0.48 s, either side of 0.4 s, so a score that comes early fails as surely as one that comes
    // late.
    Seconds(k.scoreAt - 0.06);
    EXPECT_EQ(Model().score, 100) << "not scored yet";
    Seconds(0.12);
    EXPECT_EQ(Model().score, 100 + k.added);
    Seconds(1.1);
    EXPECT_EQ(Model().batterCount, k.batterBefore + 1);
    EXPECT_EQ(Model().stepCount, 0);
    EXPECT_EQ(ScoreShown(), std::to_string(100 + k.added)) << "the labels have counted up";
    EXPECT_EQ(View()->tmp_Score1->text, View()->tmp_Score3->text);

    auto sounds = Sounds();
    EXPECT_EQ(sounds.front(), "Compositing");
    // For a row without praise the search is for an empty name, which no sound should have, so the
    // result has to be false.
    const bool praised = std::find(sounds.begin(), sounds.end(), std::string(k.praise)) != sounds.end();
    EXPECT_EQ(praised, std::string(k.praise) != "");
    // The number shown is the combo before the press, one less than the new count: from 1 to 2
    // plays "Batter1". A row with 0 looks for "Batter0" and has to miss it.
    const std::string combo = "Batter" + std::to_string(k.comboShown);
    EXPECT_EQ(std::find(sounds.begin(), sounds.end(), combo) != sounds.end(), k.comboShown > 0) << combo;
    // Whatever the number of containers, each one's ten pieces of a value become two pieces of the
    // next value in the same container.
    for (std::size_t i = 0; i < k.values.size(); ++i)
      EXPECT_EQ(GroupsOf(static_cast<int>(i)), (std::vector<G>{{k.values[i] + 1, 2}}));
    EXPECT_FALSE(Mask());
    EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
    UIManager::CloseUI<UICompositingModeWindow>();
    Nav()->Pop();
    // Without this the next row would find the praise and combo sounds of this one.
    eng::Log::TakeLines();
  }
}

TEST_F(MergeFlowTest, PraiseAndComboShowAtTheirTimes) {
  // Two in no combo: the praise and the shake come 0.4 s after the press.
  GameClassicData level = Level({{Active, {{3, 10}}}, {Active, {{3, 10}}}});
  Open(level);
  eng::Node* bg = View()->spr_Bg->node();
  // A copy taken before the press, so that the shake can be measured against it and the return
  // checked exactly.
  const eng::Vec2 rest = bg->rt.anchoredPosition;
  Tap(View()->btn_Composition);
  Seconds(0.38);
  EXPECT_FALSE(View()->go_Good->activeSelf());
  Seconds(0.06);
  EXPECT_TRUE(View()->go_Good->activeSelf());
  EXPECT_FALSE(View()->go_BatterEffect->activeSelf()) << "no combo display on the first combination";
  Seconds(0.15);
  EXPECT_NE(bg->rt.anchoredPosition.x, rest.x) << "the background shakes from 0.5 s";
  Seconds(1.4);
  EXPECT_FALSE(View()->go_Good->activeSelf());
  EXPECT_EQ(bg->rt.anchoredPosition.x, rest.x) << "and comes back to rest";

  // A close combination shows the combo count as it ends, for 1.05 s.
  UIManager::CloseUI<UICompositingModeWindow>();
  Nav()->Pop();
  level = Level({{Active, {{5, 10}}}});
  level.BatterCount = 1;
  Open(level);
  Tap(View()->btn_Composition);
  Seconds(0.45);
  EXPECT_FALSE(View()->go_BatterEffect->activeSelf());
  Seconds(0.1);
  EXPECT_TRUE(View()->go_BatterEffect->activeSelf());
  // The display comes up at about 0.5 s and lasts 1.05 s, so it is gone by about 1.55 s; this step
  // ends at 1.65 s.
  Seconds(1.1);
  EXPECT_FALSE(View()->go_BatterEffect->activeSelf());
}

TEST_F(MergeFlowTest, SixMovesBetweenCombinationsEndTheCombo) {
  // Two containers of 4 and two of 5 to move back and forth, and a full one to combine after.
  GameClassicData level = Level({{Normal, {{4, 2}}}, {Normal, {}}, {Active, {{6, 10}}}});
  // Starting from 3 makes the loss visible, since a combo of 0 would look the same before and
  // after the moves.
  level.BatterCount = 3;
  Open(level);
  // The same two 4s go from container 0 to 1 and back, three times each way. Container 2 stays
  // full and untouched, ready for the combination after.
  for (int i = 0; i < 6; ++i) Move(i % 2, 1 - i % 2);
  EXPECT_EQ(Model().stepCount, 6);
  EXPECT_EQ(Model().batterCount, 0);
  Tap(View()->btn_Composition);
  Seconds(0.6);
  EXPECT_FALSE(View()->go_BatterEffect->activeSelf());
  // 10 x 6 = 60, already in at 0.6 s. Had the combo of 3 survived, nothing would be scored yet,
  // and the later amount would be 50 x 6 = 300.
  EXPECT_EQ(Model().score, 60) << "scored with multiplier 10";
}

// While a group is lifted the compose button is off: a press then combines nothing and keeps the
// group lifted. Put down, the button comes back.
TEST_F(MergeFlowTest, ALiftedGroupKeepsTheComposeButtonOff) {
  OpenLevel({{Active, {{4, 10}}}, {Normal, {{3, 2}}}});
  ASSERT_TRUE(View()->btn_Composition->interactable);
  // The first tap lifts container 1's group, the second puts it down.
  for (const bool lifted : {true, false}) {
    SCOPED_TRACE(lifted ? "lifted" : "put down");
    TapContainer(1);
    Seconds(0.3);
    EXPECT_EQ(View()->btn_Composition->interactable, !lifted);
    Tap(View()->btn_Composition);
    Seconds(1.5);
    EXPECT_EQ(GroupsOf(0), lifted ? (std::vector<G>{{4, 10}}) : (std::vector<G>{{5, 2}}));
    EXPECT_EQ(Count("INFO: sound: play Compositing"), lifted ? 0 : 1);
    EXPECT_EQ(Board()->currentSelectedContainer, lifted ? Container(1) : nullptr);
  }
}

// --- The target advance ---

struct TargetCase {
  const char* name;
  // What counts against the target is the piece made, one higher than this: ten 4s make 5s and so
  // reach a target of 5.
  int value;  // of the ten pieces combined
  int current;
  int next;
  const char* event;  // "" for none
  int litBadge;       // -1: the row keeps its lit badge
  bool unlocks;
};

TEST_F(MergeFlowTest, ACombinationAtOrAboveTheTargetMovesItOnAndOpensAContainer) {
  // In the third row ten 8s make 9s, far above the target of 6, yet the target moves one step, to
  // 7. The badges stand for 5, 6, 7, 8 and 10, so litBadge is the place of the next target in that
  // row: 10 is number 4, and there is no 9 to stop at.
  const TargetCase cases[] = {
      {"below the target", 3, 5, 5, "", 0, false},
      {"the first target", 4, 5, 6, "ClassicComposite_d0_5", 1, true},
      {"far above: one step", 8, 6, 7, "ClassicComposite_d0_6", 2, true},
      {"8 skips 9", 7, 8, 10, "ClassicComposite_d0_8", 4, true},
  };
  for (const TargetCase& k : cases) {
    SCOPED_TRACE(k.name);
    OpenLevel({{Active, {{k.value, 10}}}}, 5, k.current);
    Tap(View()->btn_Composition);
    Seconds(2.8);
    EXPECT_EQ(Model().currentTarget, k.next);
    EXPECT_EQ(View()->tx_tipTargetText->text, "Next goal, synthesize " + std::to_string(k.next));
    // The event carries the target that was reached and not the one that follows: moving from 8 to
    // 10 sends the name ending in 8.
    auto events = Events();
    const bool sent = std::find(events.begin(), events.end(), std::string(k.event)) != events.end();
    EXPECT_EQ(sent, std::string(k.event) != "");
    auto* row = Model().gameProgressManager;
    EXPECT_EQ(row->currentTargetScoreMapProgress.count(k.litBadge), 1u);
    EXPECT_EQ(Container(4)->GetStatusEnum(), k.unlocks ? WaitOpen : Close) << "the first closed container";
    UIManager::CloseUI<UICompositingModeWindow>();
    Nav()->Pop();
    eng::Log::TakeLines();
  }
}

// Reaching the end target is the last target, not the win: the level goes on until a combination
// passes it.
TEST_F(MergeFlowTest, ReachingTheEndTargetGoesOnAndOnlyPassingItWins) {
  OpenLevel({{Active, {{7, 10}}}, {Normal, {{9, 9}}}, {Normal, {{9, 1}}}}, 5, 8);
  Tap(View()->btn_Composition);
  Seconds(4.0);
  EXPECT_EQ(Model().currentTarget, 10);
  EXPECT_FALSE(Window()->isgameover);
  EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 0);
  EXPECT_FALSE(View()->go_Congratulations->activeSelf());
  EXPECT_EQ(Stored().StartTarget, 5);
  Move(2, 1);
  ASSERT_EQ(Container(1)->GetStatusEnum(), Active);
  Tap(View()->btn_Composition);
  Seconds(0.7);
  EXPECT_EQ(Model().currentTarget, 11);
  EXPECT_TRUE(Window()->isgameover);
  Seconds(2.0);
  EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 1);
  EXPECT_TRUE(View()->go_Congratulations->activeSelf());
  EXPECT_EQ(Stored().StartTarget, 10);
}

TEST_F(MergeFlowTest, AResumedLevelShowsItsCurrentTargetAndAFreshOneItsStart) {
  OpenLevel({{Normal, {{2, 3}}}}, 5, 8);
  auto* row = Model().gameProgressManager;
  EXPECT_EQ(row->BadgeValues(), (std::vector<int>{5, 6, 7, 8, 10}));
  EXPECT_EQ(View()->tx_tipTargetText->text, "Next goal, synthesize 8");
  // The key is the badge's place in the row, counted from 0: target 8 is the fourth badge, so 3.
  // The badge for 5 has the finished picture, and the one for 8 shows its own value's picture.
  EXPECT_EQ(row->currentTargetScoreMapProgress, (std::map<int, int>{{3, 2}}));
  EXPECT_EQ(row->targets[0].TargetBg->sprite, row->FinishTargetSprite);
  EXPECT_EQ(row->targets[3].TargetBg->sprite, Board()->TargetSpriteOf(8));
  UIManager::CloseUI<UICompositingModeWindow>();
  Nav()->Pop();
  OpenLevel({{Normal, {{7, 3}}}}, 10, 10);
  // The second level's row has the same gap before its end: 14 is left out, as 9 is in the first
  // level.
  EXPECT_EQ(Model().gameProgressManager->BadgeValues(), (std::vector<int>{10, 11, 12, 13, 15}));
  EXPECT_EQ(View()->tx_tipTargetText->text, "Next goal, synthesize 10");
}

// --- The deal ---

TEST_F(MergeFlowTest, SendDealsToTheOpenContainersOnly) {
  // One container of each status, so that a single deal shows which of them take part: the two
  // Normal ones do, while Full, Active, Close and WaitOpen are left as they were.
  OpenLevel({{Normal, {{3, 3}}},
             {Full, {{2, 5}, {3, 5}}},
             {Active, {{4, 10}}},
             {Normal, {}},
             {Close, {}},
             {Close, {}},
             {Close, {}},
             {Close, {}},
             {WaitOpen, {}},
             {Close, {}}});
  const auto full = GroupsOf(1);
  Tap(View()->btn_Send);
  EXPECT_TRUE(Mask());
  EXPECT_EQ(Sounds().back(), "SendCard");
  Seconds(1.0);
  EXPECT_FALSE(Mask()) << "lifted as the groups land";
  // The first level's start fills a container to its bottom value.
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{3, 10}}));
  // Three 3s were topped up with seven more. Ten pieces of one value make the container Active,
  // which in turn enables the combine button.
  EXPECT_EQ(Container(0)->GetStatusEnum(), Active);
  EXPECT_TRUE(View()->btn_Composition->interactable);
  EXPECT_EQ(GroupsOf(1), full);
  EXPECT_EQ(GroupsOf(2), (std::vector<G>{{4, 10}}));
  const auto dealt = GroupsOf(3);
  ASSERT_EQ(dealt.size(), 1u);
  // The group dealt to the empty container is drawn at random, so its size and value are held to a
  // range instead of an exact result.
  EXPECT_GE(dealt[0].count, 2);
  EXPECT_LE(dealt[0].count, 5);
  EXPECT_GE(dealt[0].value, 1);
  EXPECT_LE(dealt[0].value, 3);
  for (int i = 4; i < 10; ++i) EXPECT_TRUE(GroupsOf(i).empty()) << i;
  EXPECT_EQ(Model().slideContainerOrOrganizeBoardCount, -1);
  EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
}

TEST_F(MergeFlowTest, SendWithoutANetworkShowsTheToastAndTheWatchdogFreesTheBoard) {
  OpenLevel({{Normal, {{3, 3}}}, {Normal, {{2, 1}}}});
  // Switched off after the level has opened, so that the failure falls on the deal and not on the
  // opening.
  eng::Network::SetOverride(false);
  Tap(View()->btn_Send);
  Seconds(1.0);
  EXPECT_TRUE(GameContext::Instance()->toastShowing);
  EXPECT_EQ(GameContext::Instance()->toastText->text, "Request failed check the network");
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{3, 3}})) << "nothing dealt";
  TapContainer(0);
  EXPECT_FALSE(Board()->currentSelectedGroup) << "the blocker holds the taps";
  // 4.9 s after the press the blocker is still there, and at 5.1 s it has gone. The same tap that
  // did nothing before then selects a group, so the board is in use again without any deal having
  // landed.
  Seconds(3.9);
  EXPECT_TRUE(Mask()) << "for a little over 5 s";
  Seconds(0.2);
  EXPECT_FALSE(Mask());
  TapContainer(0);
  EXPECT_TRUE(Board()->currentSelectedGroup);
}

// --- Disposable containers ---

TEST_F(MergeFlowTest, ACombinationInADisposableContainerGoesBackToTheBaseAndTheContainerCloses) {
  // Container 0 ends in a 5 and cannot take a 6. Container 2 ends in a 6, but 9 + 2 = 11 pieces
  // would pass the ten a container holds. That leaves container 1, which goes from 3 to 5 pieces.
  auto bases = std::vector<C>{{Normal, {{5, 2}}}, {Normal, {{6, 3}}}, {Normal, {{6, 9}}}};
  OpenLevel(mergetest::WithOpenDisposable(bases, {Active, {{5, 10}}}));
  Tap(View()->btn_Composition);
  Seconds(0.6);
  EXPECT_EQ(GroupsOf(8), (std::vector<G>{{6, 2}}));
  EXPECT_TRUE(Mask()) << "until the pieces have gone back";
  // The checks follow the return step by step, counted from the press: at 1.4 s the two 6s still
  // lie in the disposable container, at 2.0 s they are in the base, and at 3.2 s the emptied
  // container has closed.
  Seconds(0.8);
  EXPECT_EQ(GroupsOf(8), (std::vector<G>{{6, 2}})) << "1 s after the animations";
  Seconds(0.6);
  // The first Normal base with at most 8 pieces under a 6: container 1 (container 2 holds 9).
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{6, 5}}));
  EXPECT_EQ(GroupsOf(2), (std::vector<G>{{6, 9}}));
  EXPECT_TRUE(GroupsOf(8).empty());
  EXPECT_FALSE(Mask());
  Seconds(1.2);
  EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen) << "closed again, ready for its next ad";
  EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
}

TEST_F(MergeFlowTest, ACombinedDisposableGroupWithNoBaseToGoToStays) {
  auto bases =
      std::vector<C>{{Normal, {{5, 2}}}, {Normal, {{4, 9}}}, {Full, {{2, 6}, {3, 4}}}, {Normal, {{7, 1}}}};
  // The combination makes 6s, but the bases end in 5, 4, 3 and 7, so none has a matching group to
  // join.
  OpenLevel(mergetest::WithOpenDisposable(bases, {Active, {{5, 10}}}));
  Tap(View()->btn_Composition);
  Seconds(2.5);
  EXPECT_EQ(GroupsOf(8), (std::vector<G>{{6, 2}}));
  // With pieces still in it the disposable container stays open as a Normal one, and the blocker
  // is lifted although nothing has travelled.
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);
  EXPECT_FALSE(Mask());
}

// Combined groups of the disposable containers go back in one pass: each to the first Normal base
// that holds at most eight pieces under its value (or is empty) and has taken none in this pass.
struct ReturnCase {
  const char* name;
  std::vector<C> bases;
  int combined;  // disposable containers of ten 5s
  std::vector<std::vector<G>> basesAfter;
};

TEST_F(MergeFlowTest, CombinedDisposableGroupsReturnOncePerBaseAndOnlyWhereTheyFit) {
  const ReturnCase cases[] = {
      {"eight pieces take two more", {{Normal, {{6, 8}}}, {Normal, {{6, 1}}}}, 1, {{{6, 10}}, {{6, 1}}}},
      {"nine pieces do not", {{Normal, {{6, 9}}}, {Normal, {{6, 1}}}}, 1, {{{6, 9}}, {{6, 3}}}},
      {"one group per base", {{Normal, {{6, 1}}}, {Normal, {{6, 1}}}}, 2, {{{6, 3}}, {{6, 3}}}},
  };
  for (const ReturnCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<C> board = k.bases;
    board.resize(Chessboard::kBaseCount, C{Close, {}});
    for (int i = 0; i < 2; ++i) board.push_back(i < k.combined ? C{Active, {{5, 10}}} : C{Close, {}});
    OpenLevel(board);
    Tap(View()->btn_Composition);
    Seconds(4.0);
    for (std::size_t i = 0; i < k.basesAfter.size(); ++i)
      EXPECT_EQ(Text(GroupsOf(static_cast<int>(i))), Text(k.basesAfter[i])) << "base " << i;
    for (int i = 0; i < k.combined; ++i) {
      EXPECT_TRUE(GroupsOf(Chessboard::kBaseCount + i).empty());
      EXPECT_EQ(Container(Chessboard::kBaseCount + i)->GetStatusEnum(), WaitOpen);
    }
    EXPECT_FALSE(Mask());
    EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
    UIManager::CloseUI<UICompositingModeWindow>();
    Nav()->Pop();
    eng::Log::TakeLines();
  }
}

// --- The won level ---

TEST_F(MergeFlowTest, TwoNinesWinTheFirstLevelAndOkOpensTheNextFiveHigher) {
  OpenLevel({{Active, {{9, 10}}}, {Active, {{9, 10}}}, {Normal, {{2, 1}}}}, 5, 10, 40);
  Tap(View()->btn_Composition);
  Seconds(0.6);
  EXPECT_TRUE(Window()->isgameover);
  // The win still moves the target on, to 11, which lies beyond this level's end of 10. The next
  // level's record does not take that number over: it starts at 10.
  EXPECT_EQ(Model().currentTarget, 11);
  Seconds(1.2);
  EXPECT_EQ(Model().score, 40 + 720) << "scored at 1.7 s with combo 1: 360 for each nine";
  // 3.4 s after the press nothing has come yet, and at 3.6 s both the ad and the panel are there.
  // The combination itself ends at about 0.5 s, which puts them 3.0 s after it.
  Seconds(1.6);
  EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 0);
  EXPECT_FALSE(View()->go_Congratulations->activeSelf());
  Seconds(0.2);
  EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 1) << "3.0 s after the end";
  EXPECT_TRUE(View()->go_Congratulations->activeSelf());
  EXPECT_EQ(View()->tx_passCurrentLevel->text, "10");
  EXPECT_EQ(Sounds().back(), "ClassicLevelUp");
  const GameClassicData next = Stored();
  // Start and end each rise by 5 and the current target begins at the new start. The score of 760
  // and the combo of 1 are carried over, while the board is left out so that the next window deals
  // its own.
  EXPECT_EQ(TargetsOf(next), (Targets{10, 15, 10, 760, 1, false}));
  EXPECT_FALSE(next.Containers.has_value());

  // The panel lies over the board: a tap there reaches the panel, not the containers.
  EXPECT_NE(TapNode(Container(2)->node()), Container(2)->node());
  auto won = Window();
  eng::Node* ok = View()->btn_OkButton->node();  // taken first: the tap opens the next level's view
  EXPECT_EQ(Tap(View()->btn_OkButton), ok);
  auto fresh = Window();
  ASSERT_TRUE(fresh && fresh != won);
  EXPECT_EQ(Nav()->TopWindow(), fresh);
  EXPECT_EQ(Nav()->Count(), 2);
  Seconds(2.0);
  EXPECT_EQ(Model().startTarget, 10);
  EXPECT_EQ(Model().endTarget, 15);
  EXPECT_EQ(Model().score, 760);
  EXPECT_EQ(Model().gameProgressManager->BadgeValues(), (std::vector<int>{10, 11, 12, 13, 15}));
  EXPECT_EQ(View()->tx_tipTargetText->text, "Next goal, synthesize 10");
  // A fresh opening of the level's values: 6 to 8.
  for (ContainerPieces* c : Board()->ListContainerPiece())
    for (const G& g : mergetest::Groups(c)) {
      EXPECT_GE(g.value, 6);
      EXPECT_LE(g.value, 8);
    }
  // The flag belongs to the window, so the new one starts without it and can be won in its turn.
  EXPECT_FALSE(fresh->isgameover);
}

TEST_F(MergeFlowTest, AfterTheWinLaterCombinationsDoNotRunItAgain) {
  OpenLevel({{Active, {{9, 10}}}, {Normal, {{7, 9}}}, {Normal, {{7, 1}}}}, 5, 10);
  Tap(View()->btn_Composition);
  Seconds(0.7);
  ASSERT_TRUE(Window()->isgameover);
  // Before the panel: one more full container, combined.
  Move(2, 1);
  ASSERT_EQ(Container(1)->GetStatusEnum(), Active);
  Tap(View()->btn_Composition);
  // Long enough for the panel of the win and for a second one, had the later combination started
  // it.
  Seconds(5.0);
  EXPECT_EQ(Count("INFO: ads: interstitial ClassicPassCurrentLevel (ads off)"), 1);
  EXPECT_EQ(Count("INFO: sound: play ClassicLevelUp"), 1);
  // A win run twice would have moved the record on by two levels, to a start of 15.
  EXPECT_EQ(Stored().StartTarget, 10);
}

}  // namespace
}  // namespace mergeflow
