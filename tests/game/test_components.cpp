// The small components screens place: each on a bare node tree, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "GameTestSupport.h"
#include "engine/core/Focus.h"
#include "engine/core/Input.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "ui/widgets/CanvasSortingSetter.h"
#include "ui/widgets/EndlessSpinner.h"
#include "ui/widgets/Placeholder.h"
#include "ui/widgets/PopIn.h"
#include "ui/widgets/PopupAnimation.h"
#include "ui/widgets/SlideSwitch.h"
#include "ui/widgets/SplashScreenSkip.h"
#include "ui/widgets/StarSequence.h"
#include "ui/widgets/TeaCupController.h"
#include "ui/widgets/TextField.h"
#include "ui/widgets/UIPatten.h"
#include "ui/widgets/Widgets.h"

namespace {

using eng::Node;

void Seconds(double s) { eng::Engine::Get().Advance(s); }

// Each test builds its widgets from JSON under a full-screen root and moves time by hand with
// Seconds or a single frame. Tweens and timers are cancelled first, so nothing from an earlier
// test runs on this one's clock.
class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    eng::TweenManager::Get().KillAll();
    eng::TimerUtility::Get().CancelAll();
    // The templates name their components by type string, so the types must be registered before
    // the first Build.
    RegisterWidgetComponents();
    root = eng::Engine::Get().root()->createChild("Widgets");
    root->stretchToParent();
  }
  void TearDown() override {
    // The look is static state shared by all tests; a test that ends or fails at night must not
    // leave it so for the next one.
    UIPatten::SetPattenType(UIPattenType::Day);
    gametest::ResetGame();
  }
  // A tree built from a template's JSON under the test's root.
  Node* Build(const std::string& json) {
    auto t = eng::Templates::FromJson("test", nlohmann::json::parse(json));
    return eng::Templates::Instantiate(*t, root);
  }
  Node* root = nullptr;
};

// --- The slide switch. ---

const char* kSwitch = R"({"name": "Switch", "size": [104, 64], "image": {}, "button": true,
  "components": [{"type": "SlideSwitch"}],
  "children": [{"name": "spr_Fill", "stretch": true, "image": {"fill": "horizontal", "fillAmount": 0}},
               {"name": "spr_Knob", "anchor": [0, 0.5], "pivot": [0, 0.5], "size": [64, 64], "image": {}}]})";

// SetOn and a tap both start the 0.2 s slide, but they differ in the callback: SetOn is for
// showing a stored state and stays silent, while a tap or Toggle reports the new state.
TEST_F(ComponentsTest, TheSwitchSlidesForAFifthOfASecondAndOnlyATapCallsBack) {
  Node* n = Build(kSwitch);
  auto* sw = n->get<SlideSwitch>();
  ASSERT_TRUE(sw);
  std::vector<bool> calls;
  sw->clickSlideSwitch = [&](bool on) { calls.push_back(on); };
  eng::Image* fill = n->find("spr_Fill")->get<eng::Image>();
  Node* knob = n->find("spr_Knob");

  sw->SetOn(true);
  EXPECT_TRUE(sw->IsOn());
  // Halfway through the slide the fill and the knob must both lie strictly between their ends; a
  // jump to the final look would fail here. The next 0.11 s reaches 0.21 s, just past the end,
  // where both must sit exactly on it.
  Seconds(0.1);
  EXPECT_GT(fill->fillAmount, 0.f);
  EXPECT_LT(fill->fillAmount, 1.f);
  EXPECT_GT(knob->rt.anchoredPosition.x, SlideSwitch::kKnobOffX);
  EXPECT_LT(knob->rt.anchoredPosition.x, SlideSwitch::kKnobOnX);
  Seconds(0.11);
  EXPECT_FLOAT_EQ(fill->fillAmount, 1.f);
  EXPECT_FLOAT_EQ(knob->rt.anchoredPosition.x, SlideSwitch::kKnobOnX);
  EXPECT_TRUE(calls.empty()) << "SetOn shows a state without calling back";

  // A tap on the switch toggles it: the callback has the new state at once, the look follows.
  eng::Input::Get().Tap(eng::Engine::Get().root(), n->canvasPosition());
  // Checked before any time passes: the state and the callback change with the tap itself, and
  // only the fill and the knob need the next 0.21 s.
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_FALSE(sw->IsOn());
  Seconds(0.21);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.f);
  EXPECT_FLOAT_EQ(knob->rt.anchoredPosition.x, SlideSwitch::kKnobOffX);
  sw->Toggle();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

