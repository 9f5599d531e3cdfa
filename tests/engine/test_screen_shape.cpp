// The screen's shape: the canvas a window of any size gives, the root following it, and the bands a
// phone's notch and home indicator take, which pinned bars keep clear of while backgrounds fill.
#include <gtest/gtest.h>

#include "engine/core/DrawList.h"
#include "engine/core/Image.h"
#include "engine/core/Screen.h"
#include "engine/loop/Engine.h"

using namespace eng;

namespace {

// Puts the reference shape back whatever a test left.
class ScreenShapeTest : public ::testing::Test {
 protected:
  void TearDown() override { SetScreen({}); }
};

TEST_F(ScreenShapeTest, TheCanvasKeepsItsWidthOnTallScreensAndItsHeightOnWideOnes) {
  struct Case {
    const char* what;
    int w, h;
    Vec2 canvas;
  } cases[] = {
      {"the reference window", 540, 960, {1080, 1920}},
      {"a 9:20 phone", 1080, 2400, {1080, 2400}},
      {"a 9:20 window at half size", 540, 1200, {1080, 2400}},
      {"a 9:19.5 phone", 1170, 2532, {1080, 2337.23f}},
      {"a 3:4 tablet", 1536, 2048, {1440, 1920}},
      {"a 2:3 tablet", 1200, 1800, {1280, 1920}},
      {"a landscape screen: the widest column", 1920, 1080, {1440, 1920}},
      {"a square window", 800, 800, {1440, 1920}},
      {"a window of nothing", 0, 0, {1440, 1920}},
  };
  for (const Case& c : cases) {
    const ScreenShape s = ShapeFor(c.w, c.h);
    EXPECT_NEAR(s.canvas.x, c.canvas.x, 0.01f) << c.what;
    EXPECT_NEAR(s.canvas.y, c.canvas.y, 0.01f) << c.what;
    EXPECT_EQ(s.insetTop, 0) << c.what;
  }
  // Bands come in the area's pixels and go out in reference px, at most a quarter of the screen each.
  const ScreenShape phone = ShapeFor(540, 1200, 30, 17);
  EXPECT_FLOAT_EQ(phone.insetTop, 60);
  EXPECT_FLOAT_EQ(phone.insetBottom, 34);
  EXPECT_FLOAT_EQ(ShapeFor(540, 1200, 5000, 0).insetTop, 600);
  EXPECT_FLOAT_EQ(ShapeFor(540, 1200, -20, 0).insetTop, 0);
}

TEST_F(ScreenShapeTest, TheSceneRootSpansTheCanvasAndTheDriverPixelsFollowIt) {
  Node* root = Engine::Get().root();
  const std::uint64_t before = Node::changeCounter();
  SetScreen(ShapeFor(1080, 2400));
  EXPECT_GT(Node::changeCounter(), before);  // the screen is drawn again
  EXPECT_EQ(root->size(), Vec2(1080, 2400));
  EXPECT_EQ(root->canvasBounds(), (Rect{-540, -1200, 1080, 2400}));
  EXPECT_EQ(CanvasToScreenTopLeft({-540, 1200}), Vec2(0, 0));
  EXPECT_EQ(ScreenTopLeftToCanvas({1080, 2400}), Vec2(540, -1200));
  SetScreen({});
  EXPECT_EQ(root->size(), Vec2(1080, 1920));
  EXPECT_EQ(CanvasToScreenTopLeft({-540, 960}), Vec2(0, 0));
}

// A screen: a background stretched over it, a bar pinned to its top, a tray pinned to its bottom, a
// centred board, a centred panel with a bar pinned to the panel's top, a strip along the bottom with a
// button, and a second layer stretched over everything with a tray of its own.
struct Screen {
  Node root{"Canvas"};
  Node *bg, *top, *topLabel, *tray, *board, *panel, *panelBar, *strip, *stripButton, *layer, *layerTray;
  // A child anchored from anchorMin to anchorMax, its pivot at the anchors' edge, of size delta size.
  static Node* place(Node* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 size,
                     Vec2 pos = {}) {
    Node* n = parent->createChild(name);
    n->rt.anchorMin = anchorMin;
    n->rt.anchorMax = anchorMax;
    n->rt.pivot = {0.5f, anchorMin.y == 0.5f ? 0.5f : anchorMin.y};
    n->rt.sizeDelta = size;
    n->rt.anchoredPosition = pos;
    n->add<Image>();
    return n;
  }
  static Node* stretched(Node* parent, const char* name) { return place(parent, name, {0, 0}, {1, 1}, {}); }
  Screen() {
    root.stretchToParent();
    Node* window = root.createChild("window");
    window->stretchToParent();
    bg = stretched(window, "bg");
    top = place(window, "top", {0, 1}, {1, 1}, {0, 300});
    topLabel = place(top, "label", {0.5f, 1}, {0.5f, 1}, {200, 50});
    tray = place(window, "tray", {0.5f, 0}, {0.5f, 0}, {1000, 180}, {0, 40});
    board = place(window, "board", {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 960});
    panel = place(window, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 800});
    panelBar = place(panel, "bar", {0.5f, 1}, {0.5f, 1}, {800, 100});
    strip = place(window, "strip", {0, 0}, {1, 0}, {0, 340});
    stripButton = place(strip, "button", {0.5f, 0}, {0.5f, 0}, {300, 200});
    layer = stretched(&root, "layer");
    layerTray = place(layer, "tray", {0.5f, 0}, {0.5f, 0}, {200, 100});
  }
  std::vector<Node*> all() const {
    return {bg, top, topLabel, tray, board, panel, panelBar, strip, stripButton, layer, layerTray};
  }
};

