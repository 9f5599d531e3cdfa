// The frame step against a scene of the engine's own parts. Run: build/release/bench/engine_bench
//
//   FrameStep_1000Nodes_200Tweens  a frame with 200 tweens moving
//   FrameStep_Still                a frame with nothing moving but what a screen keeps running: a
//                                  component updating every frame, a layout group, listeners of the
//                                  frame and a timer due later; allocs/frame is the heap allocations
//                                  of one step (0 is the goal)
//   DrawList_1000Nodes             the drawing order walk
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/DrawList.h"
#include "engine/core/Layout.h"
#include "engine/loop/Engine.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"

namespace {
std::atomic<long long> gAllocs{0};
}
// The replaced operators pair malloc with free themselves; every allocation of the program counts.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace eng;

namespace {

// 1,000 nodes: 50 panels of 19 images and a label each, 200 of the images moving for ever.
Node* BuildScene() {
  Node* screen = Engine::Get().root()->createChild("BenchScreen");
  screen->stretchToParent();
  int moving = 0;
  for (int p = 0; p < 50; ++p) {
    Node* panel = screen->createChild("panel");
    // The inner division is on integers, giving rows of five: panel 7 lands at x = 2 * 200 - 400 =
    // 0 and y = 1 * 180 - 800 = -620.
    panel->rt.anchoredPosition = {float(p % 5) * 200 - 400, float(p / 5) * 180 - 800};
    panel->rt.sizeDelta = {180, 160};
    panel->add<Text>()->text = "Panel";
    for (int i = 0; i < 19; ++i) {
      Node* n = panel->createChild("img");
      n->rt.sizeDelta = {40, 40};
      n->rt.anchoredPosition = {float(i % 5) * 40 - 80, float(i / 5) * 40 - 60};
      n->add<Image>();
      // Five of the 19 images qualify per panel (0, 4, 8, 12, 16), so the limit of 200 is reached
      // after 40 panels and the last ten stay still.
      if (moving < 200 && i % 4 == 0) {
        ++moving;
        tween::AnchorPos(n, n->rt.anchoredPosition + Vec2{30, 30}, 0.7f)
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(EaseType::InOutSine);
      }
    }
  }
  return screen;
}

void BM_FrameStep_1000Nodes_200Tweens(benchmark::State& state) {
  Node* screen = BuildScene();
  for (auto _ : state) Engine::Get().Step(Engine::kFixedDt);
  state.counters["tweens"] = double(TweenManager::Get().ActiveCount());
  // The tweens never end by themselves and target these nodes, so they are killed before the nodes
  // are destroyed.
  TweenManager::Get().KillAll();
  Node::Destroy(screen);
  Node::FlushDestroyed();
}
BENCHMARK(BM_FrameStep_1000Nodes_200Tweens)->Unit(benchmark::kMicrosecond);

// Counts its frames: a screen's per-frame script that changes nothing.
class Ticking : public Component {
 public:
  long frames = 0;
  bool WantsUpdate() const override { return true; }
  void Update(float) override { ++frames; }
};

void BM_FrameStep_Still(benchmark::State& state) {
  Node* screen = Engine::Get().root()->createChild("BenchStill");
  screen->stretchToParent();
  screen->add<Ticking>();
  Node* list = screen->createChild("list");
  list->add<VerticalLayoutGroup>();
  for (int i = 0; i < 20; ++i) list->createChild("row")->add<Image>();
  LifeToken life;
  long heard = 0;
  for (int i = 0; i < 3; ++i) Engine::Get().onFrame.Add([&heard](float) { ++heard; }, life);
  TimerUtility::Get().Register(
      3600.f, [] {}, life);
  // The first frames start the components and size the lists.
  for (int i = 0; i < 3; ++i) Engine::Get().Step(Engine::kFixedDt);
  long long frames = 0;
  const long long a0 = gAllocs.load(std::memory_order_relaxed);
  for (auto _ : state) {
    Engine::Get().Step(Engine::kFixedDt);
    ++frames;
  }
  const long long made = gAllocs.load(std::memory_order_relaxed) - a0;
  state.counters["allocs/frame"] = frames ? double(made) / double(frames) : 0;
  benchmark::DoNotOptimize(heard);
  life.Reset();
  Node::Destroy(screen);
  Node::FlushDestroyed();
}
BENCHMARK(BM_FrameStep_Still)->Unit(benchmark::kMicrosecond);

// The drawing order walk that drawing and tap routing share.
void BM_DrawList_1000Nodes(benchmark::State& state) {
  Node* screen = BuildScene();
  for (auto _ : state) benchmark::DoNotOptimize(BuildDrawList(Engine::Get().root()));
  TweenManager::Get().KillAll();
  Node::Destroy(screen);
  Node::FlushDestroyed();
}
BENCHMARK(BM_DrawList_1000Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