// --- The pop-up motion. ---

const char* kPopup = R"({"name": "Pop", "stretch": true, "components": [{"type": "PopupAnimation"}],
  "children": [{"name": "Bg", "stretch": true, "image": {"color": "#000000"}},
               {"name": "PopupContainer", "size": [600, 600], "image": {}}]})";

// One sample of the pop-up's look. A negative scale asks only that the panel has left its starting
// size, so the table need not hold the easing curve's value at that moment.
struct PopFrame {
  double at;       // seconds after the play
  float scale;     // the panel's, < 0: between the ends
  float alpha;     // the panel's group
  float backdrop;  // the backdrop's alpha
  bool done;
};

TEST_F(ComponentsTest, ThePopUpOpensAndClosesOnItsTimes) {
  struct Case {
    const char* name;
    bool open;
    std::vector<PopFrame> frames;
  };
  // Opening, the fades are complete by 0.2 s and the panel reaches full size at 0.3 s, which is
  // when the completion runs. Closing, the fades are over by 0.15 s and the panel is back at half
  // size at 0.25 s. The middle rows catch the fades finished while the scale is still moving.
  const Case cases[] = {
      {"open",
       true,
       {{0.0, 0.5f, 0.f, 0.f, false}, {0.2, -1, 1.f, 0.7f, false}, {0.3, 1.f, 1.f, 0.7f, true}}},
      {"close",
       false,
       {{0.0, 1.f, 1.f, 0.7f, false}, {0.15, -1, 0.f, 0.f, false}, {0.25, 0.5f, 0.f, 0.f, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = Build(kPopup);
    auto* pop = n->get<PopupAnimation>();
    int done = 0;
    auto finish = [&] { ++done; };
    if (c.open) {
      // The opening goes through AnimateOpen, which takes the backdrop, the panel and the
      // completion as arguments, so Bind has to fill Bg and PopupContainer first. The closing
      // takes its completion from closePopFinish instead, which must be set before PlayClose.
      pop->Bind();
      pop->AnimateOpen(pop->Bg, pop->PopupContainer, finish);
    } else {
      pop->closePopFinish = finish;
      pop->PlayClose();
    }
    double now = 0;
    for (const PopFrame& f : c.frames) {
      // Samples after the first are taken 5 ms late, so that a tween ending exactly on the time
      // has surely ended. For the opening the steps are 0, then 0.205, then 0.3 - 0.205 + 0.005 =
      // 0.1, which lands on 0.305 s. Now keeps the late time, so the extra does not add up from
      // row to row.
      Seconds(f.at - now + (f.at > 0 ? 0.005 : 0));
      now = f.at + (f.at > 0 ? 0.005 : 0);
      SCOPED_TRACE(f.at);
      Node* panel = pop->PopupContainer;
      if (f.scale >= 0)
        EXPECT_NEAR(panel->rt.scale.x, f.scale, 1e-3);
      else
        EXPECT_NE(panel->rt.scale.x, c.open ? 0.5f : 1.f) << "on its way";
      EXPECT_NEAR(panel->get<eng::CanvasGroup>()->alpha, f.alpha, 1e-3);
      EXPECT_NEAR(pop->Bg->color.a, f.backdrop, 1e-3);
      EXPECT_EQ(pop->Bg->color.r, 0.f) << "the backdrop is black";
      // Counting the calls rather than keeping a flag also catches a completion that runs twice or
      // too early.
      EXPECT_EQ(done, f.done ? 1 : 0);
    }
    Node::Destroy(n);
  }
}

// Two ways for a closing to be cut short, by an opening and by the node's destruction. In both the
// closing's completion must not run, since it would act on a pop-up that is open again or gone.
TEST_F(ComponentsTest, ANewPlayStopsTheOneUnderWayAndAGoneNodeTakesItsCompletionAlong) {
  Node* n = Build(kPopup);
  auto* pop = n->get<PopupAnimation>();
  int closed = 0;
  pop->closePopFinish = [&] { ++closed; };
  pop->PlayClose();
  Seconds(0.1);
  pop->PlayOpen();  // the close is abandoned
  // Half a second is longer than either motion, so a completion still pending from the abandoned
  // close would have shown by now.
  Seconds(0.5);
  EXPECT_EQ(closed, 0);
  EXPECT_NEAR(pop->PopupContainer->rt.scale.x, 1.f, 1e-3);
  pop->PlayClose();
  Node::Destroy(n);
  Seconds(0.5);
  EXPECT_EQ(closed, 0);
}

// An in-window pop-up, hidden, with two cards, a dimmer and a card-like child that is no card.
const char* kInWindowPopup = R"({"name": "go_Pop", "active": false, "stretch": true,
  "children": [{"name": "spr_Dim", "stretch": true, "image": {}},
               {"name": "go_APanel", "size": [400, 400], "image": {}},
               {"name": "go_BPanel", "size": [400, 400], "image": {}},
               {"name": "go_PanelTitle", "size": [400, 80], "image": {}}]})";

TEST_F(ComponentsTest, PopInShowsThePopUpAndGrowsOnlyItsCardsFromHalfSize) {
  struct Case {
    const char* name;
    const char* panel;
    std::vector<const char*> grown;  // the children that start at half size
  };
  // An empty panel name picks the children whose names end in Panel, so go_PanelTitle, which only
  // contains the word, keeps its size. A given name picks that one child, and a name the pop-up
  // lacks grows nothing, yet the pop-up is still shown.
  const Case cases[] = {
      {"every child named ...Panel", "", {"go_APanel", "go_BPanel"}},
      {"the card by name", "go_BPanel", {"go_BPanel"}},
      {"a card the pop-up lacks", "go_CPanel", {}},
  };
  const char* children[] = {"spr_Dim", "go_APanel", "go_BPanel", "go_PanelTitle"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* pop = Build(kInWindowPopup);
    PopIn(pop, eng::BackKey::Swallow(), c.panel);
    EXPECT_TRUE(pop->activeSelf());
    auto grown = [&](const char* child) {
      return std::ranges::find(c.grown, std::string_view(child)) != c.grown.end();
    };
    // Read before any time passes: the cards must already be at half size when PopIn returns, or
    // the first frame would show them full size.
    for (const char* child : children)
      EXPECT_FLOAT_EQ(pop->find(child)->rt.scale.x, grown(child) ? 0.5f : 1.f) << child << " at the start";
    Seconds(0.1);
    for (const char* child : c.grown) EXPECT_NE(pop->find(child)->rt.scale.x, 0.5f) << child << " on its way";
    // Together with the 0.1 s above this makes 0.305 s, just past the 0.3 s the growth takes.
    Seconds(0.205);
    for (const char* child : children)
      EXPECT_NEAR(pop->find(child)->rt.scale.x, 1.f, 1e-3) << child << " at the end";
    Node::Destroy(pop);
  }
  // A null pop-up must be accepted and do nothing; the check is that the call returns.
  PopIn(nullptr, eng::BackKey::Swallow());
}

// --- The star sequence. ---

TEST_F(ComponentsTest, StarsShowAnIntervalApartAndTheSequenceEndsOneIntervalAfterTheLast) {
  Node* n =
      Build(R"({"name": "Stars", "components": [{"type": "StarSequence", "starCount": 3, "interval": 0.5}],
    "children": [{"name": "Star0", "image": {}}, {"name": "Star1", "image": {}}, {"name": "Star2", "image": {}}]})");
  auto* seq = n->get<StarSequence>();
  ASSERT_TRUE(seq);
  // The sequence makes itself reachable through a static pointer, which must name this instance
  // once it is built.
  EXPECT_EQ(StarSequence::myStarFxController, seq);
  auto shown = [&] {
    int k = 0;
    for (const char* s : {"Star0", "Star1", "Star2"}) k += n->find(s)->activeSelf() ? 1 : 0;
    return k;
  };
  struct Step {
    double at;
    int stars;
    bool finished;
  };
  // With an interval of 0.5 s the stars come at 0.5, 1.0 and 1.5 s, and the finish follows one
  // more interval later, at 2.0 s. Most rows sit 0.01 s to one side of such a moment, so a star
  // that is early or late by a few frames fails.
  const Step steps[] = {{0.49, 0, false}, {0.51, 1, false}, {0.99, 1, false}, {1.01, 2, false},
                        {1.51, 3, false}, {1.99, 3, false}, {2.01, 3, true}};
  double now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    Seconds(s.at - now);
    now = s.at;
    EXPECT_EQ(shown(), s.stars);
    EXPECT_EQ(seq->finished, s.finished);
  }
  // The counter is back at zero once the sequence has finished, although the three stars stay on
  // show; the number of visible stars cannot be read from it.
  EXPECT_EQ(seq->shownCount, 0);

  // The down arrow starts it over.
  eng::Input::Get().KeyDown(eng::Key::Down);
  // The restart hides the stars at once and clears finished, and the first star again waits a
  // whole interval.
  EXPECT_EQ(shown(), 0);
  EXPECT_FALSE(seq->finished);
  Seconds(0.51);
  EXPECT_EQ(shown(), 1);
  eng::Input::Get().KeyDown(eng::Key::Up);
  EXPECT_EQ(shown(), 1) << "other keys leave it alone";
}

