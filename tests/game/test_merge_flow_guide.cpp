// The merge window's guidance: the first game's tutorial step by step, the idle hints and the input
// watchdog.
#include "engine/core/CanvasGroup.h"
#include "test_merge_flow_support.h"

namespace mergeflow {
namespace {

class MergeGuideTest : public MergeFlowTest {
 public:
  // Opens the very first merge game (the stored record is the default one).
  void OpenFirstGame() {
    Home()->View->btn_Mystery->onClick.Invoke();
    ASSERT_TRUE(Window());
    Frames(2);
  }
  static eng::Node* Finger() { return View()->go_Finger; }
  // Where the finger stands once its move has ended: on a mark, shown and opaque.
  static bool FingerOn(const eng::Node* mark) {
    const eng::Node* f = Finger();
    return f->activeSelf() && f->get<eng::CanvasGroup>()->alpha > 0.99f &&
           f->rt.anchoredPosition.x == mark->rt.anchoredPosition.x &&
           f->rt.anchoredPosition.y == mark->rt.anchoredPosition.y && mark->activeSelf() &&
           (f->canvasPosition() - mark->canvasPosition()).length() < 1e-3f;
  }
  static std::string Caption() {
    return View()->go_guideTip->rt.scale.x > 0.99f ? View()->tx_guideTip->text : std::string("(hidden)");
  }
  static std::vector<std::string> NewEvents() {
    auto e = Events();
    eng::Log::TakeLines();
    return e;
  }
};

TEST_F(MergeGuideTest, TheTutorialLeadsThroughSelectMoveCombineUnlockAndTwoDeals) {
  OpenFirstGame();
  auto* v = View();
  // Opening: the tutorial board, the buttons held.
  EXPECT_EQ(Model().beginnerGuideIndex, 0);
  EXPECT_TRUE(Model().firstPlay);
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{1, 7}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{1, 3}}));
  for (int i = 2; i < 10; ++i) EXPECT_EQ(Container(i)->GetStatusEnum(), Close) << i;
  EXPECT_FALSE(v->btn_backHome->node()->activeSelf());
  EXPECT_FALSE(v->btn_setting->interactable);
  EXPECT_FALSE(v->btn_Send->interactable);
  EXPECT_FALSE(v->btn_Composition->interactable);
  EXPECT_EQ(v->go_guideTip->rt.scale.x, 0.f);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"FirstEntryClassic"}));

  // 1. After 1.5 s: the caption, the event, the finger on the group to select.
  Seconds(1.4);
  EXPECT_TRUE(NewEvents().empty());
  Seconds(0.2);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"TutorialBegin"}));
  Seconds(1.1);
  EXPECT_EQ(Caption(), "Click to select");
  EXPECT_EQ(v->go_targetScoreTip->rt.scale.x, 0.f);
  EXPECT_TRUE(FingerOn(v->ex_1BeginnerGuide));
  // No idle hint while the tutorial runs, however long the player waits.
  Seconds(6.0);
  EXPECT_EQ(Window()->hintType, 0);

  // The first container ignores taps until the group beside it is lifted.
  TapContainer(0);
  Seconds(0.3);
  EXPECT_FALSE(Board()->currentSelectedGroup);
  // 2. Select.
  TapContainer(1);
  Seconds(1.1);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"Tutorial1NextClk", "Tutorial2Imp"}));
  EXPECT_EQ(Caption(), "Click to move");
  EXPECT_TRUE(FingerOn(v->ex_2BeginnerGuide));
  // 3. Move: ten ones, ready to combine.
  TapContainer(0);
  Seconds(1.1);
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{1, 10}}));
  EXPECT_EQ(Container(0)->GetStatusEnum(), Active);
  EXPECT_TRUE(v->btn_Composition->interactable);
  EXPECT_FALSE(v->btn_Send->interactable);
  EXPECT_EQ(Caption(), "Click to combine");
  EXPECT_TRUE(FingerOn(v->ex_3BeginnerGuide));
  // 4. Combine: the unlock caption, a container waiting to be opened.
  Tap(v->btn_Composition);
  Seconds(1.7);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"Tutorial2NextClk", "Tutorial3Imp"}));
  EXPECT_EQ(Model().beginnerGuideIndex, 1);
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{2, 2}}));
  EXPECT_EQ(Caption(), "Unlock new slots");
  EXPECT_TRUE(FingerOn(v->ex_4BeginnerGuide));
  EXPECT_EQ(Container(2)->GetStatusEnum(), WaitOpen);
  EXPECT_FALSE(v->btn_Send->interactable);
  EXPECT_EQ(Model().score, 10) << "the score step runs in the tutorial too";
  // 5. Unlock: the finger goes to the send button, which responds once it is there.
  TapContainer(2);
  Seconds(0.3);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"Tutorial3NextClk"}));
  EXPECT_FALSE(v->btn_Send->interactable);
  Seconds(0.4);
  EXPECT_TRUE(v->btn_Send->interactable);
  Seconds(0.5);
  EXPECT_EQ(Caption(), "Click to ADD");
  EXPECT_TRUE(FingerOn(v->ex_5BeginnerGuide));
  EXPECT_EQ(Container(2)->GetStatusEnum(), Normal);
  // 6. The first scripted deal, with no network: the first game deals anyway.
  eng::Network::SetOverride(false);
  Tap(v->btn_Send);
  Seconds(1.2);
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{2, 2}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{2, 3}}));
  EXPECT_EQ(GroupsOf(2), (std::vector<G>{{2, 5}}));
  EXPECT_FALSE(v->btn_Send->interactable) << "the landing does not give the button back";
  EXPECT_EQ(Caption(), "(hidden)");
  EXPECT_TRUE(FingerOn(v->ex_4BeginnerGuide));
  // 7. The first lift points at the next container; every later one hides finger and caption.
  TapContainer(2);
  Seconds(1.1);
  EXPECT_TRUE(FingerOn(v->ex_1BeginnerGuide));
  TapContainer(1);
  Seconds(0.8);
  TapContainer(0);
  Seconds(0.3);
  EXPECT_FALSE(Finger()->activeSelf());
  TapContainer(1);
  Seconds(1.3);
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{2, 10}}));
  // The compose button comes with the finger on it.
  EXPECT_TRUE(v->btn_Composition->interactable);
  EXPECT_TRUE(FingerOn(v->ex_3BeginnerGuide));
  // 8. Combine: the finger to the send button again.
  Tap(v->btn_Composition);
  Seconds(1.6);
  EXPECT_EQ(Model().beginnerGuideIndex, 2);
  EXPECT_TRUE(FingerOn(v->ex_5BeginnerGuide));
  EXPECT_TRUE(v->btn_Send->interactable);
  EXPECT_EQ(Container(3)->GetStatusEnum(), WaitOpen);
  // 9. The second scripted deal: twos of three into the first three containers.
  Tap(v->btn_Send);
  Seconds(1.2);
  EXPECT_FALSE(Finger()->activeSelf());
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{3, 2}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{3, 4}}));
  EXPECT_EQ(GroupsOf(2), (std::vector<G>{{3, 4}}));
  EXPECT_FALSE(v->btn_Send->interactable);
  Move(0, 1);
  Move(2, 1);
  ASSERT_EQ(GroupsOf(1), (std::vector<G>{{3, 10}}));
  EXPECT_TRUE(NewEvents().empty());
  // 10. The last combination ends the tutorial.
  Tap(v->btn_Composition);
  Seconds(1.6);
  EXPECT_EQ(NewEvents(), (std::vector<std::string>{"TutorialComplete"}));
  EXPECT_EQ(Model().beginnerGuideIndex, -1);
  EXPECT_TRUE(v->btn_Send->interactable);
  EXPECT_TRUE(v->btn_setting->interactable);
  EXPECT_FALSE(v->btn_backHome->node()->activeSelf()) << "until the window opens again";
  EXPECT_EQ(v->go_targetScoreTip->rt.scale.x, 1.f);
  EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen) << "the first extra container";
  EXPECT_EQ(Model().currentTarget, 5) << "the tutorial has no targets";
  // It never comes back.
  const GameClassicData saved = Stored();
  EXPECT_FALSE(saved.IsFirstGame);
  ASSERT_TRUE(saved.Containers.has_value());
  EXPECT_EQ((*saved.Containers)[1].Groups, (std::vector<GroupData>{{0, 4, Board()->SpriteOf(4), 2}}));
  EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
}

