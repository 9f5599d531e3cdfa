#include "engine/core/Focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"
#include "engine/core/Input.h"

namespace eng {

// Keeps the ring on its node every frame, so it follows tiles that fly and panels that slide.
class FocusRing : public Component {
 public:
  void Update(float) override { Focus::Get().Place(node()->parent()); }
  bool WantsUpdate() const override { return true; }
};

namespace {

Vec2 centreOf(const Node* n) {
  Rect b = n->canvasBounds();
  return {b.x + b.w / 2, b.y + b.h / 2};
}

bool takesTaps(Node* h) {
  if (auto* b = h->get<Button>()) return b->enabled && b->interactable;
  return true;  // a PointerHandler decides on its own
}

// Centre first, then the four inner quarters: a tile half under another still counts.
constexpr Vec2 kSamples[] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

// Rows top to bottom (canvas y is up), each left to right; centres within half the smaller height
// share a row.
void readingOrder(std::vector<Focus::Target>& ts) {
  std::vector<std::pair<Focus::Target, Rect>> items;
  items.reserve(ts.size());
  for (auto& t : ts) items.push_back({t, t.node->canvasBounds()});
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.second.y + a.second.h / 2 > b.second.y + b.second.h / 2;
  });
  ts.clear();
  for (std::size_t i = 0; i < items.size();) {
    const Rect& first = items[i].second;
    const float cy = first.y + first.h / 2;
    std::size_t j = i + 1;
    while (j < items.size()) {
      const Rect& r = items[j].second;
      if (cy - (r.y + r.h / 2) > std::min(first.h, r.h) / 2) break;
      ++j;
    }
    std::stable_sort(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(j),
                     [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
    for (; i < j; ++i) ts.push_back(items[i].first);
  }
}

Vec2 directionOf(Key k) {
  switch (k) {
    case Key::Left:
      return {-1, 0};
    case Key::Right:
      return {1, 0};
    case Key::Up:
      return {0, 1};
    case Key::Down:
      return {0, -1};
    default:
      return {0, 0};
  }
}

}  // namespace

Focus& Focus::Get() {
  static Focus f;
  return f;
}

std::vector<Focus::Target> Focus::Targets(Node* root) {
  std::vector<Target> out;
  if (!root) return out;
  auto list = BuildDrawList(root);
  std::vector<Node*> seen;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto* g = dynamic_cast<Graphic*>(it->what);
    if (!g || !g->raycastTarget || !it->blocksTaps || !it->interactable) continue;
    Node* h = Input::HandlerOf(it->node);
    if (!h || std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
    if (!takesTaps(h)) continue;
    Rect r = it->node->localRect();
    for (Vec2 s : kSamples) {
      Vec2 p = it->matrix.apply({r.x + r.w * s.x, r.y + r.h * s.y});
      if (Input::TapTargetIn(list, p) != h) continue;
      seen.push_back(h);
      out.push_back({h, p});
      break;
    }
  }
  readingOrder(out);
  return out;
}

Node* Focus::focused() const { return visible_ ? current_.get() : nullptr; }

void Focus::Reset() {
  current_ = NodeHandle();
  hasLast_ = false;
  visible_ = false;
  if (Node* r = ring_.get()) r->setActive(false);
  Node::markChanged();
}

void Focus::OnPointerPress() {
  if (tapping_ || !visible_) return;
  visible_ = false;
  if (Node* r = ring_.get()) r->setActive(false);
  Node::markChanged();
}

bool Focus::OnKey(Key k, Node* root) {
  const bool arrow = directionOf(k).x != 0 || directionOf(k).y != 0;
  const bool press = k == Key::Return || k == Key::Space;
  if (!arrow && !press && k != Key::Tab && k != Key::BackTab) return false;
  auto targets = Targets(root);
  auto at =
      std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.node == current_.get(); });
  if (!visible_ || at == targets.end()) {
    // The first key shows the ring: where it was, or on what lies nearest to where it was.
    visible_ = true;
    if (at == targets.end()) {
      current_ = NodeHandle();
      if (!targets.empty()) {
        auto near = targets.begin();
        if (!hasLast_) {
          current_ = near->node->handle();
        } else {
          float best = std::numeric_limits<float>::max();
          for (auto t = targets.begin(); t != targets.end(); ++t)
            if (float d = (centreOf(t->node) - lastPoint_).length(); d < best) best = d, near = t;
          current_ = near->node->handle();
        }
      }
    }
  } else if (press) {
    Target t = *at;
    lastPoint_ = centreOf(t.node);
    tapping_ = true;
    Input::Get().Tap(root, t.point);
    tapping_ = false;
  } else {
    Move(k, targets);
  }
  if (Node* n = current_.get()) lastPoint_ = centreOf(n), hasLast_ = true;
  Place(root);
  return true;
}