// --- The spinner and the tea-cup ride. ---

TEST_F(ComponentsTest, TheSpinnerTurnsOnceEveryThreeSecondsOnlyWhenEnabled) {
  Node* on = Build(
      R"({"name": "On", "rotation": 30, "image": {}, "components": [{"type": "EndlessSpinner", "spinEnabled": true}]})");
  Node* off =
      Build(R"({"name": "Off", "rotation": 30, "image": {}, "components": [{"type": "EndlessSpinner"}]})");
  // The enabled spinner drops its authored 30 degrees and turns from zero. One turn in 3 s at 60
  // frames a second is 360 / 3 / 60 = 2 degrees a frame, and the turn is negative, so the first
  // frame shows -2.
  gametest::Frame();  // starts: the enabled one from zero
  float first = on->rt.rotation;
  EXPECT_NEAR(first, -360.f / 3 / 60, 1e-3);
  // One frame has already passed, so this completes exactly three seconds. The angle runs on
  // without wrapping: -360 after one turn and -720 after two.
  Seconds(3 - 1.0 / 60);
  EXPECT_NEAR(on->rt.rotation, -360.f, 0.05f);
  Seconds(3);
  EXPECT_NEAR(on->rt.rotation, -720.f, 0.1f);
  EXPECT_EQ(off->rt.rotation, 30.f);
  EXPECT_TRUE(on->get<EndlessSpinner>()->IsAnimating());
  EXPECT_FALSE(off->get<EndlessSpinner>()->IsAnimating());
}

