/*
 * Measures a full engine step and a draw list build over the same scene of panels, images and
 * endless tweens. Both benchmarks build it under the shared engine root and remove it afterwards,
 * so one does not add to the other's load.
 */
#include <benchmark/benchmark.h>

#include "engine/core/DrawList.h"
#include "engine/loop/Engine.h"
#include "engine/tween/Tween.h"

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