void Focus::Move(Key k, const std::vector<Target>& targets) {
  auto at =
      std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.node == current_.get(); });
  const long i = at - targets.begin(), n = static_cast<long>(targets.size());
  auto step = [&](long by) {
    current_ = targets[static_cast<std::size_t>(((i + by) % n + n) % n)].node->handle();
  };
  if (k == Key::Tab) return step(1);
  if (k == Key::BackTab) return step(-1);
  // The nearest target ahead within 45 degrees, a sideways offset counting double so a row is followed
  // before a jump; with none there, the next or previous in reading order.
  const Vec2 d = directionOf(k), from = centreOf(at->node);
  float best = std::numeric_limits<float>::max();
  Node* pick = nullptr;
  for (auto& t : targets) {
    if (t.node == at->node) continue;
    Vec2 v = centreOf(t.node) - from;
    const float along = v.x * d.x + v.y * d.y, side = std::fabs(v.x * d.y - v.y * d.x);
    if (along <= 1.f || side > along) continue;
    if (float score = along + 2 * side; score < best) best = score, pick = t.node;
  }
  if (pick) {
    current_ = pick->handle();
    return;
  }
  step(k == Key::Right || k == Key::Down ? 1 : -1);
}

void Focus::Place(Node* root) {
  Node* ring = ring_.get();
  Node* target = current_.get();
  const bool show = visible_ && target && target->activeInHierarchy() && !target->isDestroyed();
  if (!show) {
    if (ring && ring->activeSelf()) {
      ring->setActive(false);
      Node::markChanged();
    }
    return;
  }
  if (!ring) {
    if (!root) return;
    ring = root->createChild("FocusRing");
    ring_ = ring->handle();
    auto* cv = ring->add<Canvas>();
    cv->overrideSorting = true;
    cv->sortingLayerName = SortingLayers().empty() ? "Default" : SortingLayers().back();
    cv->sortingOrder = std::numeric_limits<short>::max();
    auto* group = ring->add<CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;
    ring->add<FocusRing>();
    // A dark edge outside a bright one reads on light and dark screens alike.
    const struct {
      float width;
      Color color;
    } bands[] = {{kRingWidth + 2, {0.1f, 0.1f, 0.15f, 0.9f}}, {kRingWidth, {1.f, 0.82f, 0.15f, 1.f}}};
    for (auto& band : bands) {
      const Vec2 sides[4][3] = {// anchorMin, anchorMax, pivot
                                {{0, 1}, {1, 1}, {0.5f, 1}},
                                {{0, 0}, {1, 0}, {0.5f, 0}},
                                {{0, 0}, {0, 1}, {0, 0.5f}},
                                {{1, 0}, {1, 1}, {1, 0.5f}}};
      for (int s = 0; s < 4; ++s) {
        Node* bar = ring->createChild("Edge");
        bar->rt.anchorMin = sides[s][0];
        bar->rt.anchorMax = sides[s][1];
        bar->rt.pivot = sides[s][2];
        bar->rt.sizeDelta = s < 2 ? Vec2{0, band.width} : Vec2{band.width, 0};
        auto* im = bar->add<Image>();
        im->raycastTarget = false;
        im->color = band.color;
      }
    }
  }
  Rect b = target->canvasBounds();
  Vec2 pos{b.x + b.w / 2, b.y + b.h / 2}, size{b.w + 2 * kRingMargin, b.h + 2 * kRingMargin};
  // The ring's parent is the root, whose local space is the canvas.
  Vec2 parentOrigin = ring->parent() ? ring->parent()->canvasMatrix().apply({0, 0}) : Vec2{};
  pos = pos - parentOrigin;
  if (!ring->activeSelf() || ring->rt.anchoredPosition != pos || ring->rt.sizeDelta != size) {
    ring->setActive(true);
    ring->rt.anchoredPosition = pos;
    ring->rt.sizeDelta = size;
    Node::markChanged();
  }
}

}  // namespace eng
