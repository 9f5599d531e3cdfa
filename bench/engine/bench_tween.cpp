#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/tween/Tween.h"

using namespace eng;

namespace {

constexpr float kDt = 1.f / 60;

// A board's worth of nodes, each with an endless back-and-forth tween of the given kind (0 scale, 1 move,
// 2 fade, 3 float), so every Update steps all of them.
struct Scene {
  explicit Scene(int count) {
    for (int i = 0; i < count; ++i) {
      Node* n = root.createChild("tile");
      auto* img = n->add<Image>();
      TweenHandle h;
      switch (i % 4) {
        case 0:
          h = tween::Scale(n, 1.2f, 0.4f);
          break;
        case 1:
          h = tween::AnchorPosY(n, 25, 0.4f).SetRelative();
          break;
        case 2:
          h = tween::Fade(img, 0, 0.4f);
          break;
        case 3:
          h = tween::To([n] { return n->rt.rotation; }, [n](float v) { n->rt.rotation = v; }, 90, 0.4f)
                  .SetTarget(n);
          break;
      }
      h.SetEase(EaseType::InOutQuad).SetLoops(-1, LoopType::Yoyo);
    }
  }
  ~Scene() {
    TweenManager::Get().KillAll();
    TweenManager::Get().Update(0);
  }
  Node root{"root"};
};

void BM_Update200Tweens(benchmark::State& state) {
  Scene scene(200);
  for (auto _ : state) TweenManager::Get().Update(kDt);
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Update200Tweens);

// 20 sequences of 10 staggered tweens each, looping: the cost of the timeline walk.
void BM_Update20Sequences(benchmark::State& state) {
  Node root("root");
  for (int s = 0; s < 20; ++s) {
    auto seq = tween::Sequence();
    for (int i = 0; i < 10; ++i) {
      Node* n = root.createChild("piece");
      seq.Insert(i * 0.02f, tween::Scale(n, 1.f, 0.25f).SetFrom(Vec2{0, 0}).SetEase(EaseType::OutBack));
    }
    seq.AppendCallback([] {}).SetLoops(-1);
  }
  for (auto _ : state) TweenManager::Get().Update(kDt);
  state.SetItemsProcessed(state.iterations() * 200);
  TweenManager::Get().KillAll();
  TweenManager::Get().Update(0);
}
BENCHMARK(BM_Update20Sequences);

// Starting 200 short tweens and running them to the end: creation and teardown included.
void BM_Start200AndFinish(benchmark::State& state) {
  Node root("root");
  std::vector<Node*> nodes;
  nodes.reserve(200);
  for (int i = 0; i < 200; ++i) nodes.push_back(root.createChild("tile"));
  for (auto _ : state) {
    for (Node* n : nodes) tween::LocalMove(n, {10, 10}, 0.1f).OnComplete([] {});
    for (int f = 0; f < 7; ++f) TweenManager::Get().Update(kDt);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Start200AndFinish);

}  // namespace