TEST_F(MergeGuideTest, AnInterruptedTutorialIsNotSavedAndStartsAgain) {
  OpenFirstGame();
  Seconds(2.0);
  TapContainer(1);
  Seconds(0.5);
  TapContainer(0);
  Seconds(1.0);
  ASSERT_EQ(Container(0)->GetStatusEnum(), Active);
  eng::Engine::Get().onApplicationPause.Invoke(true);
  EXPECT_TRUE(Logged("INFO: merge: the tutorial is not saved; it starts again next time"));
  EXPECT_TRUE(Stored().IsFirstGame);
  Nav()->Pop();
  OpenFirstGame();
  EXPECT_EQ(Model().beginnerGuideIndex, 0);
  EXPECT_EQ(GroupsOf(0), (std::vector<G>{{1, 7}}));
  EXPECT_EQ(GroupsOf(1), (std::vector<G>{{1, 3}}));
}

// --- Idle hints ---

struct HintCase {
  const char* name;
  std::vector<C> board;
  int hintType;
  std::vector<int> outlined;
};

TEST_F(MergeGuideTest, AfterFiveIdleSecondsTheMostUsefulActionIsHinted) {
  const HintCase cases[] = {
      {"a full container to combine",
       {{Active, {{4, 10}}}, {Normal, {{4, 2}}}, {Normal, {{4, 1}}}},
       1,
       {1, 2}},
      {"two tops alike", {{Normal, {{4, 2}}}, {Normal, {{4, 1}}}, {Normal, {{6, 3}}}}, 2, {0, 1}},
      {"the larger set of alike tops",
       {{Normal, {{4, 2}}}, {Normal, {{6, 1}}}, {Normal, {{6, 3}}}, {Normal, {{4, 8}, {6, 1}}}},
       2,
       {1, 2, 3}},
      {"nothing alike: deal", {{Normal, {{4, 2}}}, {Normal, {{6, 1}}}, {Normal, {{7, 3}}}}, 3, {}},
  };
  for (const HintCase& k : cases) {
    SCOPED_TRACE(k.name);
    OpenLevel(k.board);
    Window()->countTimerDontAnything = 0.f;
    Seconds(4.9);
    EXPECT_EQ(Window()->hintType, 0);
    Seconds(0.2);
    EXPECT_EQ(Window()->hintType, k.hintType);
    EXPECT_TRUE(Window()->ParticleSendBtnIsPlaying);
    std::vector<int> outlined;
    for (ContainerPieces* c : Window()->hintContainerPieces) outlined.push_back(c->index);
    EXPECT_EQ(outlined, k.outlined);
    // The alike tops are found for every hint, and outlined only when no container can be combined.
    for (int i : k.outlined) EXPECT_EQ(Container(i)->OutLines[1]->IsPlaying(), k.hintType == 2) << i;
    EXPECT_EQ(Shown(View()->go_ParticleComposition), k.hintType == 1);
    EXPECT_EQ(Shown(View()->go_ParticleSendBtn), k.hintType == 3);
    if (k.hintType == 1 || k.hintType == 3) {
      eng::Node* pulsing = (k.hintType == 1 ? View()->btn_Composition : View()->btn_Send)->node();
      Seconds(0.25);
      EXPECT_GT(pulsing->rt.scale.x, 1.f) << "the button pulses";
    }
    UIManager::CloseUI<UICompositingModeWindow>();
    Nav()->Pop();
  }
}

