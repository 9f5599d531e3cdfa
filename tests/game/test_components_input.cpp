// What a press, a refused tap and the back key do to the buttons of a bare scene.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Input.h"

namespace {

using eng::Button;
using eng::Input;
using eng::Node;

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
  EXPECT_EQ(n->rt.scale, (eng::Vec2{1.3f, 1.3f}));

  Button* plain = Add(root, "plain", {0, 400});
  plain->pressedScale = 1.f;
  Input::Get().PointerDown(root, {0, 400});
  EXPECT_EQ(plain->node()->rt.scale, (eng::Vec2{1, 1}));
  Input::Get().PointerUp(root, {0, 400});
}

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

TEST_F(ButtonsTest, TheBackKeyPressesTheTopmostShownBackButtonElseTellsThePageBelow) {
  int backs = 0;
  Input::Get().onBack.Add([&] { ++backs; }, life);
  Button* page = Add(root, "page", {0, 0});
  page->backKey = true;
  Node* popup = root->createChild("popup");
  popup->stretchToParent();
  Button* close = Add(popup, "close", {300, 600});
  close->backKey = true;
  Add(popup, "other", {-300, 600});  // drawn last but not a back button

  struct Case {
    const char* name;
    std::function<void()> setup;
    std::vector<std::string> clicks;
    int backs;
  };
  const Case cases[] = {
      {"the pop-up's close button lies on top", [] {}, {"close"}, 0},
      {"a hidden pop-up is passed over", [&] { popup->setActive(false); }, {"page"}, 0},
      {"a button that takes no taps is passed over",
       [&] {
         popup->setActive(true);
         close->interactable = false;
       },
       {"page"},
       0},
      {"a group that takes no input hides its buttons from the key",
       [&] {
         close->interactable = true;
         popup->add<eng::CanvasGroup>()->interactable = false;
       },
       {"page"},
       0},
      {"no back button: the page below hears it", [&] { page->backKey = false; }, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    clicks.clear();
    backs = 0;
    Input::Get().KeyDown(eng::Key::Back, root);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(backs, c.backs);
  }
  Input::Get().KeyDown(eng::Key::Back);
  EXPECT_EQ(backs, 2) << "without a scene to look in, the key goes below";
}

TEST_F(ButtonsTest, TheClipboardKeepsTheTextAndHandsItToTheWindowsWriter) {
  EXPECT_TRUE(eng::Clipboard::SetText("first"));
  EXPECT_EQ(eng::Clipboard::Text(), "first");
  std::vector<std::string> written;
  eng::Clipboard::SetWriter([&](const std::string& t) {
    written.push_back(t);
    return t != "refused";
  });
  EXPECT_TRUE(eng::Clipboard::SetText("second"));
  EXPECT_FALSE(eng::Clipboard::SetText("refused"));
  eng::Clipboard::SetWriter(nullptr);
  EXPECT_EQ(written, (std::vector<std::string>{"second", "refused"}));
  EXPECT_EQ(eng::Clipboard::Text(), "refused");
}

}  // namespace
