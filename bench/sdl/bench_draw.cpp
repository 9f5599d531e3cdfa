#include <benchmark/benchmark.h>

#include "engine/core/Canvas.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextFit.h"

using namespace eng;
using namespace eng::sdl;

namespace {

const char* const kSprites[] = {"",          "Textures/ui/panel", "Textures/ui/circle",  "tile_pig",
                                "tile_star", "mahjong_bamboo_1",  "Textures/tile_normal"};

// A busy screen: a full-screen backdrop, 300 images (plain, SVG, sliced panels, glyph tiles, a few
// turned) and 50 labels, Latin and otherwise.
struct Scene {
  Node root{"Canvas"};
  Scene() {
    Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
    root.rt.sizeDelta = {kCanvasWidth, kCanvasHeight};
    root.add<Canvas>();
    Node* bg = root.createChild("bg");
    bg->stretchToParent();
    bg->add<Image>()->sprite = "Textures/ui/bg_launch";
    for (int i = 0; i < 299; ++i) {
      Node* n = root.createChild("img");
      n->rt.sizeDelta = {90, 100};
      n->rt.anchoredPosition = {float(i % 10) * 100 - 450, float(i / 10) * 60 - 880};
      if (i % 25 == 0) n->rt.rotation = 15;
      auto* im = n->add<Image>();
      im->sprite = kSprites[i % std::size(kSprites)];
      if (i % 3 == 0) im->color = {0.9f, 0.95f, 1.f, 1.f};  // a third tinted
    }
    const char* texts[] = {"Level 12", "Score 1200", "مرحبا", "สวัสดี", "恭喜过关", "Goal: 30 tiles"};
    for (int i = 0; i < 50; ++i) {
      Node* n = root.createChild("label");
      n->rt.sizeDelta = {300, 50};
      n->rt.anchoredPosition = {float(i % 3) * 340 - 340, float(i / 3) * 110 - 880};
      auto* t = n->add<Text>();
      t->text = std::string(texts[i % std::size(texts)]) + " " + std::to_string(i);
      t->fontSize = 36;
      t->color = Color::White();
    }
  }
};

struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

// One 1080 x 1920 frame with the software renderer, caches warm (the steady state of a game screen),
// the painter drawing the pixels itself as the game's software targets do. Software: an unchanged
// frame (what is recorded and compared); Whole: everything drawn again; WholeThroughSdl: the same
// through SDL's renderer. The scene and the first, cache-filling frame are set up outside the
// measured function, so
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*DrawFrame*BenchmarkCase*'
//            sdl_bench --benchmark_filter=DrawFrame --benchmark_min_time=0.001
// counts exactly one warm frame.
class DrawFrame : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    scene = std::make_unique<Scene>();
    target = std::make_unique<Target>();
    painter = throughSdl() ? std::make_unique<Painter>(target->renderer)
                           : std::make_unique<Painter>(target->renderer, target->surface);
    painter->Draw(&scene->root, view);
    SDL_RenderFlush(target->renderer);
  }
  void TearDown(const benchmark::State&) override {
    painter.reset();
    target.reset();
    scene.reset();
  }
  virtual bool throughSdl() const { return false; }
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Target> target;
  std::unique_ptr<Painter> painter;
  View view = View::Fit(1080, 1920);
};
class DrawFrameSdl : public DrawFrame {
 public:
  bool throughSdl() const override { return true; }
};

BENCHMARK_DEFINE_F(DrawFrame, Software)(benchmark::State& state) {
  for (auto _ : state) {
    painter->Draw(&scene->root, view);
    SDL_RenderFlush(target->renderer);
  }
  state.counters["items"] = static_cast<double>(painter->stats().items);
  state.counters["labelMisses"] = static_cast<double>(painter->stats().labelMisses);
}
BENCHMARK_REGISTER_F(DrawFrame, Software)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(DrawFrame, Whole)(benchmark::State& state) {
  for (auto _ : state) {
    painter->Draw(&scene->root, view, true);
    SDL_RenderFlush(target->renderer);
  }
}
BENCHMARK_REGISTER_F(DrawFrame, Whole)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(DrawFrameSdl, WholeThroughSdl)(benchmark::State& state) {
  for (auto _ : state) {
    painter->Draw(&scene->root, view, true);
    SDL_RenderFlush(target->renderer);
  }
}
BENCHMARK_REGISTER_F(DrawFrameSdl, WholeThroughSdl)->Unit(benchmark::kMillisecond);

// A label's first drawing: run splitting, shaping and compositing (what the label cache saves).
void BM_RenderLabelCold(benchmark::State& state) {
  const char* texts[] = {"Collect three matching tiles", "اجمع ثلاث قطع متطابقة", "เก็บไพ่ที่เหมือนกันสามใบ",
                         "收集三个相同的方块", "Nice! 🐷🎉"};
  const char* text = texts[state.range(0)];
  LabelStyle st;
  st.px = 40;
  st.wrapWidth = 500;
  for (auto _ : state) benchmark::DoNotOptimize(RenderLabel(text, st));
  state.SetLabel(text);
}
BENCHMARK(BM_RenderLabelCold)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Fitting a label's text into its box, by length: past kMaxLabelChars the text is cut first, so the
// cost stops growing however long a damaged text is.
void BM_FitLongText(benchmark::State& state) {
  std::u32string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += U"lorem ipsum ";
  LabelStyle st;
  st.px = 40;
  st.minPx = 28;
  st.boxWidth = st.wrapWidth = 900;
  st.boxHeight = 400;
  for (auto _ : state) benchmark::DoNotOptimize(FitLabel(text, st));
  state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_FitLongText)->Arg(400)->Arg(1000)->Arg(4000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