TEST_F(ScreenShapeTest, PinnedBarsKeepClearOfTheBandsWhileBackgroundsFillTheScreen) {
  Screen s;
  SetScreen(ShapeFor(1080, 2400, 90, 60));
  const float top = 1200, bottom = -1200;
  struct Case {
    const char* what;
    Node* n;
    Rect want;
  } cases[] = {
      {"the background fills the screen, bands and all", s.bg, {-540, bottom, 1080, 2400}},
      {"the bar pinned to the top keeps clear of the notch", s.top, {-540, top - 90 - 300, 1080, 300}},
      {"what is pinned to that bar's top moves with it, once", s.topLabel, {-100, top - 90 - 50, 200, 50}},
      {"the tray pinned to the bottom keeps clear of the home indicator",
       s.tray,
       {-500, bottom + 60 + 40, 1000, 180}},
      {"the board stays centred", s.board, {-500, -480, 1000, 960}},
      {"a bar pinned to a centred panel stays on the panel", s.panelBar, {-400, 300, 800, 100}},
      {"the strip pinned to the bottom keeps clear of the home indicator",
       s.strip,
       {-540, bottom + 60, 1080, 340}},
      {"a button pinned to the strip's bottom moves with it, once",
       s.stripButton,
       {-150, bottom + 60, 300, 200}},
      {"a full-screen layer pinned to nothing fills the screen", s.layer, {-540, bottom, 1080, 2400}},
      {"a tray pinned to that layer's bottom keeps clear", s.layerTray, {-100, bottom + 60, 200, 100}},
  };
  for (const Case& c : cases) {
    const Rect r = c.n->canvasBounds();
    EXPECT_NEAR(r.x, c.want.x, 1e-3f) << c.what;
    EXPECT_NEAR(r.y, c.want.y, 1e-3f) << c.what;
    EXPECT_NEAR(r.w, c.want.w, 1e-3f) << c.what;
    EXPECT_NEAR(r.h, c.want.h, 1e-3f) << c.what;
  }
}

TEST_F(ScreenShapeTest, TheDrawListPlacesEveryNodeWhereItsLayoutDoesInEveryShape) {
  // Drawing and tap routing take the draw list's matrices, the driver and the tweens the nodes' own:
  // on a screen with bands or without, the two agree.
  Screen s;
  const ScreenShape shapes[] = {ShapeFor(1080, 1920), ShapeFor(1080, 2400, 90, 60),
                                ShapeFor(1536, 2048, 0, 40), ShapeFor(1920, 1080, 30, 0)};
  for (const ScreenShape& shape : shapes) {
    SetScreen(shape);
    std::vector<DrawItem> items = BuildDrawList(&s.root);
    ASSERT_EQ(items.size(), s.all().size());
    for (const DrawItem& it : items) {
      const Affine want = it.node->canvasMatrix();
      const std::string what = it.node->name() + " in a canvas of " + std::to_string(shape.canvas.y);
      EXPECT_NEAR(it.matrix.tx, want.tx, 1e-3f) << what;
      EXPECT_NEAR(it.matrix.ty, want.ty, 1e-3f) << what;
      EXPECT_EQ(it.rect, it.node->localRect()) << what;
    }
  }
}

}  // namespace
