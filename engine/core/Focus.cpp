#include "engine/core/Focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"
#include "engine/core/Input.h"
#include "engine/core/Modal.h"

namespace eng {

// Keeps the ring on its node every frame, so it follows tiles that fly and panels that slide.
class FocusRing : public Component {
 public:
  void Update(float) override { Focus::Get().Follow(node()->parent()); }
  bool WantsUpdate() const override { return true; }
};

namespace {

Vec2 centreOf(const Node* n) {
  Rect b = n->canvasBounds();
  return {b.x + b.w / 2, b.y + b.h / 2};
}

// A Button on the node decides alone, even beside a PointerHandler, in the same order as PointerUp
// asks them.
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

// Keys that are not arrows give the zero vector, which OnKey uses as its test for an arrow.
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
  Modal* holder = Modal::KeyHolder(root, &list);
  const Node* scope = holder ? holder->node() : nullptr;
  std::vector<Node*> seen;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto* g = dynamic_cast<Graphic*>(it->what);
    if (!g || !g->raycastTarget || !it->blocksTaps || !it->interactable) continue;
    Node* h = Input::HandlerOf(it->node);
    if (!h || std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
    if (scope && h != scope && !h->isDescendantOf(scope)) continue;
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
  scope_ = NodeHandle();
  kept_.clear();
  hasLast_ = false;
  visible_ = false;
  if (Node* r = ring_.get()) r->setActive(false);
  Node::markChanged();
}

void Focus::OnPointerPress() {
  // The tap made in OnKey comes back here through PointerDown, and tapping_ keeps it from hiding
  // the ring. After a real press current_ stays, so the next key can show the ring in the same
  // place.
  if (tapping_ || !visible_) return;
  visible_ = false;
  if (Node* r = ring_.get()) r->setActive(false);
  Node::markChanged();
}

bool Focus::FollowScope(Node* root) {
  Modal* holder = Modal::KeyHolder(root);
  const NodeHandle now = holder ? holder->node()->handle() : NodeHandle();
  if (now == scope_) return false;
  // Scopes closed meanwhile are forgotten; the page (an empty handle) stays.
  std::erase_if(kept_, [](const Kept& k) { return k.scope.id() != 0 && !k.scope.get(); });
  auto back = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.scope == now; });
  if (back != kept_.end()) {
    // Back to a scope left for a modal: its focus comes back, and what was opened above it is done.
    current_ = back->focus;
    lastPoint_ = back->point;
    hasLast_ = back->hasPoint;
    kept_.erase(back, kept_.end());
  } else {
    kept_.push_back({scope_, current_, lastPoint_, hasLast_});
    current_ = NodeHandle();
    hasLast_ = false;
  }
  scope_ = now;
  return true;
}

void Focus::Settle(const std::vector<Target>& targets) {
  Node* cur = current_.get();
  if (std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.node == cur; })) return;
  current_ = NodeHandle();
  if (targets.empty()) return;
  auto near = targets.begin();
  if (hasLast_) {
    float best = std::numeric_limits<float>::max();
    for (auto t = targets.begin(); t != targets.end(); ++t)
      if (float d = (centreOf(t->node) - lastPoint_).length(); d < best) best = d, near = t;
  }
  current_ = near->node->handle();
}

void Focus::Follow(Node* root) {
  if (!root || !visible_) return;
  // Modals open and close by changing the tree; an unchanged tree has nothing new to follow.
  if (const std::uint64_t seen = Node::changeCounter(); seen != seenChange_) {
    seenChange_ = seen;
    if (FollowScope(root)) {
      Settle(Targets(root));
      if (Node* n = current_.get()) lastPoint_ = centreOf(n), hasLast_ = true;
    }
  }
  Place(root);
}

bool Focus::OnKey(Key k, Node* root) {
  const bool arrow = directionOf(k).x != 0 || directionOf(k).y != 0;
  const bool press = k == Key::Return || k == Key::Space;
  if (!arrow && !press && k != Key::Tab && k != Key::BackTab) return false;
  FollowScope(root);
  auto targets = Targets(root);
  auto at =
      std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.node == current_.get(); });
  if (!visible_ || at == targets.end()) {
    // The first key shows the ring: where it was, or on what lies nearest to where it was.
    visible_ = true;
    Settle(targets);
  } else if (press) {
    Target t = *at;
    lastPoint_ = centreOf(t.node);
    tapping_ = true;
    Input::Get().Tap(root, t.point);
    tapping_ = false;
    // A pop-up the tap opened or closed takes the focus in, or gives it back, at once.
    if (FollowScope(root)) Settle(Targets(root));
  } else {
    Move(k, targets);
  }
  if (Node* n = current_.get()) lastPoint_ = centreOf(n), hasLast_ = true;
  seenChange_ = Node::changeCounter();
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
  // before a jump; with none there the ring stays.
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
  if (pick) current_ = pick->handle();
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
    // A dark band outside a bright one reads on light and dark screens alike; the bright band lies
    // inset by the dark one's width.
    const struct {
      float inset, width;
      Color color;
    } bands[] = {{0.f, kRingOuter, {0.06f, 0.06f, 0.1f, 1.f}},
                 {kRingOuter, kRingInner, {1.f, 0.84f, 0.1f, 1.f}}};
    for (auto& band : bands) {
      const struct {
        Vec2 anchorMin, anchorMax, pivot, inward;
      } sides[4] = {{{0, 1}, {1, 1}, {0.5f, 1}, {0, -1}},
                    {{0, 0}, {1, 0}, {0.5f, 0}, {0, 1}},
                    {{0, 0}, {0, 1}, {0, 0.5f}, {1, 0}},
                    {{1, 0}, {1, 1}, {1, 0.5f}, {-1, 0}}};
      for (int s = 0; s < 4; ++s) {
        Node* bar = ring->createChild("Edge");
        bar->rt.anchorMin = sides[s].anchorMin;
        bar->rt.anchorMax = sides[s].anchorMax;
        bar->rt.pivot = sides[s].pivot;
        bar->rt.anchoredPosition = sides[s].inward * band.inset;
        // Along its edge a bar runs between the insets of the two bars across it.
        bar->rt.sizeDelta = s < 2 ? Vec2{-2 * band.inset, band.width} : Vec2{band.width, -2 * band.inset};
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
