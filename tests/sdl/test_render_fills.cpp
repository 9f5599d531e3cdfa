// Boxes of one colour and the caches' budget at a phone's native size: a full-screen dim costs no
// raster, draws what a texture of its colour drew, and a budget smaller than one frame still draws it
// all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Canvas.h"
#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/store/SettingsStore.h"

using namespace eng;
using namespace eng::sdl;

namespace {

// A software target of w × h pixels.
struct Target {
  SurfacePtr surface;
  SDL_Renderer* renderer = nullptr;
  Target(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr) {}
  ~Target() {
    if (renderer) SDL_DestroyRenderer(renderer);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  Uint32 at(int x, int y) const {
    return static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
  }
};

// The largest difference of a colour channel between two surfaces of one size and format, alpha aside.
int LargestDifference(const Target& a, const Target& b) {
  int worst = 0;
  for (int y = 0; y < a.surface->h; ++y)
    for (int x = 0; x < a.surface->w; ++x) {
      const Uint32 p = a.at(x, y), q = b.at(x, y);
      for (int sh = 0; sh < 24; sh += 8)
        worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
    }
  return worst;
}

class FillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
    root_.rt.sizeDelta = {kCanvasWidth, kCanvasHeight};
    root_.add<Canvas>();
  }
  Node* Screen(const std::string& children) {
    auto t = Templates::FromJson(
        "test",
        nlohmann::json::parse(R"({"name": "Screen", "stretch": true, "children": [)" + children + "]}"));
    return Templates::Instantiate(*t, &root_);
  }
  Node root_{"Canvas"};
};

// Under a full-screen dim: a picture, tiles and a panel, so a wrong blend shows on every kind of pixel.
constexpr const char* kUnder = R"(
  {"name": "bg", "stretch": true, "image": {"sprite": "Textures/ui/bg_launch"}},
  {"name": "pig", "pos": [-200, 300], "size": [300, 300], "image": {"sprite": "tile_pig"}},
  {"name": "panel", "pos": [150, -300], "size": [600, 400], "image": {"sprite": "Textures/ui/panel", "color": "#3060A0"}})";

// A dim over the whole frame needs no raster where the painter draws the pixels itself, and only a
// tile of its colour through SDL's renderer; both draw the frame to the bit alike, and as a copy of a
// full-frame texture of the colour would, within its rounding (a nearly opaque colour's texture was
// copied as opaque).
TEST_F(FillTest, AFullScreenDimIsABoxThatNeedsNoFullScreenTexture) {
  struct Case {
    const char* colour;
    int tolerance;
  } cases[] = {{"#0B1020B8", 2}, {"#00000080", 2}, {"#0B1020F2", 16}, {"#FFFFFF10", 2}, {"#204060", 0}};
  const int w = 1080, h = 1920;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    if (Node* old = root_.find("Screen")) {
      Node::Destroy(old);
      Node::FlushDestroyed();
    }
    Screen(std::string(kUnder) + R"(, {"name": "dim", "stretch": true, "image": {"color": ")" + c.colour +
           R"("}})");
    Target own(w, h), bySdl(w, h), reference(w, h);
    ASSERT_TRUE(own.renderer && bySdl.renderer && reference.renderer);
    const View view = View::Fit(w, h);
    Painter ownPixels(own.renderer, own.surface.get()), throughSdl(bySdl.renderer);
    ASSERT_TRUE(ownPixels.drawsPixels());
    ownPixels.Draw(&root_, view);
    throughSdl.Draw(&root_, view);
    SDL_RenderFlush(bySdl.renderer);
    EXPECT_EQ(LargestDifference(own, bySdl), 0);

    // What was under the dim, and the dim as one full-frame texture blended over it.
    Painter under(reference.renderer, reference.surface.get());
    Node* dim = root_.find("Screen/dim");
    dim->setActive(false);
    under.Draw(&root_, view);
    dim->setActive(true);
    const std::size_t underBytes = under.cacheBytes();
    EXPECT_EQ(ownPixels.cacheBytes(), underBytes) << "the dim holds no raster of its own";
    EXPECT_LE(throughSdl.cacheBytes(), underBytes + 256u * 256u * 4u)
        << "through SDL, one tile of the colour";
    SurfacePtr fill(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    const SDL_Color col = ToSdl(dim->get<Image>()->color);
    SDL_FillRect(fill.get(), nullptr, SDL_MapRGBA(fill->format, col.r, col.g, col.b, col.a));
    SDL_Texture* tex = SDL_CreateTextureFromSurface(reference.renderer, fill.get());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(reference.renderer, tex, nullptr, nullptr);
    SDL_RenderFlush(reference.renderer);
    SDL_DestroyTexture(tex);
    EXPECT_LE(LargestDifference(own, reference), c.tolerance);
  }
}

