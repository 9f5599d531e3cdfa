#include "engine/core/DrawList.h"

#include <algorithm>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/RectMask.h"
#include "engine/core/Screen.h"

namespace eng {
namespace {

struct Batch {
  int layer = 0, order = 0, seq = 0;
  std::vector<DrawItem> items;
};

struct Walker {
  std::vector<Batch> batches;
  std::size_t used = 0;  // batches in use; the rest keep their storage for the next walk
  int seq = 0;

  std::size_t open(int layer, int order) {
    if (used == batches.size()) batches.emplace_back();
    Batch& b = batches[used];
    b.layer = layer, b.order = order, b.seq = seq++;
    b.items.clear();
    return used++;
  }

  // The parent's size and pivot come down the walk: Node::size and Node::localMatrix would each climb
  // to the root again for every node. The arithmetic is theirs, step for step.
  void walk(Node* n, std::size_t batch, const Affine& parentM, Vec2 parentSize, Vec2 parentPivot,
            ScreenReach parentReach, std::optional<Rect> clip, float alpha, bool blocks, bool inter) {
    if (!n->activeSelf() || n->isDestroyed()) return;
    if (auto* cv = n->hasKind(Component::kCanvas) ? n->get<Canvas>() : nullptr) {
      if (!cv->isOn()) return;
      if (cv->overrideSorting || !n->parent())
        batch = open(SortingLayerIndex(cv->sortingLayerName), cv->sortingOrder);
    }
    const RectTransform& rt = n->rt;
    Vec2 size = (rt.anchorMax - rt.anchorMin) * parentSize + rt.sizeDelta;
    Vec2 pmin = parentPivot * parentSize * -1.f;
    Vec2 amin = pmin + rt.anchorMin * parentSize;
    Vec2 amax = pmin + rt.anchorMax * parentSize;
    Vec2 position = amin + (amax - amin) * rt.pivot + rt.anchoredPosition;
    position.y += ScreenReach::BandShift(rt, parentReach);
    const ScreenReach reach = ScreenReach::Of(rt, parentReach);
    Affine m = parentM * Affine::TRS(position, rt.rotation, rt.scale);
    Rect rect{-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    if (auto* g = n->hasKind(Component::kGroup) ? n->get<CanvasGroup>() : nullptr; g && g->enabled) {
      alpha *= g->alpha;
      blocks = blocks && g->blocksRaycasts;
      inter = inter && g->interactable;
    }
    if (n->hasKind(Component::kGraphic | Component::kParticles))
      for (auto& c : n->components()) {
        if (c->enabled && (c->kindBits() & (Component::kGraphic | Component::kParticles)))
          batches[batch].items.push_back({n, c.get(), m, rect, clip, alpha, blocks, inter});
      }
    if (auto* mask = n->hasKind(Component::kMask) ? n->get<RectMask>() : nullptr; mask && mask->enabled) {
      Rect r = n->canvasBounds();
      clip = clip ? clip->intersect(r) : r;
    }
    for (std::size_t i = 0; i < n->childCount(); ++i)
      walk(n->child(i), batch, m, size, rt.pivot, reach, clip, alpha, blocks, inter);
  }
};

}  // namespace

void BuildDrawList(Node* root, std::vector<DrawItem>& out) {
  static Walker w;
  static std::vector<std::size_t> order;
  w.used = 0;
  w.seq = 0;
  w.open(SortingLayerIndex("Default"), 0);
  // A root's parent is the screen's canvas, as Node::size has it. A screen without bands skips their
  // bookkeeping: nothing reaches an edge that has none.
  const ScreenShape& screen = Screen();
  const bool bands = screen.insetTop > 0 || screen.insetBottom > 0;
  if (root)
    w.walk(root, 0, Affine{}, screen.canvas, {0.5f, 0.5f}, bands ? ScreenReach{} : ScreenReach{false, false},
           std::nullopt, 1.f, true, true);
  order.clear();
  for (std::size_t i = 0; i < w.used; ++i) order.push_back(i);
  // Sorted by index so the batches keep their storage; seq is unique, so the order is total.
  std::sort(order.begin(), order.end(), [](std::size_t i, std::size_t j) {
    const Batch &a = w.batches[i], &b = w.batches[j];
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
  out.clear();
  for (std::size_t i : order) out.insert(out.end(), w.batches[i].items.begin(), w.batches[i].items.end());
}

std::vector<DrawItem> BuildDrawList(Node* root) {
  std::vector<DrawItem> out;
  BuildDrawList(root, out);
  return out;
}

}  // namespace eng