TEST_F(MergeGuideTest, AHintEndsWithTheActionsThatAnswerIt) {
  // The compose hint ends with compose, the send hint with send.
  OpenLevel({{Active, {{4, 10}}}, {Normal, {{6, 2}}}});
  Seconds(5.5);
  ASSERT_EQ(Window()->hintType, 1);
  Tap(View()->btn_Composition);
  EXPECT_EQ(Window()->hintType, 0);
  EXPECT_FALSE(Window()->ParticleSendBtnIsPlaying);
  EXPECT_FALSE(View()->go_ParticleComposition->activeSelf());
  EXPECT_EQ(View()->btn_Composition->node()->rt.scale.x, 1.f);
  Seconds(6.0);
  ASSERT_EQ(Window()->hintType, 3) << "a 5 and a 6: deal";
  Tap(View()->btn_Send);
  EXPECT_EQ(Window()->hintType, 0);
  EXPECT_EQ(View()->btn_Send->node()->rt.scale.x, 1.f);
  UIManager::CloseUI<UICompositingModeWindow>();
  Nav()->Pop();

  // The outline hint outlasts a plain tap; a move ends it.
  OpenLevel({{Normal, {{4, 2}}}, {Normal, {{4, 1}}}, {Normal, {{6, 3}}}});
  Seconds(5.5);
  ASSERT_EQ(Window()->hintType, 2);
  TapContainer(2);
  Seconds(0.3);
  EXPECT_EQ(Window()->hintType, 2) << "lifting the 6 is no answer";
  TapContainer(2);
  Seconds(0.3);
  EXPECT_EQ(Window()->hintType, 2) << "nor putting it down";
  TapContainer(1);
  Seconds(0.3);
  TapContainer(0);
  EXPECT_EQ(Window()->hintType, 0);
  EXPECT_TRUE(Window()->hintContainerPieces.empty());
  EXPECT_FALSE(Container(0)->OutLines[1]->IsPlaying());
}