// With a budget smaller than one frame's picture, every frame still draws what a painter with room
// for everything draws, while a tile moves over the dimmed picture.
TEST_F(FillTest, ACacheSmallerThanOneFrameStillDrawsEveryFrame) {
  Node* s = Screen(std::string(kUnder) + R"(,
    {"name": "dim", "stretch": true, "image": {"color": "#0B1020B8"}},
    {"name": "flyer", "pos": [-400, -600], "size": [160, 160], "image": {"sprite": "tile_star"}},
    {"name": "label", "pos": [0, 600], "size": [700, 100], "text": {"text": "Claim", "size": 60, "color": "#FFFFFF"}})");
  const int w = 1440, h = 2560;  // a frame of 14 MiB: more than the whole budget
  Target small(w, h), roomy(w, h);
  ASSERT_TRUE(small.renderer && roomy.renderer);
  Painter tight(small.renderer, small.surface.get()), loose(roomy.renderer, roomy.surface.get());
  tight.SetCacheBudget(8u << 20);
  loose.SetCacheBudget(1024u << 20);
  const View view = View::Fit(w, h);
  Node* flyer = s->find("flyer");
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    flyer->rt.anchoredPosition = flyer->rt.anchoredPosition + Vec2{60, 90};
    if (frame == 4) s->find("label")->get<Text>()->text = "Claimed";
    tight.Draw(&root_, view);
    loose.Draw(&root_, view);
    EXPECT_EQ(LargestDifference(small, roomy), 0);
  }
}

// The budget follows the frame (eight full frames, never under the default) until its owner sets one,
// which then holds at any size; the stored setting is handed in only when the player stored one.
TEST_F(FillTest, TheBudgetFollowsTheFrameUntilOneIsSet) {
  Screen(R"({"name": "box", "pos": [0, 0], "size": [100, 100], "image": {"color": "#FF0000"}})");
  SettingsStore& store = SettingsStore::Get();
  struct Case {
    const char* what;
    int stored;  // MiB; 0: unset
    int w, h;
    std::size_t budget;
  } cases[] = {
      {"unset, a small frame", 0, 540, 960, Painter::kDefaultCacheBytes},
      {"unset, a large frame", 0, 1440, 2560, std::size_t{8} * 1440 * 2560 * 4},
      {"stored, a large frame", 40, 1440, 2560, std::size_t{40} << 20},
      {"stored, a small frame", 100, 540, 960, std::size_t{100} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored)
      store.SetInt(kCacheSetting, c.stored);
    else
      store.DeleteKey(kCacheSetting);
    Target t(c.w, c.h);
    ASSERT_TRUE(t.renderer);
    Painter p(t.renderer, t.surface.get());
    ApplyStoredCacheBudget(p);
    p.Draw(&root_, View::Fit(c.w, c.h));
    EXPECT_EQ(p.cacheBudget(), c.budget);
  }
  store.DeleteKey(kCacheSetting);
}

}  // namespace