TEST_F(ComponentsTest, TheRideTurnsPlatformTeapotAndCupsAtTheirSpeeds) {
  Node* n = Build(R"({"name": "Ride", "components": [{"type": "TeaCupController", "platform": "Platform",
    "teaPot": "Platform/Pot", "teaCups": ["Platform/Cup1", "Platform/Cup2"]}],
    "children": [{"name": "Platform", "image": {}, "children": [
      {"name": "Pot", "image": {}}, {"name": "Cup1", "image": {}}, {"name": "Cup2", "image": {}}]}]})");
  auto* ride = n->get<TeaCupController>();
  ASSERT_TRUE(ride);
  EXPECT_EQ(ride->rideSpeed, 15.f);
  Seconds(1.0);  // 60 frames
  struct Case {
    const char* path;
    float degrees;  // about the up axis
  };
  // The platform turns at rideSpeed, the pot at half of it the other way and the cups at one and a
  // half times it: after one second at 15 degrees a second that is 15, -7.5 and 22.5.
  for (const Case& c : {Case{"Platform", 15.f}, Case{"Platform/Pot", -7.5f}, Case{"Platform/Cup1", 22.5f},
                        Case{"Platform/Cup2", 22.5f}}) {
    SCOPED_TRACE(c.path);
    Node* e = n->find(c.path);
    EXPECT_NEAR(ride->AngleOf(e), c.degrees, 1e-3);
    // The turn about the up axis is drawn flat, by narrowing the node to the cosine of its angle:
    // at 22.5 degrees a cup is about 0.924 of its width.
    EXPECT_NEAR(e->rt.scale.x, std::cos(c.degrees * 3.14159265f / 180), 1e-4) << "seen edge-on as it turns";
  }
}

