#include "engine/core/DrawList.h"

#include <algorithm>

namespace eng {
namespace {

struct Batch {
  int layer = 0, order = 0, seq = 0;
  std::vector<DrawItem> items;
};

struct Walker {
  std::vector<Batch> batches;
  int seq = 0;

  void walk(Node* n, std::size_t batch, const Affine& parentM, std::optional<Rect> clip, float alpha,
            bool blocks, bool inter) {
    if (!n->activeSelf() || n->isDestroyed()) return;
    if (auto* cv = n->hasKind(Component::kCanvas) ? n->get<Canvas>() : nullptr) {
      if (!cv->isOn()) return;
      if (cv->overrideSorting || !n->parent()) {
        batches.push_back({SortingLayerIndex(cv->sortingLayerName), cv->sortingOrder, seq++, {}});
        batch = batches.size() - 1;
      }
    }
    Affine m = parentM * n->localMatrix();
    if (auto* g = n->hasKind(Component::kGroup) ? n->get<CanvasGroup>() : nullptr; g && g->enabled) {
      alpha *= g->alpha;
      blocks = blocks && g->blocksRaycasts;
      inter = inter && g->interactable;
    }
    if (n->hasKind(Component::kGraphic | Component::kParticles))
      for (auto& c : n->components()) {
        if (c->enabled && (c->kindBits() & (Component::kGraphic | Component::kParticles)))
          batches[batch].items.push_back({n, c.get(), m, clip, alpha, blocks, inter});
      }
    if (auto* mask = n->hasKind(Component::kMask) ? n->get<RectMask>() : nullptr; mask && mask->enabled) {
      Rect r = n->canvasBounds();
      clip = clip ? clip->intersect(r) : r;
    }
    for (std::size_t i = 0; i < n->childCount(); ++i) walk(n->child(i), batch, m, clip, alpha, blocks, inter);
  }
};

}  // namespace

std::vector<DrawItem> BuildDrawList(Node* root) {
  Walker w;
  w.batches.push_back({SortingLayerIndex("Default"), 0, w.seq++, {}});
  if (root) w.walk(root, 0, Affine{}, std::nullopt, 1.f, true, true);
  std::stable_sort(w.batches.begin(), w.batches.end(), [](const Batch& a, const Batch& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.seq < b.seq;
  });
  std::vector<DrawItem> out;
  for (auto& b : w.batches)
    for (auto& it : b.items) out.push_back(it);
  return out;
}

}  // namespace eng
