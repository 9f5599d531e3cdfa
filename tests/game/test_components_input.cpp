// What a press, a refused tap and the back key do to the buttons and modals of a bare scene.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Focus.h"
#include "engine/core/Image.h"
#include "engine/core/Input.h"
#include "engine/core/Modal.h"

namespace {

using eng::Button;
using eng::Input;
using eng::Node;

// Buttons are placed straight on the scene root and driven by pointer and key calls. Clicks are
// collected by name in the order they come, so one list shows both which buttons fired and how
// often.
class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    root = eng::Engine::Get().root();
  }
  void TearDown() override { gametest::ResetGame(); }
  // A button with an image, at pos in canvas space, counting its clicks.
  Button* Add(Node* parent, const char* name, eng::Vec2 pos, eng::Vec2 size = {200, 100}) {
    Node* n = parent->createChild(name);
    n->rt.anchoredPosition = pos;
    n->rt.sizeDelta = size;
    n->add<eng::Image>();
    auto* b = n->add<Button>();
    // The listener is tied to the button's own node and goes with it. It keeps the name pointer as
    // passed, so callers must give a string that outlives the button, such as a literal.
    b->onClick.Add([this, name] { clicks.push_back(name); }, n);
    return b;
  }
  Node* root = nullptr;
  std::vector<std::string> clicks;
  eng::LifeToken life;  // owns the test's listeners: the scene root outlives the test
};

TEST_F(ButtonsTest, APressedButtonShrinksUntilTheReleaseAndAReleaseOnItsEdgeStillClicks) {
  Button* b = Add(root, "btn", {0, 0});
  Node* n = b->node();
  // The button reaches 100 by 50 from its centre, so this point is inside it only at full size.
  // The release must therefore be judged against the button that was pressed and its unshrunk
  // area, or a tap near the edge would be lost.
  Input::Get().PointerDown(root, {98, 48});  // near the corner: outside the shrunk button
  EXPECT_FLOAT_EQ(n->rt.scale.x, Button::kPressedScale);
  EXPECT_FLOAT_EQ(n->rt.scale.y, Button::kPressedScale);
  EXPECT_EQ(Input::Get().PointerUp(root, {98, 48}), n);
  EXPECT_EQ(n->rt.scale, (eng::Vec2{1, 1}));
  EXPECT_EQ(clicks, std::vector<std::string>{"btn"});

  // Released elsewhere: back to size, no click.
  Input::Get().PointerDown(root, {0, 0});
  Input::Get().PointerUp(root, {500, 500});
  EXPECT_EQ(n->rt.scale, (eng::Vec2{1, 1}));
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonsTest, AScaleSetDuringThePressIsLeftAndAButtonWithoutFeedbackKeepsItsSize) {
  Button* b = Add(root, "btn", {0, 0});
  Node* n = b->node();
  Input::Get().PointerDown(root, {0, 0});
  n->rt.scale = {1.3f, 1.3f};  // an animation took the scale meanwhile
  Input::Get().PointerUp(root, {0, 0});
  // The release restores the size only if the scale is still the one the press set; otherwise it
  // would overwrite the animation that took over.
  EXPECT_EQ(n->rt.scale, (eng::Vec2{1.3f, 1.3f}));

  Button* plain = Add(root, "plain", {0, 400});
  plain->pressedScale = 1.f;
  Input::Get().PointerDown(root, {0, 400});
  EXPECT_EQ(plain->node()->rt.scale, (eng::Vec2{1, 1}));
  Input::Get().PointerUp(root, {0, 400});
}

// A refused tap is reported once, with the button's node, and leaves no other trace. Listeners can
// thus react to it without the button looking pressed.
TEST_F(ButtonsTest, ATapOnAButtonThatDoesNotTakeTapsIsReportedAndNeitherShrinksNorClicks) {
  Button* b = Add(root, "covered", {0, 0});
  b->interactable = false;
  std::vector<Node*> refused;
  Input::Get().onRefusedTap.Add([&](Node* n) { refused.push_back(n); }, life);
  Input::Get().PointerDown(root, {0, 0});
  EXPECT_EQ(b->node()->rt.scale, (eng::Vec2{1, 1}));
  Input::Get().PointerUp(root, {0, 0});
  EXPECT_EQ(refused, std::vector<Node*>{b->node()});
  EXPECT_TRUE(clicks.empty());
  b->interactable = true;
  Input::Get().Tap(root, {0, 0});
  EXPECT_EQ(refused.size(), 1u) << "a tap it takes is no refusal";
}