// --- The day/night tints. ---

TEST_F(ComponentsTest, TintsShowTheDayLookAndFollowTheLookUntilTheirNodeGoes) {
  Node* n = Build(R"({"name": "Themed", "children": [
    {"name": "Img", "image": {}, "components": [{"type": "ThemeImageColor", "DayColor": "#FF0000", "NightColor": "#0000FF"}]},
    {"name": "Tx", "text": {"text": "x"}, "components": [{"type": "ThemeTextColor"}]},
    {"name": "Spr", "image": {}, "components": [{"type": "ThemeImageSprite", "DaySprite": "sun", "NightSprite": "moon"}]}]})");
  // Taken after the build but before the first frame, because the tints start listening on that
  // frame. The three of them then account for the whole increase, whatever else was listening
  // before.
  const std::size_t before = UIPatten::PattenTypeChanged().size();
  gametest::Frame();
  eng::Image* img = n->find("Img")->get<eng::Image>();
  eng::Text* tx = n->find("Tx")->get<eng::Text>();
  eng::Image* spr = n->find("Spr")->get<eng::Image>();
  EXPECT_EQ(UIPatten::PattenType(), UIPattenType::Day);
  EXPECT_EQ(img->color, (eng::Color{1, 0, 0, 1}));
  EXPECT_EQ(tx->color, eng::Color::White()) << "the day colour's default";
  EXPECT_EQ(spr->sprite, "sun");
  EXPECT_EQ(UIPatten::PattenTypeChanged().size(), before + 3);

  // No frame follows: the change event recolours the listeners within the call.
  UIPatten::SetPattenType(UIPattenType::Night);
  EXPECT_EQ(img->color, (eng::Color{0, 0, 1, 1}));
  EXPECT_EQ(tx->color, eng::Color::Black()) << "the night colour's default";
  EXPECT_EQ(spr->sprite, "moon");

  // The listener must go with its node, or the next change of look would write to an image that no
  // longer exists.
  Node::Destroy(n->find("Img"));
  EXPECT_EQ(UIPatten::PattenTypeChanged().size(), before + 2) << "a gone element stops listening";
  UIPatten::SetPattenType(UIPattenType::Day);
  EXPECT_EQ(spr->sprite, "sun");
}

// --- Canvas sorting, the placeholder, the splash skip. ---

TEST_F(ComponentsTest, TheSortingSetterPutsItsCanvasOnItsLayerAndOrder) {
  Node* n = Build(R"({"name": "Sorted", "image": {}, "components": [{"type": "CanvasSortingSetter",
    "sortingLayerName": "Tip", "sortingOrder": 7}]})");
  // The template gives the node no canvas of its own; the setter supplies it and applies the layer
  // and order when it starts, on this frame.
  gametest::Frame();
  auto* canvas = n->get<eng::Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingLayerName, "Tip");
  EXPECT_EQ(canvas->sortingOrder, 7);
  EXPECT_EQ(n->get<CanvasSortingSetter>()->canvas, canvas);
}

TEST_F(ComponentsTest, ThePlaceholderHidesItsButtonTextAndImageWhenItStarts) {
  Node* n =
      Build(R"({"name": "Holder", "components": [{"type": "testaa", "teaaa": "btn_A", "textaassd": "tx_A",
    "imageaassd": "spr_A"}], "children": [{"name": "btn_A", "image": {}, "button": true},
    {"name": "tx_A", "text": {"text": "a"}}, {"name": "spr_A", "image": {}}, {"name": "spr_B", "image": {}}]})");
  gametest::Frame();
  for (const char* hidden : {"btn_A", "tx_A", "spr_A"}) EXPECT_FALSE(n->find(hidden)->activeSelf()) << hidden;
  EXPECT_TRUE(n->find("spr_B")->activeSelf()) << "only its own three";
}