TEST_F(MergeGuideTest, AnIdleSpellWithNothingToHintDoesNotEndTheHints) {
  // Two full containers that are not one group each and a closed one waiting to be opened: nothing
  // to combine, to move or to deal to, so nothing can be hinted.
  OpenLevel({{Full, {{3, 5}, {4, 5}}}, {Full, {{2, 5}, {5, 5}}}, {WaitOpen, {}}, {Close, {}}});
  EXPECT_FALSE(View()->btn_Send->interactable) << "no container to deal to";
  Seconds(5.5);
  EXPECT_EQ(Window()->hintType, 0);
  EXPECT_TRUE(Window()->ParticleSendBtnIsPlaying);
  // The player opens the container and deals into it; from then on the hints come back.
  TapContainer(2);
  Seconds(1.2);
  ASSERT_TRUE(View()->btn_Send->interactable);
  Tap(View()->btn_Send);
  Seconds(1.0);
  EXPECT_FALSE(Window()->ParticleSendBtnIsPlaying);
  Seconds(5.5);
  EXPECT_EQ(Window()->hintType, 3);
}

// --- The input watchdog ---

TEST_F(MergeGuideTest, TheWatchdogLiftsABlockerLeftOnAndRestsTheBoard) {
  OpenLevel({{Normal, {{4, 2}}}, {Normal, {{5, 1}}}});
  // A lifted group, then a blocker nobody lifts.
  TapContainer(0);
  Seconds(0.3);
  ASSERT_TRUE(Board()->currentSelectedGroup);
  Window()->ShowMask();
  Seconds(2.0);
  EXPECT_TRUE(Mask());
  EXPECT_GT(Window()->countTimerMask, 1.9f);
  Seconds(3.1);
  EXPECT_FALSE(Mask());
  EXPECT_EQ(Window()->countTimerMask, 0.f);
  EXPECT_FALSE(Board()->currentSelectedGroup);
  for (ContainerPieces* c : Board()->ListContainerPiece()) EXPECT_TRUE(c->SelfMask->enabled);
  EXPECT_EQ(Container(0)->TopGroup()->node()->rt.scale.x, 1.f);
  EXPECT_FALSE(Container(0)->TopGroup()->IgnoresLayout());
  Seconds(1.0);
  EXPECT_EQ(mergetest::BrokenRules(Board()), std::vector<std::string>());
  // While the blocker is off, its timer stays at 0.
  EXPECT_EQ(Window()->countTimerMask, 0.f);
}

}  // namespace
}  // namespace mergeflow