// A bare scene of modals: a pop-up with a close button and a second button, an ad drawn above it by
// its canvas though made first, a pop-up that keeps the key, and a coach layer.
struct ModalScene {
  Node* ad = nullptr;
  Node* popup = nullptr;
  Node* keeper = nullptr;
  Node* coach = nullptr;
  Button* adClose = nullptr;
  Button* close = nullptr;
};

// The same four layers are built hidden for every case, and the case shows the ones it needs. The
// back key has three outcomes: a button is pressed, a modal keeps the key, or onBack tells the
// page below.
TEST_F(ButtonsTest, TheBackKeyGoesToTheTopmostModalInDrawingOrderAndNeverBelowIt) {
  int backs = 0;
  Input::Get().onBack.Add([&] { ++backs; }, life);
  Add(root, "page", {0, 0});
  auto scene = [&] {
    ModalScene m;
    auto layer = [&](const char* name) {
      Node* n = root->createChild(name);
      n->stretchToParent();
      n->add<eng::Image>();  // a blocker over the whole screen
      n->setActive(false);
      return n;
    };
    m.ad = layer("ad");
    auto* canvas = m.ad->add<eng::Canvas>();
    // Made first, the ad would be drawn under the pop-up; its own sorting order lifts it above.
    // This separates drawing order from creation order, which are otherwise the same here.
    canvas->overrideSorting = true;
    canvas->sortingOrder = 100;
    m.adClose = Add(m.ad, "adClose", {400, 800});
    m.adClose->node()->setActive(false);
    // The modal names the button that answers the back key. While that button is hidden or refuses
    // input, the modal keeps the key and passes it neither to another of its buttons nor to
    // anything below.
    eng::Modal::Declare(m.ad, eng::BackKey::Press({m.adClose}));
    m.popup = layer("popup");
    m.close = Add(m.popup, "close", {300, 600});
    Add(m.popup, "other", {-300, 600});  // drawn last, but not its answer
    eng::Modal::Declare(m.popup, eng::BackKey::Press({m.close}));
    m.keeper = layer("keeper");
    Add(m.keeper, "keeperButton", {0, -600});
    eng::Modal::Declare(m.keeper, eng::BackKey::Swallow());
    m.coach = root->createChild("coach");
    // The coach layer is no target for taps, so they pass through it to what lies beneath. For the
    // back key it ranks below an open pop-up and counts only when it is alone.
    m.coach->add<eng::Image>()->raycastTarget = false;
    m.coach->setActive(false);
    eng::Modal::DeclareCoach(m.coach);
    return m;
  };
  struct Case {
    const char* name;
    std::function<void(ModalScene&)> setup;
    const char* took;  // what BackKeyTaker names; null: the page below
    std::vector<std::string> clicks;
    int backs;
  };
  const Case cases[] = {
      {"nothing open: the page below hears it", [](ModalScene&) {}, nullptr, {}, 1},
      {"the pop-up's answer is its close button",
       [](ModalScene& m) { m.popup->setActive(true); },
       "close",
       {"close"},
       0},
      {"a close button that takes no taps now: the pop-up keeps the key",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.close->interactable = false;
       },
       "popup",
       {},
       0},
      {"a group that refuses input over the button: kept",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.close->node()->add<eng::CanvasGroup>()->interactable = false;
       },
       "popup",
       {},
       0},
      {"an ad drawn above, its close button not shown yet: the ad keeps it",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.ad->setActive(true);
       },
       "ad",
       {},
       0},
      {"the ad's close button shows: it is pressed, not the pop-up's",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.ad->setActive(true);
         m.adClose->node()->setActive(true);
       },
       "adClose",
       {"adClose"},
       0},
      {"an ad whose canvas is off (a hidden window) does not count",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.ad->setActive(true);
         // The node stays active and only its canvas is off, so being active is not enough for a
         // modal to count; it must also be drawn.
         m.ad->get<eng::Canvas>()->enabled = false;
       },
       "close",
       {"close"},
       0},
      {"a pop-up that swallows it, drawn over the other",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.keeper->setActive(true);
       },
       "keeper",
       {},
       0},
      {"a coach layer alone keeps it from the page",
       [](ModalScene& m) { m.coach->setActive(true); },
       "coach",
       {},
       0},
      {"a coach layer over a pop-up gives way to it",
       [](ModalScene& m) {
         m.popup->setActive(true);
         m.coach->setActive(true);
       },
       "close",
       {"close"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModalScene m = scene();
    c.setup(m);
    clicks.clear();
    backs = 0;
    // Asks who would take the key without pressing it. The KeyDown that follows must agree, and
    // the click list would show a second press if asking had pressed the button too.
    Node* took = Input::BackKeyTaker(root);
    EXPECT_EQ(took ? took->name() : "(page)", c.took ? c.took : "(page)");
    Input::Get().KeyDown(eng::Key::Back, root);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(backs, c.backs);
    for (Node* n : {m.ad, m.popup, m.keeper, m.coach}) Node::Destroy(n);
    // Destroyed nodes are flushed here so that no modal of this case is still there when the next
    // case builds its own scene.
    Node::FlushDestroyed();
  }
  // The last case ended with backs at zero, so the one call counted here comes from this key
  // alone.
  Input::Get().KeyDown(eng::Key::Back);
  EXPECT_EQ(backs, 1) << "without a scene to look in, the key goes below";
}