TEST_F(ComponentsTest, TheSplashSkipSaysFromItsWorkerThatTheDesktopHasNone) {
  SplashScreenSkip::BeforeSplashScreen();
  // The message is logged from a worker thread, so the test has to wait for that worker before it
  // looks in the log.
  SplashScreenSkip::Wait();
  EXPECT_TRUE(gametest::Logged(std::string("INFO: ") + SplashScreenSkip::kNothingToSkip));
}

// --- The feedback box. ---

TEST_F(ComponentsTest, TheTextBoxTakesTypingOnlyWithTheKeyboardAndShowsItsPlaceholderWhenEmpty) {
  Node* n = Build(R"({"name": "Box", "size": [600, 300], "image": {},
    "components": [{"type": "TextField", "placeholder": "Tell us what we can do better"}],
    "children": [{"name": "tx_Input", "stretch": true, "text": {"text": "", "color": "#202020"}}]})");
  gametest::Frame();
  auto* box = n->get<TextField>();
  eng::Text* label = n->find("tx_Input")->get<eng::Text>();
  auto& in = eng::Input::Get();
  // The placeholder is only put in the label, dimmed; value stays empty, so code that reads the
  // box never gets the hint as the user's words.
  EXPECT_EQ(label->text, "Tell us what we can do better");
  EXPECT_LT(label->color.a, 1.f) << "dimmed";

  in.TextInput("ignored");
  EXPECT_EQ(box->value, "") << "no keyboard before a tap";
  in.Tap(eng::Engine::Get().root(), n->canvasPosition());
  EXPECT_TRUE(box->focused());
  in.TextInput("Très ");
  in.TextInput("bien 👍");
  EXPECT_EQ(box->value, "Très bien 👍");
  // The bar at the end is the caret. It belongs to the label while the box has the keyboard and is
  // never part of value, and it goes again when Return ends the typing.
  EXPECT_EQ(label->text, "Très bien 👍|");
  // The thumbs-up takes four bytes in UTF-8, so removing a single byte would leave a broken string
  // behind.
  in.KeyDown(eng::Key::Backspace);
  EXPECT_EQ(box->value, "Très bien ") << "a whole character goes, not a byte of it";
  in.KeyDown(eng::Key::Return);
  EXPECT_FALSE(box->focused());
  EXPECT_EQ(label->text, "Très bien ");
  in.TextInput("x");
  EXPECT_EQ(box->value, "Très bien ");

  // An ad over the box keeps its keys: typing and Backspace reach nothing, the arrows move the ring
  // among the ad's own buttons, and the box types again once the ad is gone.
  box->Focus();
  Node* ad = Build(R"({"name": "Ad", "stretch": true, "image": {},
    "children": [{"name": "btn_CloseAd", "size": [120, 120], "pos": [400, 800], "image": {}, "button": true}]})");
  // The box keeps its focus under the modal and gets no keys meanwhile. That is why typing resumes
  // without another tap once the ad is destroyed.
  eng::Modal::Declare(ad, eng::BackKey::Swallow());
  in.TextInput("under");
  in.KeyDown(eng::Key::Backspace, eng::Engine::Get().root());
  EXPECT_EQ(box->value, "Très bien ");
  EXPECT_TRUE(box->focused());
  in.KeyDown(eng::Key::Down, eng::Engine::Get().root());
  ASSERT_TRUE(eng::Focus::Get().focused());
  EXPECT_EQ(eng::Focus::Get().focused()->name(), "btn_CloseAd") << "the ring, not the box, has the arrows";
  Node::Destroy(ad);
  eng::Focus::Get().Reset();
  in.TextInput("!");
  EXPECT_EQ(box->value, "Très bien !");

  // A box that went out of sight lets the keyboard go.
  n->setActive(false);
  in.TextInput("y");
  EXPECT_FALSE(box->focused());
  EXPECT_EQ(box->value, "Très bien !");
}

}  // namespace
