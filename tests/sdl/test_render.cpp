/*
 * Checks what the renderer puts on the screen by building small node trees, drawing them into
 * memory and reading the pixels back. Most tests splice JSON into a template, instantiate it under
 * a canvas and sample points in canvas coordinates, or compare two surfaces drawn by different
 * routes. Others push SDL events into a window on the dummy driver, or send command lines to the
 * driver. Resources, engine, input, focus, settings, log and raster folder are process-wide, so
 * tests reset or drain what they touch; painters and caches must go before the SDL renderer they
 * draw with.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "engine/core/Canvas.h"
#include "engine/core/DrawList.h"
#include "engine/core/Focus.h"
#include "engine/core/Input.h"
#include "engine/core/Template.h"
#include "engine/driver/Driver.h"
#include "engine/res/Resources.h"
#include "engine/sdl/DiskRasters.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/SoftBlit.h"
#include "engine/sdl/Sprites.h"
#include "engine/sdl/Window.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

using namespace eng;
using namespace eng::sdl;

namespace {

// Channels are ints, not bytes, so that the differences taken in Near can go negative instead of
// wrapping.
struct Rgba {
  int r, g, b, a;
};

// The pixel under a canvas point (centre origin, y up) of a 1080 x 1920 frame.
Rgba At(SDL_Surface* s, float cx, float cy) {
  // The origin moves from the centre to the top left and y turns over: canvas (-300, 600) is pixel
  // (240, 360). The pitch is in bytes, so a quarter of it is the row length in 32-bit pixels.
  // Nothing checks the range: x must stay in [-540, 540) and y in (-960, 960], or the read leaves
  // the surface.
  int x = static_cast<int>(cx + 540), y = static_cast<int>(960 - cy);
  Uint32 p = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  Uint8 r, g, b, a;
  SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
  return {r, g, b, a};
}

// Alpha is not compared. The default tolerance of 6 per channel takes up the rounding of blends
// and scaled edges while still telling the test colours apart.
bool Near(Rgba a, Rgba b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Every channel is followed by a comma and the last comma becomes the closing bracket, so kBg
// reads (20,40,60).
std::string Str(Rgba c) {
  std::string s = "(";
  for (int v : {c.r, c.g, c.b}) {
    s += std::to_string(v);
    s += ',';
  }
  s.back() = ')';
  return s;
}

// This has to stay equal to the colour of the "bg" node that Screen puts under every template,
// since the tests take it to mean that nothing was drawn at a point.
constexpr Rgba kBg{20, 40, 60, 255};  // "#14283C"
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Each test gets a new root_ of the reference canvas size, so node places in the templates are
// canvas units from the centre and a full-size frame has one pixel per unit.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
    root_.rt.sizeDelta = {kCanvasWidth, kCanvasHeight};
    root_.add<Canvas>();
  }
  // A screen from template JSON over a plain background.
  Node* Screen(const char* children) {
    // The children go in after "bg", which is drawn first and so lies below them. The text must be
    // one or more JSON objects with commas between them and none at the end: an empty text would
    // leave a comma before the bracket, and the parser would throw.
    std::string json = R"({"name": "Screen", "stretch": true, "children": [
      {"name": "bg", "stretch": true, "image": {"color": "#14283C"}}, )" +
                       std::string(children) + "]}";
    auto t = Templates::FromJson("test", nlohmann::json::parse(json));
    return Templates::Instantiate(*t, &root_);
  }
  // EXPECT_TRUE records a failure but lets the test go on, so callers assert the surface again
  // before they hand it to At, which reads through the pointer.
  SurfacePtr Shot() {
    auto s = RenderOffscreen(&root_);
    EXPECT_TRUE(s);
    return s;
  }
  Node root_{"Canvas"};
};

}  // namespace

// The sample points sit on both sides of an edge, so a picture that is missing and one that spills
// over both fail. The clear node's colour has a fourth pair of digits, 00, for its alpha.
TEST_F(RenderTest, ImagesMasksAndGroupsLandWhereTheTreeSays) {
  Screen(R"(
    {"name": "red", "pos": [-300, 600], "size": [200, 100], "image": {"color": "#FF0000"}},
    {"name": "mask", "pos": [300, 600], "size": [200, 200], "mask": true,
     "children": [{"name": "big", "size": [600, 600], "image": {"color": "#FFFFFF"}}]},
    {"name": "faded", "pos": [0, 300], "size": [200, 200], "group": {"alpha": 0.5},
     "children": [{"name": "w", "stretch": true, "image": {"color": "#FFFFFF"}}]},
    {"name": "diamond", "pos": [-300, 0], "size": [200, 200], "rotation": 45, "image": {"color": "#FF0000"}},
    {"name": "hidden", "pos": [300, 0], "size": [200, 200], "active": false, "image": {"color": "#FF0000"}},
    {"name": "clear", "pos": [300, -300], "size": [200, 200], "image": {"color": "#FF000000"}})");
  auto s = Shot();
  ASSERT_TRUE(s);
  // Half a group alpha puts white over the background: (20 + 255) / 2 is 137, and likewise 147 and
  // 157. The diamond's corners reach 100 * 1.414 = 141 units from its centre, so 130 along the
  // axis is inside, while (90, 90) is outside although the unturned square would cover it. The
  // mask ends at x = 400, so x = 450 shows background even though its child reaches 600.
  struct Case {
    const char* what;
    float x, y;
    Rgba want;
  } cases[] = {
      {"image", -300, 600, kRed},
      {"beside the image", -300, 680, kBg},
      {"inside the mask", 300 + 90, 600 - 90, kWhite},
      {"clipped by the mask", 300 + 150, 600, kBg},
      {"half a group alpha", 0, 300, {137, 147, 157, 255}},
      {"rotated corner past the unrotated square", -300 + 130, 0, kRed},
      {"rotated away from the unrotated corner", -300 + 90, 90, kBg},
      {"inactive node", 300, 0, kBg},
      {"transparent colour", 300, -300, kBg},
      {"letterbox-free edge", -539, 959, kBg},
  };
  for (auto& c : cases)
    EXPECT_TRUE(Near(At(s.get(), c.x, c.y), c.want)) << c.what << ": " << Str(At(s.get(), c.x, c.y));
}

// Fill amounts are shares of the rect's length or of a full turn. A radial sweep starts at the
// top, so half of it clockwise covers the right side and a quarter counter-clockwise covers the
// top left.
TEST_F(RenderTest, FillsCropLinearlyAndSweepRadially) {
  Screen(R"(
    {"name": "half", "pos": [-270, 500], "size": [400, 400],
     "image": {"color": "#FFFFFF", "fill": "radial", "fillAmount": 0.5}},
    {"name": "quarterCcw", "pos": [270, 500], "size": [400, 400],
     "image": {"color": "#FFFFFF", "fill": "radial", "fillAmount": 0.25, "clockwise": false}},
    {"name": "h", "pos": [-270, -100], "size": [400, 100], "image": {"color": "#FFFFFF", "fill": "horizontal", "fillAmount": 0.3}},
    {"name": "hr", "pos": [270, -100], "size": [400, 100],
     "image": {"color": "#FFFFFF", "fill": "horizontal", "fillAmount": 0.3, "fillOrigin": 1}},
    {"name": "v", "pos": [-270, -500], "size": [100, 400], "image": {"color": "#FFFFFF", "fill": "vertical", "fillAmount": 0.25}},
    {"name": "empty", "pos": [270, -500], "size": [200, 200], "image": {"color": "#FFFFFF", "fill": "radial", "fillAmount": 0}})");
  auto s = Shot();
  ASSERT_TRUE(s);
  // With an amount of 0.3, 120 of 400 units are filled: from -470 to -350 on the left bar, so -460
  // is white and -320 is not; the right bar mirrors this. The vertical bar fills 100 units up from
  // -700. The corner points, 190 out both ways, lie 268 from the centre, beyond a circle of radius
  // 200: the sweep must fill the rect, not an inscribed disc.
  struct Case {
    const char* what;
    float x, y;
    bool filled;
  } cases[] = {
      {"radial half, right side", -270 + 100, 500, true},
      {"radial half, left side", -270 - 100, 500, false},
      {"radial half, right top corner", -270 + 190, 500 + 190, true},
      {"radial half, left top corner", -270 - 190, 500 + 190, false},
      {"counter-clockwise quarter: top left", 270 - 100, 500 + 100, true},
      {"counter-clockwise quarter: top right", 270 + 100, 500 + 100, false},
      {"counter-clockwise quarter: bottom left", 270 - 100, 500 - 100, false},
      {"horizontal from the left: inside", -270 - 190, -100, true},
      {"horizontal from the left: past the amount", -270 - 50, -100, false},
      {"horizontal from the right: inside", 270 + 190, -100, true},
      {"horizontal from the right: past the amount", 270 + 50, -100, false},
      {"vertical from the bottom: inside", -270, -500 - 190, true},
      {"vertical from the bottom: past the amount", -270, -500, false},
      {"zero fill", 270, -500, false},
  };
  // Comparing the answer of Near with the flag checks both kinds of row in one loop. An unfilled
  // point only has to be something other than white.
  for (auto& c : cases)
    EXPECT_EQ(Near(At(s.get(), c.x, c.y), kWhite), c.filled) << c.what << ": " << Str(At(s.get(), c.x, c.y));
}

TEST_F(RenderTest, SvgSpritesSlicedPanelsGlyphTilesAndMissingSprites) {
  Screen(R"(
    {"name": "circle", "pos": [-270, 600], "size": [300, 300], "image": {"sprite": "Textures/ui/circle", "color": "#FF0000"}},
    {"name": "panel", "pos": [200, 600], "size": [600, 100], "image": {"sprite": "Textures/ui/panel", "color": "#FFFFFF"}},
    {"name": "pig", "pos": [-270, 100], "size": [300, 300], "image": {"sprite": "tile_pig"}},
    {"name": "missing", "pos": [270, 100], "size": [200, 200], "image": {"sprite": "Textures/no/such", "color": "#FF0000"}})");
  // Lines logged before this point are dropped, so the count further down sees what the two shots
  // alone wrote.
  Log::TakeLines();
  auto s = Shot();
  ASSERT_TRUE(s);
  EXPECT_TRUE(Near(At(s.get(), -270, 600), kRed));
  // The circle's radius is 150 and this point is 140 out both ways, about 198 from the centre, so
  // it must show the background.
  EXPECT_TRUE(Near(At(s.get(), -270 - 140, 600 + 140), kBg)) << "outside the circle, inside its rect";
  // The panel keeps round corners of its own size however wide it is drawn: a point 30 px in and 8 px
  // down from the corner is inside a 40 px corner, but outside the stretched one.
  EXPECT_TRUE(Near(At(s.get(), 200 - 300 + 30, 600 + 50 - 8), kWhite));
  // Measured from the panel's corner, this point is (2, 2). The centre of a 40 px corner is at
  // (40, 40), about 54 away, so the point is outside the curve. The point tested before it, (30,
  // 8), is about 34 from that centre and inside.
  EXPECT_TRUE(Near(At(s.get(), 200 - 300 + 2, 600 + 50 - 2), kBg));
  EXPECT_TRUE(Near(At(s.get(), 200, 600), kWhite));
  // The pig glyph over its tile: a warm pink in the middle, the tile's light face near its edge.
  Rgba face = At(s.get(), -270, 100);
  EXPECT_GT(face.r, face.b + 40) << Str(face);
  Rgba tile = At(s.get(), -270 - 135, 100);
  EXPECT_GT(tile.r, 200) << Str(tile);
  EXPECT_TRUE(Near(At(s.get(), 270, 100), kRed)) << "a missing sprite draws its colour";
  // The second frame meets the same missing sprite again. Counting over both frames is what shows
  // that the warning is not repeated with every draw.
  auto s2 = Shot();
  int warnings = 0;
  for (auto& l : Log::TakeLines()) warnings += l.find("Textures/no/such") != std::string::npos;
  EXPECT_EQ(warnings, 1) << "warned once per name";
}

TEST_F(RenderTest, TextAndParticlesHaveInkInTheirPlace) {
  Node* screen = Screen(R"(
    {"name": "label", "pos": [0, 500], "size": [800, 120], "text": {"text": "Hello", "size": 80, "color": "#FFFFFF"}},
    {"name": "fx", "pos": [0, -400], "size": [10, 10], "particles": {"burst": 8, "sizeStart": 40, "speedMin": 0, "speedMax": 0}})");
  // A template only describes the effect; without Play there would be no particles to draw. With
  // both speeds at 0 the eight dots of the burst stay on the node's centre, where the checks below
  // look for them.
  screen->find("fx")->get<ParticleEffect>()->Play();
  auto s = Shot();
  ASSERT_TRUE(s);
  // Every second pixel of a field larger than the label is sampled, and bright ones are counted
  // inside or outside its 800 x 120 rect. The background's red is 20, so a red above 150 can only
  // come from the white text. The conditional picks which counter is raised.
  int ink = 0, outside = 0;
  for (int y = 500 - 100; y <= 500 + 100; y += 2)
    for (int x = -450; x <= 450; x += 2) {
      bool bright = At(s.get(), x, y).r > 150;
      bool inRect = std::abs(x) < 400 && std::abs(y - 500) < 60;
      (inRect ? ink : outside) += bright;
    }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(outside, 0);
  // The dots start 40 across, so they reach about 20 from the centre: the middle is bright and a
  // point 40 above it is background again.
  EXPECT_GT(At(s.get(), 0, -400).r, 150) << "particles without a sprite draw soft dots";
  EXPECT_TRUE(Near(At(s.get(), 0, -400 + 40), kBg));
}

// SDL 2.26's software triangles overflow on large ones; a turned picture bigger than the screen must be
// cut into small triangles, not crash.
TEST_F(RenderTest, TurnedPicturesLargerThanTheScreenDraw) {
  Screen(R"(
    {"name": "turned", "size": [1600, 2400], "rotation": 10, "image": {"sprite": "Textures/ui/white", "color": "#FF0000"}},
    {"name": "fan", "pos": [0, 0], "size": [1400, 1400], "image": {"color": "#FFFFFF", "fill": "radial", "fillAmount": 0.9}})");
  auto s = Shot();
  ASSERT_TRUE(s);
  // The fan leaves out the last tenth of the turn, 36 degrees to the left of the top. The point
  // (100, 100) is 45 degrees past the top and inside the fan; (-100, 300) is about 18 degrees
  // before it and falls in the gap.
  EXPECT_TRUE(Near(At(s.get(), 100, 100), kWhite));
  EXPECT_TRUE(Near(At(s.get(), -100, 300), kRed)) << "the last tenth of the fan shows the turned picture";
}

// Nodes that code places or scales far beyond any screen (a template refuses such numbers, code does
// not): every pixel coordinate is clamped before it becomes an int, so the frame is drawn and what is on
// screen shows where it is.
TEST_F(RenderTest, NodesFarBeyondTheScreenBreakNothingOnScreen) {
  Node* screen = Screen(R"(
    {"name": "kept", "pos": [0, -600], "size": [100, 100], "image": {"color": "#FF0000"}},
    {"name": "far", "size": [100, 100], "image": {"color": "#FFFFFF"}},
    {"name": "huge", "size": [100, 100], "image": {"color": "#FFFFFF"}},
    {"name": "hugeSprite", "size": [100, 100], "image": {"sprite": "Textures/ui/white", "color": "#FFFFFF"}},
    {"name": "label", "size": [400, 100], "text": {"text": "far", "size": 40}})");
  // The largest float is about 3.4e38, so 3e38 has almost no room left, and multiplying it further
  // while placing a node may give infinity. The rows spread such values over a plain box, a scaled
  // box, a sprite and a label, because these are not drawn alike.
  const struct {
    const char* node;
    Vec2 pos, scale;
  } cases[] = {
      {"far", {3e38f, -3e38f}, {1, 1}},
      {"huge", {5e9f, 0}, {1e8f, 1e8f}},
      {"hugeSprite", {0, 3e30f}, {3e30f, 3e30f}},
      {"label", {1e30f, 0}, {1e30f, 1}},
  };
  // The values are set on the finished nodes, after the template has been read, since the template
  // would not take them.
  for (const auto& c : cases) {
    Node* n = screen->find(c.node);
    n->rt.anchoredPosition = c.pos;
    n->rt.scale = c.scale;
  }
  auto s = Shot();
  ASSERT_TRUE(s);
  EXPECT_TRUE(Near(At(s.get(), 0, -600), kRed)) << Str(At(s.get(), 0, -600));
}

// The draw list works out each node's place on the way down the tree: the same numbers, to the bit, as
// the nodes' own layout climbing to the root gives.
// The focus ring at half the reference size, crossed from outside towards its target at the target's
// middle height: on white a dark band then a bright one, on black the bright band; together at least
// 4 px.
TEST_F(RenderTest, TheFocusRingIsADarkBandOutsideABrightOneOnEveryBackground) {
  Screen(R"(
    {"name": "white", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "image": {"color": "#FFFFFF"}},
    {"name": "black", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "image": {"color": "#000000"}},
    {"name": "onWhite", "pos": [0, 480], "size": [300, 150], "image": {"color": "#808080"}, "button": true},
    {"name": "onBlack", "pos": [0, -480], "size": [300, 150], "image": {"color": "#808080"}, "button": true})");
  auto& focus = Focus::Get();
  // Focus is shared by the whole process. Resetting it here makes the first Tab start from
  // nothing, and the reset at the end keeps the ring from staying on a target in this test's tree.
  focus.Reset();
  // The row of pixels at canvas height cy, from 40 px left of the ring to the target's left edge, as
  // runs of 'b'ackground, 'D'ark, 'Y'ellow-bright and '?' anything else.
  auto crossing = [](SDL_Surface* s, float cy, Rgba bg) {
    // The frame is half size, so canvas height 480 is row (960 - 480) / 2 = 240, and the target's
    // left edge at -150 is column (540 - 150) / 2 = 195. The twenty pixels from 175 to 194 are
    // read, which is 40 canvas units.
    const int py = static_cast<int>((960 - cy) / 2), edge = static_cast<int>((540 - 150) / 2);
    std::string runs;
    for (int px = edge - 20; px < edge; ++px) {
      Uint32 p = static_cast<const Uint32*>(s->pixels)[py * (s->pitch / 4) + px];
      Uint8 r, g, b, a;
      SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
      const Rgba c{r, g, b, a};
      // The background is tested first, so on black the dark band itself reads as 'b'. That is why
      // the dark band is asserted on white alone.
      char k = Near(c, bg, 10)                  ? 'b'
               : (r < 60 && g < 60 && b < 70)   ? 'D'
               : (r > 220 && g > 180 && b < 90) ? 'Y'
                                                : '?';
      runs += k;
    }
    return runs;
  };
  // The count n grows while the letter repeats and falls back to 0 at any other, and best keeps
  // the highest count: "bbDDDYY" gives 3 for 'D' and 2 for 'Y'.
  auto longest = [](const std::string& runs, char k) {
    std::size_t best = 0, n = 0;
    for (char c : runs) best = std::max(best, n = c == k ? n + 1 : 0);
    return best;
  };
  struct Case {
    const char* name;
    float cy;
    Rgba bg;
  } cases[] = {{"on white", 480, kWhite}, {"on black", -480, {0, 0, 0, 255}}};
  // Focus moves on by one target with each round, so the rows of the table must stay in the order
  // in which Tab reaches the targets.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    focus.OnKey(Key::Tab, &root_);  // shows the ring on the top target, then moves it down
    auto shot = RenderOffscreen(&root_, 540, 960);
    ASSERT_TRUE(shot);
    const std::string runs = crossing(shot.get(), c.cy, c.bg);
    // In a row of fourteen 'b', three 'D' and three 'Y', the ring starts at index 14 and the last
    // other letter is at 19, which makes the ring 19 - 14 + 1 = 6 pixels wide. The two asserts
    // come first because npos would turn the later index sums into nonsense.
    const std::size_t ring = runs.find_first_not_of('b'), bright = runs.find('Y');
    ASSERT_NE(ring, std::string::npos) << runs;
    ASSERT_NE(bright, std::string::npos) << runs;
    EXPECT_GE(longest(runs, 'Y'), 2u) << runs;
    EXPECT_GE(runs.find_last_not_of('b') - ring + 1, 4u) << "the ring's width: " << runs;
    if (c.bg.r > 128) {
      EXPECT_EQ(runs[ring], 'D') << "the dark band is outside: " << runs;
      EXPECT_GE(longest(runs, 'D'), 2u) << runs;
      EXPECT_LT(ring, bright) << runs;
    }
  }
  focus.Reset();
}

// The draw list must hold the same matrix and rect, bit for bit, as the nodes' own layout gives.
// Uneven anchors, pivots, sizes, a turn and a scale are used so that a different order of the
// float operations would show in the last bits; round numbers could hide it.
TEST(RenderDrawList, PlacesAreTheNodesOwn) {
  Node root("Canvas");
  root.rt.sizeDelta = {kCanvasWidth, kCanvasHeight};
  root.add<Canvas>();
  Node* panel = root.createChild("panel");
  panel->rt.anchorMin = {0.1f, 0.2f};
  panel->rt.anchorMax = {0.9f, 0.7f};
  panel->rt.pivot = {0.3f, 0.8f};
  panel->rt.sizeDelta = {-40, 13};
  panel->rt.anchoredPosition = {17.5f, -33};
  panel->rt.rotation = 12;
  Node* row = panel->createChild("row");
  row->rt.anchorMin = {0, 0.5f};
  row->rt.anchorMax = {1, 0.5f};
  row->rt.sizeDelta = {-10, 120};
  row->rt.scale = {0.9f, 1.1f};
  Node* tile = row->createChild("tile");
  tile->rt.anchorMin = tile->rt.anchorMax = {0.25f, 1};
  tile->rt.pivot = {0, 1};
  tile->rt.sizeDelta = {96.3f, 101.7f};
  tile->rt.anchoredPosition = {3, -7};
  // The image gives each node something to draw. The root has none, so the list holds three items.
  for (Node* n : {panel, row, tile}) n->add<Image>();
  auto list = BuildDrawList(&root);
  ASSERT_EQ(list.size(), 3u);
  Affine m = root.localMatrix();
  // Comparing the floats as 32-bit words allows no tolerance and tells 0 from -0, which a
  // comparison with == would not.
  auto bits = [](const auto& v) { return std::bit_cast<std::array<std::uint32_t, sizeof v / 4>>(v); };
  for (const DrawItem& it : list) {
    SCOPED_TRACE(it.node->name());
    // One running product is enough because the three nodes form a single chain and the list names
    // parents before children. A second child under any of them would need its own product,
    // starting from its parent's matrix.
    m = m * it.node->localMatrix();
    Rect want = it.node->localRect();
    EXPECT_EQ(bits(it.rect), bits(want));
    EXPECT_EQ(bits(it.matrix), bits(m));
  }
}

TEST(RenderView, LetterboxMapsCanvasAndPixelsBothWays) {
  // The smaller of the two ratios sets the scale and the rest is split between two bars. For 1920
  // x 1080 the scale is 1080 / 1920 = 0.5625, the canvas is 607.5 wide, and each bar is (1920 -
  // 607.5) / 2 = 656.25.
  struct Case {
    int w, h;
    float scale, offX, offY;
  } cases[] = {
      {1080, 1920, 1, 0, 0},              // exact
      {540, 960, 0.5f, 0, 0},             // the default window
      {1920, 1080, 0.5625f, 656.25f, 0},  // landscape: bars left and right
      {1080, 2400, 1, 0, 240},            // tall phone: bars top and bottom
      {2160, 3840, 2, 0, 0},              // high-DPI drawable
  };
  for (auto& c : cases) {
    View v = View::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offX, c.offX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offY, c.offY) << c.w << "x" << c.h;
    Vec2 topLeft = v.ToPixel({-540, 960});
    EXPECT_FLOAT_EQ(topLeft.x, c.offX);
    EXPECT_FLOAT_EQ(topLeft.y, c.offY);
    for (Vec2 p : {Vec2{0, 0}, Vec2{-540, 960}, Vec2{123.5f, -700}}) {
      Vec2 back = v.ToCanvas(v.ToPixel(p));
      EXPECT_NEAR(back.x, p.x, 1e-3f);
      EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    SDL_Rect r = v.CanvasRect();
    // The rect is rounded to whole pixels, halves away from zero: the landscape row gives x = 656
    // and a width of 608, from 607.5.
    EXPECT_EQ(r.x, static_cast<int>(std::lround(c.offX)));
    EXPECT_EQ(r.w, static_cast<int>(std::lround(1080 * c.scale)));
  }
}

TEST(RenderCache, LeastRecentlyUsedTexturesGoFirst) {
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.get());
  ASSERT_NE(r, nullptr);
  {
    // Destroying an SDL renderer frees its textures too, so the inner scope ends both caches first
    // and none of them is left holding a freed texture. This cache is bound by its two entries;
    // its megabyte is never reached.
    TextureCache cache(2, 1 << 20);
    auto make = [&] {
      return SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    };
    cache.Put("a", {make(), 4, 4});
    cache.Put("b", {make(), 4, 4});
    // A hit counts as a use. Without this Get, "a" would be the oldest entry and would go in place
    // of "b" when "c" arrives.
    EXPECT_TRUE(cache.Get("a"));  // a is now the most recent
    cache.Put("c", {make(), 4, 4});
    EXPECT_TRUE(cache.Get("a"));
    EXPECT_FALSE(cache.Get("b"));
    EXPECT_TRUE(cache.Get("c"));
    // A texture of 4 x 4 pixels at 4 bytes is 64 bytes. Two make 128, over the bound of 100, so
    // "x" has to go although ten entries would be allowed.
    TextureCache small(10, 100);  // bytes: one 4x4 texture is 64
    small.Put("x", {make(), 4, 4});
    small.Put("y", {make(), 4, 4});
    EXPECT_FALSE(small.Get("x"));
    EXPECT_TRUE(small.Get("y")) << "the newest entry stays even over the bound";
  }
  SDL_DestroyRenderer(r);
}

TEST(RenderScreenshot, DriverCommandWritesAPng) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  Install();
  auto file = std::filesystem::path(TM_BINARY_DIR) / "test_render_shot.png";
  // A picture left by an earlier run must not pass for the one this command should write.
  std::filesystem::remove(file);
  auto answer = nlohmann::json::parse(
      Driver::Get().HandleLine(nlohmann::json{{"cmd", "screenshot"}, {"file", file.string()}}.dump()));
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["file"], file.string());
  SurfacePtr png(IMG_Load(file.string().c_str()));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->w, 1080);
  EXPECT_EQ(png->h, 1920);
  // No file, an empty name and a number in place of a name: each is answered with ok false rather
  // than with an exception or a picture.
  for (const char* bad :
       {R"({"cmd":"screenshot"})", R"({"cmd":"screenshot","file":""})", R"({"cmd":"screenshot","file":7})"})
    EXPECT_EQ(nlohmann::json::parse(Driver::Get().HandleLine(bad))["ok"], false) << bad;
  EXPECT_TRUE(HeadlessScreenshot(Engine::Get().root(), file.string()))
      << "headless runs draw through the same path";
}

// A screenshot into a folder that is not there is refused with the reason, and no folder is made.
TEST(RenderScreenshot, AMissingFolderIsSaidNotMade) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  Install();
  const auto folder = std::filesystem::path(TM_BINARY_DIR) / "test_render_no_such_folder";
  std::filesystem::remove_all(folder);
  // Two levels are missing. The error has to name the direct parent, "deeper", while the last
  // check looks at the outer folder, which would also exist if the inner one had been made.
  const auto file = folder / "deeper" / "shot.png";
  auto answer = nlohmann::json::parse(
      Driver::Get().HandleLine(nlohmann::json{{"cmd", "screenshot"}, {"file", file.string()}}.dump()));
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer["error"].get<std::string>().find("the folder " + file.parent_path().string() +
                                                    " does not exist"),
            std::string::npos)
      << answer;
  EXPECT_FALSE(HeadlessScreenshot(Engine::Get().root(), file.string()));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The window with SDL's dummy video driver: pointer, keys, quitting and drawing only on change.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video part starts, so it has to be set before Open.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
    Options o;
    o.windowW = 540;
    o.windowH = 960;
    window_ = std::make_unique<WindowPresenter>();
    // A skip in SetUp keeps the test's body from running, but TearDown still runs, so it has to
    // cope with a window that did not open.
    if (!window_->Open(o)) GTEST_SKIP() << "no dummy video driver";
  }
  void TearDown() override {
    window_.reset();
    // The scene belongs to the engine, which outlives the fixture. Nodes added by one test would
    // otherwise be drawn and clicked in the next.
    Engine::Get().ClearScene();
  }
  // Coordinates are window pixels from the top left, not canvas units. The event is zeroed first,
  // and SDL_PushEvent copies it into the queue, so a local variable is enough. Nothing reaches the
  // scene until PumpEvents takes it out.
  void Push(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window_->window());
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  std::unique_ptr<WindowPresenter> window_;
};

TEST_F(WindowTest, MouseClicksReachButtonsThroughTheLetterboxAndTouchMiceAreIgnored) {
  Node* root = Engine::Get().root();
  Node* b = root->createChild("btn");
  b->rt.sizeDelta = {200, 200};
  b->rt.anchoredPosition = {270, 480};  // canvas top right quarter
  b->add<Image>();
  int clicks = 0;
  b->add<Button>()->onClick.Add([&] { ++clicks; });
  // Window 540 x 960 shows the canvas at half size: canvas (270, 480) is window (405, 240).
  Push(SDL_MOUSEBUTTONDOWN, 405, 240);
  Push(SDL_MOUSEBUTTONUP, 405, 240);
  EXPECT_TRUE(window_->PumpEvents(Engine::Get()));
  EXPECT_EQ(clicks, 1);
  Push(SDL_MOUSEBUTTONDOWN, 405, 240, SDL_TOUCH_MOUSEID);
  Push(SDL_MOUSEBUTTONUP, 405, 240, SDL_TOUCH_MOUSEID);
  window_->PumpEvents(Engine::Get());
  EXPECT_EQ(clicks, 1) << "mouse events SDL made from touches are not a second pointer";
  // Window x = 135 is canvas 135 * 2 - 540 = -270, the mirror image of the button's centre and
  // well outside its 200 units.
  Push(SDL_MOUSEBUTTONDOWN, 135, 240);
  Push(SDL_MOUSEBUTTONUP, 135, 240);
  window_->PumpEvents(Engine::Get());
  EXPECT_EQ(clicks, 1) << "a click elsewhere";
}

TEST_F(WindowTest, BackKeyAndQuit) {
  int backs = 0;
  // The handler holds a reference to a local counter while Input lives on, so it has to be removed
  // before the test returns.
  int id = Input::Get().onBack.Add([&] { ++backs; });
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  // Only the scancode is filled in, so the keys must be recognised by it and not by the key
  // symbol. SDL has copied the first event by the time the same variable is changed for the
  // second.
  k.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&k);
  k.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  SDL_PushEvent(&k);
  EXPECT_TRUE(window_->PumpEvents(Engine::Get()));
  EXPECT_EQ(backs, 2);
  Input::Get().onBack.Remove(id);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  // A false answer is how the pump tells its caller that the user wants to quit; after ordinary
  // events it is true.
  EXPECT_FALSE(window_->PumpEvents(Engine::Get()));
}

// The input method composes nothing until a text box takes the keyboard, and stops once it lets go.
TEST_F(WindowTest, TypedTextIsOnOnlyWhileATextBoxHasTheKeyboard) {
  EXPECT_FALSE(SDL_IsTextInputActive()) << "after the window opens";
  Node* box = Engine::Get().root()->createChild("box");
  Input::Get().typing = box->handle();
  window_->PumpEvents(Engine::Get());
  EXPECT_TRUE(SDL_IsTextInputActive());
  window_->PumpEvents(Engine::Get());
  EXPECT_TRUE(SDL_IsTextInputActive()) << "while it keeps it";
  // Input still holds the handle of the box here. The pump has to find out by itself that the node
  // behind it is gone, because nobody clears the field first.
  Node::Destroy(box);
  Node::FlushDestroyed();
  window_->PumpEvents(Engine::Get());
  EXPECT_FALSE(SDL_IsTextInputActive()) << "a box gone with the keyboard lets it go too";
  Input::Get().typing = NodeHandle();
}

TEST_F(WindowTest, DrawsOnlyWhenSomethingChanged) {
  Node* root = Engine::Get().root();
  root->createChild("box")->add<Image>()->color = {1, 0, 0, 1};
  window_->PumpEvents(Engine::Get());
  window_->Present(root);
  // The first frames may cost more than one draw, so the count reached here is the base for the
  // comparisons below, not a fixed number.
  long first = window_->framesDrawn();
  EXPECT_GE(first, 1);
  window_->Present(root);
  window_->Present(root);
  EXPECT_EQ(window_->framesDrawn(), first) << "an idle scene is not drawn again";
  // No property differs, yet the mark alone has to bring exactly one more frame.
  Node::markChanged();
  window_->Present(root);
  EXPECT_EQ(window_->framesDrawn(), first + 1);
}

TEST(RenderSprites, CatalogueReadsEveryFamilyFile) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  auto& cat = eng::sdl::SpriteCatalog::Get();
  // The main file and the tile faces' own file both contribute.
  const auto* panel = cat.Find("Textures/ui/panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->sliced());
  const auto* pig = cat.Find("tiles/normal/Pig");
  ASSERT_NE(pig, nullptr);
  EXPECT_EQ(pig->kind, eng::sdl::SpriteDef::Kind::Glyph);
  EXPECT_NE(cat.Find("tiles/majiang/Amount"), nullptr);
}

namespace {

// Pixels of two frames that differ by more than a rounding step.
int Differing(SDL_Surface* a, SDL_Surface* b) {
  int n = 0;
  for (int y = 0; y < a->h; ++y) {
    auto* pa = reinterpret_cast<const Uint8*>(a->pixels) + y * a->pitch;
    auto* pb = reinterpret_cast<const Uint8*>(b->pixels) + y * b->pitch;
    for (int x = 0; x < a->w * 4; x += 4)
      for (int k = 0; k < 3; ++k)
        if (std::abs(pa[x + k] - pb[x + k]) > 2) {
          ++n;
          break;
        }
  }
  return n;
}

// The renderer is made from the surface, so the surface must stay the first member. On the way out
// the destructor's body frees the renderer before the surface is released.
struct SoftTarget {
  SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888)};
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
  ~SoftTarget() { SDL_DestroyRenderer(renderer); }
};

}  // namespace

// Drawing only what changed must give the frame a whole redraw gives, whatever changes: moves over
// overlapping and scaled pictures, a turn, a label's text, a node that comes and goes, one that
// changes places in the drawing order, a sprite swapped, particles, a mask; through SDL's renderer
// and with the painter drawing the pixels itself over its base of what holds still.
TEST_F(RenderTest, ChangedAreasRedrawnMatchAWholeRedraw) {
  for (bool ownPixels : {false, true}) {
    SCOPED_TRACE(ownPixels ? "the painter's own pixels" : "SDL's renderer");
    // The second round builds its screen anew. The old one has to be gone before that, or both
    // would be drawn and the moved nodes of the first round would lie under the second.
    if (Node* old = root_.find("Screen")) {
      Node::Destroy(old);
      Node::FlushDestroyed();
    }
    Node* s = Screen(R"(
    {"name": "back", "pos": [0, 0], "size": [1000, 1000], "image": {"sprite": "Textures/ui/panel", "color": "#3060A0"}},
    {"name": "a", "pos": [-200, 100], "size": [300, 300], "image": {"sprite": "tile_pig"}},
    {"name": "b", "pos": [-100, 150], "size": [300, 300], "scale": [1.3, 1.3], "image": {"sprite": "Textures/ui/circle", "color": "#FFAA00C0"}},
    {"name": "flyer", "pos": [-400, -300], "size": [160, 160], "image": {"sprite": "tile_star"}},
    {"name": "spinner", "pos": [250, -250], "size": [200, 120], "image": {"color": "#20C040"}},
    {"name": "label", "pos": [0, 600], "size": [700, 100], "text": {"text": "Score 0", "size": 60, "color": "#FFFFFF"}},
    {"name": "blinker", "pos": [300, 300], "size": [150, 150], "image": {"sprite": "Textures/ui/circle", "color": "#FF0000"}},
    {"name": "mask", "pos": [0, -600], "size": [400, 200], "mask": true,
     "children": [{"name": "inner", "size": [300, 300], "image": {"sprite": "tile_pig"}}]},
    {"name": "fx", "pos": [0, 0], "size": [10, 10], "particles": {"burst": 12, "sizeStart": 50, "speedMin": 60, "speedMax": 200}},
    {"name": "top", "pos": [200, 100], "size": [200, 200], "image": {"color": "#FFFFFF80"}})");
    SoftTarget kept, whole;
    ASSERT_TRUE(kept.renderer && whole.renderer);
    // The retained painter redraws what changed since its last frame, while the fresh one is told
    // by the third argument of Draw to do the whole frame each time. Handing a painter the surface
    // makes it write pixels itself. Both are declared after their targets, so they are destroyed
    // before the renderers.
    Painter retained(kept.renderer, ownPixels ? kept.surface.get() : nullptr);
    Painter fresh(whole.renderer, ownPixels ? whole.surface.get() : nullptr);
    EXPECT_EQ(retained.drawsPixels(), ownPixels);
    View view = View::Fit(540, 960);
    Node* flyer = s->find("flyer");
    Node* top = s->find("top");
    int partial = 0;
    std::uint64_t baseComposed = 0;
    for (int frame = 0; frame < 30; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // Thirty steps of (37, 29) take the flyer from (-400, -300) to (710, 570), over the other
      // pictures and off the right side, growing to 1.87 times its size. Its old and new places
      // both have to be redrawn.
      flyer->rt.anchoredPosition = flyer->rt.anchoredPosition + Vec2{37, 29};
      flyer->rt.scale = {1 + 0.03f * frame, 1 + 0.03f * frame};
      s->find("spinner")->rt.rotation = 7.f * frame;
      if (frame % 4 == 0) s->find("label")->get<Text>()->text = "Score " + std::to_string(frame * 10);
      // Every third frame sets the state: frames 0, 6, 12 show the node and 3, 9, 15 hide it, so
      // it holds still for a few frames between changes.
      if (frame % 3 == 0) s->find("blinker")->setActive(frame % 2 == 0);
      if (frame == 8) s->find("a")->get<Image>()->sprite = "tile_star";
      // Index 0 is the background, so index 1 puts the box right above it and below every other
      // picture. Nothing but the order changes, which must still count as a change of the area.
      if (frame == 10) top->setSiblingIndex(1);  // under the pictures it covered
      if (frame == 15) top->setSiblingIndex(static_cast<int>(s->childCount()) - 1);
      // The back panel changes once, long after it joined the base.
      if (frame == 20) s->find("back")->get<Image>()->color = {0.2f, 0.5f, 0.3f, 1};
      s->find("mask/inner")->rt.anchoredPosition = {float(frame * 9 - 100), 0};
      if (frame == 2) s->find("fx")->get<ParticleEffect>()->Play();
      s->find("fx")->get<ParticleEffect>()->Update(1.f / 60);
      retained.Draw(&root_, view);
      fresh.Draw(&root_, view, true);
      // SDL queues drawing commands, so both renderers are flushed before the pixels are compared;
      // otherwise the surfaces could still show an earlier state.
      SDL_RenderFlush(kept.renderer);
      SDL_RenderFlush(whole.renderer);
      partial += !retained.stats().fullFrame;
      baseComposed += retained.stats().basePixels;
      EXPECT_EQ(Differing(kept.surface.get(), whole.surface.get()), 0);
    }
    EXPECT_GE(partial, 24) << "most of these frames change a small part of the screen";
    if (ownPixels) {
      EXPECT_GT(baseComposed, 0u) << "what held still was composed into the base";
    }
    // Nothing changed: nothing is drawn again, and the frame stays right.
    s->find("fx")->get<ParticleEffect>()->Stop(true);
    retained.Draw(&root_, view);
    retained.Draw(&root_, view);
    EXPECT_EQ(retained.stats().redrawnPixels, 0u);
    EXPECT_EQ(retained.stats().calls, 0u);
    fresh.Draw(&root_, view, true);
    SDL_RenderFlush(kept.renderer);
    SDL_RenderFlush(whole.renderer);
    EXPECT_EQ(Differing(kept.surface.get(), whole.surface.get()), 0);
  }
}

// Over a still screen of stacked pictures, a picture moving on top redraws from the base: it is the
// only thing drawn again, whatever lies under it.
TEST_F(RenderTest, AMovingPictureOverAStillScreenDrawsOnlyItself) {
  // Forty pictures in eight columns 60 apart and five rows 70 apart, each 150 x 160, so neighbours
  // overlap and a point in the middle has several under it. Each ends with a comma, which the
  // flyer's entry needs before it.
  std::string stack;
  for (int i = 0; i < 40; ++i)
    stack += R"({"name": "t", "pos": [)" + std::to_string((i % 8) * 60 - 240) + ", " +
             std::to_string((i / 8) * 70 - 150) +
             R"(], "size": [150, 160], "image": {"sprite": "tile_pig"}},)";
  Node* s = Screen((stack + R"({"name": "flyer", "pos": [-400, -300], "size": [150, 160], "scale": [1.1, 1.1],
                               "image": {"sprite": "tile_star"}})")
                       .c_str());
  SoftTarget kept, whole;
  Painter retained(kept.renderer, kept.surface.get()), fresh(whole.renderer, whole.surface.get());
  View view = View::Fit(540, 960);
  // Marking a change makes the painter go through frames in which nothing has moved. These rounds
  // give the pictures time to count as still before the flyer starts.
  for (int frame = 0; frame < 5; ++frame) {
    Node::markChanged();
    retained.Draw(&root_, view);
  }
  Node* flyer = s->find("flyer");
  for (int frame = 0; frame < 12; ++frame) {
    // Twelve steps lead from (-400, -300) to (200, 180), from beside the stack to the middle of
    // it. The number of draw calls must not rise on the way.
    flyer->rt.anchoredPosition = flyer->rt.anchoredPosition + Vec2{50, 40};
    retained.Draw(&root_, view);
    EXPECT_FALSE(retained.stats().fullFrame);
    // The first move takes the flyer out of the base; after that, its tile and its face are drawn.
    if (frame > 0) {
      EXPECT_EQ(retained.stats().calls, 2u) << "the flyer alone, frame " << frame;
    }
  }
  fresh.Draw(&root_, view, true);
  EXPECT_EQ(Differing(kept.surface.get(), whole.surface.get()), 0);
}

namespace {

// Pixels of two surfaces that differ at all, alpha too where both have it.
int Unequal(SDL_Surface* a, SDL_Surface* b, bool alpha) {
  int n = 0;
  Uint32 mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      Uint32 pa = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch)[x];
      Uint32 pb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch)[x];
      n += (pa & mask) != (pb & mask);
    }
  return n;
}

}  // namespace

// The painter's own blits round as SDL's software blitters do, for every source and target value:
// a copy, a blend, a tinted or faded blend, a tinted copy, a translucent box.
TEST(RenderSoftBlit, CopiesAndBlendsMatchSdlToTheBit) {
  // Each row is a blend mode with a colour and alpha modulation, where 255 leaves a channel as it
  // is. The rows keep plain, tinted, faded and copied pixels apart, so that a failure names the
  // kind of blit that rounds differently.
  struct Case {
    const char* what;
    bool blend;
    Uint8 r, g, b, a;  // the modulation
  } cases[] = {
      {"blend", true, 255, 255, 255, 255},       {"tinted blend", true, 200, 90, 255, 255},
      {"faded blend", true, 255, 255, 255, 150}, {"tinted, faded blend", true, 30, 255, 128, 77},
      {"tinted copy", false, 200, 90, 10, 255},  {"copy", false, 255, 255, 255, 255},
  };
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    // Every source channel and alpha (x, y) over a target value that changes per row band.
    SurfacePtr src(SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888));
    // Alpha runs down the rows and the colours run along them, red rising, green falling and blue
    // mixed by the exclusive or. So every alpha meets every value of red, of green and of blue.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        static_cast<Uint32*>(src->pixels)[y * 256 + x] =
            (Uint32(y) << 24) | (Uint32(x) << 16) | (Uint32(255 - x) << 8) | Uint32(x ^ 0x5A);
    for (const Case& c : cases)
      for (int dv : {0, 37, 128, 255}) {
        SCOPED_TRACE(std::string(c.what) + " onto " + std::to_string(dv) +
                     (format == SDL_PIXELFORMAT_RGB888 ? " (XRGB)" : " (ARGB)"));
        SurfacePtr bySdl(SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format));
        SurfacePtr byUs(SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format));
        for (SDL_Surface* t : {bySdl.get(), byUs.get()})
          for (int i = 0; i < 256 * 256; ++i)
            static_cast<Uint32*>(t->pixels)[i] = (Uint32((dv * 3 + i) & 255) << 24) | (Uint32(dv) << 16) |
                                                 (Uint32(255 - dv) << 8) | Uint32(i & 255);
        // SDL takes the mode and modulation from the source surface, while soft::Blit gets them as
        // arguments. All three are set anew in each round, so nothing carries over from the row
        // before.
        SDL_SetSurfaceBlendMode(src.get(), c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetSurfaceColorMod(src.get(), c.r, c.g, c.b);
        SDL_SetSurfaceAlphaMod(src.get(), c.a);
        // 255 wide, so the last pixels of each row take the one-pixel path.
        SDL_Rect area{0, 0, 255, 256}, at = area;
        // SDL_BlitSurface writes the clipped rect back through its last argument, which is why it
        // gets a copy and the area stays intact for the second blit. Column 255 lies outside the
        // area, and the comparison also checks that neither blit touched it.
        SDL_BlitSurface(src.get(), &area, bySdl.get(), &at);
        soft::Blit(soft::PixelsOf(byUs.get()), area, soft::PixelsOf(src.get()), 0, 0, {c.r, c.g, c.b, c.a},
                   c.blend);
        EXPECT_EQ(Unequal(bySdl.get(), byUs.get(), format == SDL_PIXELFORMAT_ARGB8888), 0);
      }
    // Translucent boxes of every alpha, as SDL's blended fill.
    SurfacePtr bySdl(SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format));
    SurfacePtr byUs(SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format));
    // The unsigned product wraps round, and the shift leaves its upper 24 bits as a scattered
    // colour, so the alpha byte stays at 0x80. Both surfaces start out with the same pixels.
    for (SDL_Surface* t : {bySdl.get(), byUs.get()})
      for (int i = 0; i < 256 * 256; ++i)
        static_cast<Uint32*>(t->pixels)[i] = 0x80000000u | (i * 2654435761u >> 8);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(bySdl.get());
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // One row per alpha from 0 to 255, fully clear and fully opaque included. The casts keep the
    // low byte: at a = 40 the red is 280, stored as 24.
    for (int a = 0; a < 256; ++a) {
      SDL_Rect row{0, a, 256, 1};
      SDL_Color col{static_cast<Uint8>(a * 7), 200, static_cast<Uint8>(255 - a), static_cast<Uint8>(a)};
      SDL_SetRenderDrawColor(r, col.r, col.g, col.b, col.a);
      SDL_RenderFillRect(r, &row);
      soft::FillBlended(soft::PixelsOf(byUs.get()), row, col);
    }
    // The fills may still be queued, and the surface is compared next, so they have to be carried
    // out before the renderer goes.
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
    EXPECT_EQ(Unequal(bySdl.get(), byUs.get(), format == SDL_PIXELFORMAT_ARGB8888), 0) << "blended fills";
  }
}

// A still screen drawn by the painter itself is the screen SDL's renderer draws, to the bit: pictures
// at their own size, tints, faded groups, boxes small and large, sliced panels, glyph tiles, labels.
TEST_F(RenderTest, TheOwnPixelsOfAStillScreenAreSdlsToTheBit) {
  Screen(R"(
    {"name": "circle", "pos": [-270, 600], "size": [300, 300], "image": {"sprite": "Textures/ui/circle", "color": "#FF8000"}},
    {"name": "panel", "pos": [200, 600], "size": [600, 100], "image": {"sprite": "Textures/ui/panel", "color": "#FFFFFF"}},
    {"name": "pig", "pos": [-270, 100], "size": [300, 300], "image": {"sprite": "tile_pig"}},
    {"name": "faded", "pos": [200, 200], "size": [300, 300], "group": {"alpha": 0.6},
     "children": [{"name": "w", "stretch": true, "image": {"sprite": "tile_star"}}]},
    {"name": "box", "pos": [300, -200], "size": [400, 300], "image": {"color": "#20406080"}},
    {"name": "small", "pos": [-100, -200], "size": [10, 10], "image": {"color": "#FFFFFF80"}},
    {"name": "opaque", "pos": [-300, -500], "size": [200, 100], "image": {"color": "#40A040"}},
    {"name": "label", "pos": [0, -700], "size": [800, 120], "text": {"text": "Level 12 مرحبا", "size": 70, "color": "#FFEEAA"}})");
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    SurfacePtr a(SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, format));
    SurfacePtr b(SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, format));
    SDL_Renderer* ra = SDL_CreateSoftwareRenderer(a.get());
    SDL_Renderer* rb = SDL_CreateSoftwareRenderer(b.get());
    {
      // The two painters differ only in the surface given to the second, which then writes its
      // pixels straight into b. So only SDL's own queue has to be flushed before the comparison.
      // The inner block ends both painters before their renderers are destroyed.
      Painter bySdl(ra), byUs(rb, b.get());
      ASSERT_TRUE(byUs.drawsPixels());
      ASSERT_FALSE(bySdl.drawsPixels());
      View view = View::Fit(540, 960);
      bySdl.Draw(&root_, view);
      byUs.Draw(&root_, view);
      SDL_RenderFlush(ra);
      EXPECT_EQ(Unequal(a.get(), b.get(), format == SDL_PIXELFORMAT_ARGB8888), 0);
    }
    SDL_DestroyRenderer(ra);
    SDL_DestroyRenderer(rb);
  }
}

// Rasters stay within the budget however many different ones a screen asks for.
TEST_F(RenderTest, TextureCachesKeepToTheirBudget) {
  std::string boxes;
  // Every box has a size of its own, from 300 x 280 to 713 x 575, so no two can share a raster of
  // the same size. The separator is left out before the first box, because Screen already puts a
  // comma after the background.
  for (int i = 0; i < 60; ++i) {
    char c[200];
    std::snprintf(
        c, sizeof c,
        R"(%s{"name": "b%d", "pos": [%d, %d], "size": [%d, %d], "image": {"sprite": "Textures/ui/panel"}})",
        i ? "," : "", i, (i % 6) * 150 - 400, (i / 6) * 150 - 700, 300 + i * 7, 280 + i * 5);
    boxes += c;
  }
  Screen(boxes.c_str());
  SoftTarget t;
  Painter p(t.renderer);
  p.SetCacheBudget(8u << 20);
  // The view is that of a full-size frame although the target is half as large, so the boxes are
  // drawn at their full canvas size and ask more of the cache.
  View view = View::Fit(1080, 1920);
  for (int i = 0; i < 3; ++i) {
    // Growing every node makes the next frame ask for sizes not seen before. After three rounds
    // the largest box is 746 x 614, about 1.8 MB at four bytes a pixel, which is within the 2 MiB
    // allowed above the budget.
    for (auto& c : root_.children()[0]->children()) c->rt.sizeDelta = c->rt.sizeDelta + Vec2{11, 13};
    p.Draw(&root_, view);
    EXPECT_LE(p.cacheBytes(), (8u << 20) + (2u << 20)) << "the budget, give or take the newest entry";
  }
}

// The window's and the offscreen painter's budget: the player's stored setting, kept within bounds.
TEST(RenderCache, BudgetComesFromTheStoredSetting) {
  // The setting counts MiB and the budget counts bytes, hence the shift by 20. An empty optional
  // stands for a key that is not stored, which gives 64 MiB; stored numbers are held between 8 and
  // 1024, so 2 and -5 both end at 8.
  struct Case {
    const char* what;
    std::optional<int> mib;
    std::size_t bytes;
  } cases[] = {
      {"unset", std::nullopt, 64u << 20},       {"within the bounds", 100, 100u << 20},
      {"below the floor", 2, 8u << 20},         {"negative", -5, 8u << 20},
      {"above the ceiling", 5000, 1024u << 20},
  };
  SettingsStore& store = SettingsStore::Get();
  for (const Case& c : cases) {
    if (c.mib)
      store.SetInt("textureCacheMiB", *c.mib);
    else
      store.DeleteKey("textureCacheMiB");
    EXPECT_EQ(StoredCacheBudget(), c.bytes) << c.what;
  }
  // The store is shared, so the last row's value must not stay behind as the budget of painters
  // made later.
  store.DeleteKey("textureCacheMiB");
}

TEST(RenderSprites, SvgSizesComeFromTheHeader) {
  // The sizes in a row matter only where ok is true; for a refused header the numbers are not
  // looked at.
  struct Case {
    const char* what;
    const char* svg;
    bool ok;
    int w, h;
  } cases[] = {
      {"width and height", R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="64">)", true, 128,
       64},
      {"px units", R"(<svg width="10px" height="20px" viewBox="0 0 5 5">)", true, 10, 20},
      {"fractions round up", R"(<svg width="10.2" height="19.5">)", true, 11, 20},
      {"viewBox only", R"(<svg viewBox="0 0 300 150">)", true, 300, 150},
      {"viewBox with commas", R"(<svg viewBox="0,0,30,15">)", true, 30, 15},
      {"single quotes and new lines", "<svg\n width='7'\n height='9'>", true, 7, 9},
      {"a longer name is not width", R"(<svg stroke-width="3" width="40" height="50">)", true, 40, 50},
      {"a prolog first", R"(<?xml version="1.0"?><!-- x --><svg width="3" height="4">)", true, 3, 4},
      {"other units are left to the rasteriser", R"(<svg width="10mm" height="10mm">)", false, 0, 0},
      {"percentages without a viewBox", R"(<svg width="100%" height="100%">)", false, 0, 0},
      {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg">)", false, 0, 0},
      {"not an svg", R"(<html width="3" height="4">)", false, 0, 0},
      {"zero", R"(<svg width="0" height="4">)", false, 0, 0},
      {"beyond what a header is trusted with", R"(<svg width="2e6" height="4">)", false, 0, 0},
      {"other units fall back to the viewBox", R"(<svg width="10mm" height="10mm" viewBox="0 0 40 20">)",
       true, 40, 20},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(SvgHeaderSize(c.svg, &w, &h), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.what;
    }
  }
  // Every shipped picture: the header says what rasterising would.
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  // The header's answer for each picture is set against a real rasterising at 0 x 0, which makes
  // SDL_image use the picture's own size. The counter makes sure the loop ran: an empty folder
  // listing would otherwise pass without checking anything.
  int checked = 0;
  for (const std::string& key : Resources::Get().ListFolder("Textures", {".svg"})) {
    const auto* info = ImageStore::Get().Find(key);
    ASSERT_NE(info, nullptr) << key;
    SDL_RWops* rw = SDL_RWFromFile(info->path.c_str(), "rb");
    SurfacePtr s(IMG_LoadSizedSVG_RW(rw, 0, 0));
    // IMG_LoadSizedSVG_RW does not close the stream it reads, so the caller does.
    SDL_RWclose(rw);
    ASSERT_TRUE(s) << key;
    EXPECT_EQ(std::make_pair(info->w, info->h), std::make_pair(s->w, s->h)) << key;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// Large pictures drawn once are read back on the next run, the same pixels; a changed picture, a
// damaged file and a small picture are drawn again; the folder keeps to its bound.
TEST(RenderSprites, LargePicturesAreKeptOnDiskForTheNextRun) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TM_BINARY_DIR) / "test_disk_rasters";
  fs::remove_all(dir);
  fs::create_directories(dir / "pictures");
  const fs::path svg = dir / "pictures" / "back.svg";
  auto writeSvg = [&](const char* colour) {
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="300">)"
                       << R"(<rect width="200" height="300" rx="30" fill=")" << colour << R"("/></svg>)";
  };
  writeSvg("#3060A0");
  // A height of 0 lets SDL_image keep the proportions: the 200 x 300 picture at width 400 comes
  // out as 400 x 600. The result is converted because Unequal reads 32-bit ARGB pixels.
  auto draw = [&](int w) {
    SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
    SurfacePtr s(IMG_LoadSizedSVG_RW(rw, w, 0));
    SDL_RWclose(rw);
    return SurfacePtr(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  };
  DiskRasters& kept = DiskRasters::Get();
  kept.SetFolder(dir / "rasters");
  EXPECT_FALSE(kept.Read(svg, 400)) << "nothing kept yet";
  SurfacePtr drawn = draw(400);
  kept.Write(svg, 400, drawn.get());
  SurfacePtr back = kept.Read(svg, 400);
  ASSERT_TRUE(back);
  EXPECT_EQ(Unequal(back.get(), drawn.get(), true), 0);
  EXPECT_FALSE(kept.Read(svg, 401)) << "another width is another raster";
  // Small pictures are drawn again each time.
  kept.Write(svg, 60, draw(60).get());
  EXPECT_FALSE(kept.Read(svg, 60));
  // A picture that changed is drawn again.
  writeSvg("#A03060");
  // Both colours are written with the same number of characters, so the file's size does not
  // change, and two quick writes can share a timestamp. Moving the time on by five seconds makes
  // the change certain to be visible.
  fs::last_write_time(svg, fs::last_write_time(svg) + std::chrono::seconds(5));
  EXPECT_FALSE(kept.Read(svg, 400));
  // A damaged file is removed, with a warning.
  std::set<fs::path> before;
  for (const auto& e : fs::directory_iterator(dir / "rasters")) before.insert(e.path());
  kept.Write(svg, 400, draw(400).get());
  fs::path file;
  for (const auto& e : fs::directory_iterator(dir / "rasters"))
    if (!before.count(e.path())) file = e.path();
  ASSERT_FALSE(file.empty());
  // The file loses its last 10 bytes, as a write cut short would leave it. The log is emptied
  // next, so the single warning counted below comes from this read.
  fs::resize_file(file, fs::file_size(file) - 10);
  Log::TakeLines();
  EXPECT_FALSE(kept.Read(svg, 400));
  EXPECT_FALSE(fs::exists(file));
  int warned = 0;
  for (auto& l : Log::TakeLines()) warned += l.find("damaged") != std::string::npos;
  EXPECT_EQ(warned, 1);
  // Past the bound the oldest go.
  kept.SetFolder(dir / "rasters", 4u << 20);
  // Ten widths from 300 to 660, with heights half as large again, make about 14.6 MB of pixels
  // against a bound of 4 MiB, so older files have to go during the writes. The last one, 660 x
  // 990, is about 2.6 MB and fits by itself.
  for (int w = 300; w < 700; w += 40) kept.Write(svg, w, draw(w).get());
  std::uintmax_t total = 0;
  for (const auto& e : fs::directory_iterator(dir / "rasters")) total += fs::file_size(e.path());
  EXPECT_LE(total, 4u << 20);
  EXPECT_TRUE(kept.Read(svg, 660)) << "the newest stays";
  // DiskRasters is shared by the whole process, so it must let go of this folder before the folder
  // is deleted.
  kept.SetFolder({});
  EXPECT_FALSE(kept.Read(svg, 660)) << "no folder, nothing kept";
  fs::remove_all(dir);
}

TEST(RenderScreenshot, DriverDrawCommandDrawsFramesOnTheClock) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  Install();
  auto ask = [](const std::string& line) { return nlohmann::json::parse(Driver::Get().HandleLine(line)); };
  // The engine's clock is not at zero when other tests ran before, so the check uses the
  // difference: 30 frames of 1/60 s are 0.5 s, however long the drawing really took.
  double t0 = Engine::Get().time();
  auto a = ask(R"({"cmd":"draw","frames":30,"size":[270,480]})");
  EXPECT_EQ(a, nlohmann::json::parse(R"({"ok":true,"frames":30})"));
  EXPECT_NEAR(Engine::Get().time() - t0, 0.5, 1e-3) << "1/60 s a frame";
  EXPECT_EQ(ask(R"({"cmd":"draw","frames":1})")["ok"], true) << "the reference size by default";
  // A missing count, zero and a fraction are refused, as are a size with one number, with a zero
  // side and with a side of 100000. A refused command must answer with ok false like any other bad
  // line.
  for (const char* bad :
       {R"({"cmd":"draw"})", R"({"cmd":"draw","frames":0})", R"({"cmd":"draw","frames":1.5})",
        R"({"cmd":"draw","frames":2,"size":[10]})", R"({"cmd":"draw","frames":2,"size":[0,10]})",
        R"({"cmd":"draw","frames":2,"size":[10,100000]})"})
    EXPECT_EQ(ask(bad)["ok"], false) << bad;
}