// A pop-up without a blocker: what lies beside it could be tapped, yet the ring keeps to the pop-up,
// and goes back to the page's button it left when the pop-up hides.
TEST_F(ButtonsTest, TheFocusRingKeepsToTheTopmostModalAndGoesBackWhenItHides) {
  Add(root, "left", {-400, 0});
  Add(root, "right", {400, 0});
  Node* popup = root->createChild("popup");
  popup->rt.sizeDelta = {500, 600};
  popup->setActive(false);
  Add(popup, "yes", {0, 100});
  Add(popup, "no", {0, -100});
  eng::Modal::Declare(popup, eng::BackKey::Swallow());
  auto& focus = eng::Focus::Get();
  focus.Reset();
  auto focused = [&] { return focus.focused() ? focus.focused()->name() : "(none)"; };
  auto press = [&](eng::Key k) { Input::Get().KeyDown(k, root); };
  // The first Tab puts the ring on the left button and the arrow moves it to the right one, which
  // is the place to return to later.
  press(eng::Key::Tab);
  press(eng::Key::Right);
  ASSERT_EQ(focused(), "right");
  popup->setActive(true);
  press(eng::Key::Tab);
  EXPECT_EQ(focused(), "yes") << "the first key in the pop-up lands on its first button";
  std::vector<std::string> seen;
  // Tab goes from yes to no and round to yes again. Right and Left then find nothing beside it
  // within the pop-up and leave the ring alone, although the page has buttons on both sides.
  for (eng::Key k : {eng::Key::Tab, eng::Key::Tab, eng::Key::Right, eng::Key::Left}) {
    press(k);
    seen.push_back(focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"no", "yes", "yes", "yes"})) << "never out to the page";
  popup->setActive(false);
  // The ring's return is checked after a frame has run since the pop-up hid, with no key pressed
  // in between.
  gametest::Frame();
  EXPECT_EQ(focused(), "right") << "back where it was";
  focus.Reset();
}

TEST_F(ButtonsTest, TheClipboardKeepsTheTextAndHandsItToTheWindowsWriter) {
  EXPECT_TRUE(eng::Clipboard::SetText("first"));
  EXPECT_EQ(eng::Clipboard::Text(), "first");
  std::vector<std::string> written;
  // The writer's answer becomes the result of SetText, but the text is kept either way: after the
  // refusal Text still gives the new string, so a paste inside the game works.
  eng::Clipboard::SetWriter([&](const std::string& t) {
    written.push_back(t);
    return t != "refused";
  });
  EXPECT_TRUE(eng::Clipboard::SetText("second"));
  EXPECT_FALSE(eng::Clipboard::SetText("refused"));
  // The clipboard is shared by the whole process and the writer refers to a local of this test, so
  // it must be taken out before the test returns.
  eng::Clipboard::SetWriter(nullptr);
  EXPECT_EQ(written, (std::vector<std::string>{"second", "refused"}));
  EXPECT_EQ(eng::Clipboard::Text(), "refused");
}

}  // namespace
