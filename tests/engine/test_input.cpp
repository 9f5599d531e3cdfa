/*
 * Checks which node a tap reaches and whether its button is clicked. A small scene is built in
 * code, with positions counted from the centre of the canvas, and points are sent to the shared
 * Input object, which returns the node that took the tap or null. The cases add covering images,
 * groups, canvases, masks or a rotation and compare that node or the click count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Input.h"
#include "engine/core/RectMask.h"

using namespace eng;

namespace {

// A full-canvas root with one button in the middle.
struct TapScene {
  // The click handler captures this object and button points into root, so a scene must stay where
  // it was built and not be copied.
  Node root{"Root"};
  Node* button = nullptr;
  int clicks = 0;

  TapScene() {
    root.rt.sizeDelta = {kCanvasWidth, kCanvasHeight};
    root.add<Canvas>();
    button = makeImage(&root, "btn", {0, 0}, {200, 100});
    button->add<Button>()->onClick.Add([this] { ++clicks; });
  }
  Node* makeImage(Node* parent, const char* name, Vec2 pos, Vec2 size) {
    Node* n = parent->createChild(name);
    n->rt.anchoredPosition = pos;
    n->rt.sizeDelta = size;
    n->add<Image>();
    return n;
  }
  Node* tap(Vec2 p) { return Input::Get().Tap(&root, p); }
};

// The scene is a plain struct of its own so that the table test can build a fresh one for each row
// without a fixture.
struct TapFixture : ::testing::Test, TapScene {};

}  // namespace

TEST_F(TapFixture, TapReachesButtonAndMissesOutside) {
  EXPECT_EQ(tap({50, 20}), button);
  EXPECT_EQ(clicks, 1);
  // The button is 200 wide around 0 and ends at x = 100, so 150 is past its edge.
  EXPECT_EQ(tap({150, 0}), nullptr);
  EXPECT_EQ(clicks, 1);
}

TEST_F(TapFixture, PressAndReleaseMustHitTheSameTarget) {
  // Both directions are tried: pressed on the button and released outside, then the reverse.
  Input::Get().PointerDown(&root, {0, 0});
  EXPECT_EQ(Input::Get().PointerUp(&root, {500, 500}), nullptr);
  Input::Get().PointerDown(&root, {500, 500});
  EXPECT_EQ(Input::Get().PointerUp(&root, {0, 0}), nullptr);
  EXPECT_EQ(clicks, 0);
}

TEST_F(TapFixture, ChildGraphicBubblesToTheButton) {
  Node* label = makeImage(button, "icon", {0, 0}, {40, 40});
  EXPECT_EQ(tap({0, 0}), button);
  EXPECT_EQ(clicks, 1);
  // The icon has no Button, so the first tap climbs from it to its parent. With its target
  // switched off, the second tap passes through to the button's own image.
  label->get<Image>()->raycastTarget = false;
  EXPECT_EQ(tap({0, 0}), button);
  EXPECT_EQ(clicks, 2);
}

struct BlockCase {
  const char* name;
  std::function<void(TapScene&)> setup;
  bool clicks;
};

TEST(Taps, ThingsThatStopOrLetThroughATap) {
  // Each case starts from a fresh button; the table says whether the tap still clicks it.
  std::vector<BlockCase> cases{
      {"full-screen blocker above",
       [](TapScene& f) {
         // Created after the button under the same parent, the blocker is drawn above it.
         f.makeImage(&f.root, "blocker", {0, 0}, {1080, 1920});
       },
       false},
      {"blocker that does not catch taps",
       [](TapScene& f) {
         f.makeImage(&f.root, "blocker", {0, 0}, {1080, 1920})->get<Image>()->raycastTarget = false;
       },
       true},
      {"inactive blocker",
       [](TapScene& f) {
         f.makeImage(&f.root, "blocker", {0, 0}, {1080, 1920})->setActive(false);
       },
       true},
      {"blocker in a group that lets taps through",
       [](TapScene& f) {
         Node* g = f.root.createChild("group");
         g->rt.sizeDelta = {1080, 1920};
         // The flag is on the group, yet it has to cover the image below it, whose own
         // raycastTarget stays on.
         g->add<CanvasGroup>()->blocksRaycasts = false;
         f.makeImage(g, "blocker", {0, 0}, {1080, 1920});
       },
       true},
      {"blocker drawn below by sorting layer",
       [](TapScene& f) {
         f.root.get<Canvas>()->sortingLayerName = "Window";
         // This node comes later in the tree than the button and would cover it by tree order. The
         // layers must decide instead: Default lies below Tip.
         Node* g = f.root.createChild("under");
         g->rt.sizeDelta = {1080, 1920};
         auto* c = g->add<Canvas>();
         c->overrideSorting = true;
         c->sortingLayerName = "Default";
         f.makeImage(g, "blocker", {0, 0}, {1080, 1920});
         // The button moves to its own canvas above.
         auto* bc = f.button->add<Canvas>();
         bc->overrideSorting = true;
         bc->sortingLayerName = "Tip";
       },
       true},
      {"button not interactable", [](TapScene& f) { f.button->get<Button>()->interactable = false; }, false},
      {"group not interactable", [](TapScene& f) { f.button->add<CanvasGroup>()->interactable = false; },
       false},
      {"button inactive", [](TapScene& f) { f.button->setActive(false); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TapScene f;
    c.setup(f);
    f.tap({0, 0});
    EXPECT_EQ(f.clicks, c.clicks ? 1 : 0);
  }
}

TEST_F(TapFixture, MaskClipsTapsOfItsSubtree) {
  Node* mask = root.createChild("mask");
  mask->rt.sizeDelta = {100, 100};
  mask->add<RectMask>();
  // It spans x from 0 to 200, while the mask spans -50 to 50, so only 0 to 50 can be hit.
  Node* inner = makeImage(mask, "inner", {100, 0}, {200, 200});  // mostly outside the mask
  int innerClicks = 0;
  inner->add<Button>()->onClick.Add([&] { ++innerClicks; });
  EXPECT_EQ(tap({60, 0}), button);  // outside the mask: the inner image is clipped, the button gets it
  EXPECT_EQ(innerClicks, 0);
  EXPECT_EQ(tap({40, 0}), inner);  // inside the mask, on the inner image
  mask->get<RectMask>()->enabled = false;
  EXPECT_EQ(tap({150, 0}), inner);  // mask off: no clipping
}

TEST_F(TapFixture, RotatedAndScaledTargetsHitByTheirRect) {
  button->rt.rotation = 90;
  button->rt.scale = {2, 1};
  // A 200 x 100 rect scaled 2 x 1 then turned 90 degrees covers 100 x 400.
  EXPECT_EQ(tap({0, 180}), button);
  // x now runs from -50 to 50 and y from -200 to 200. The unturned rect would give the opposite
  // answers: it contains (80, 0) and misses (0, 180).
  EXPECT_EQ(tap({80, 0}), nullptr);
}
