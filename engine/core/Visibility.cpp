/*
 * Works out whether a change to a node could alter the picture, and answers false whenever it
 * cannot show that it couldn't. Unseen climbs from the node to the root, looking for anything that
 * hides it and intersecting the masks on the way. It then joins the bounds of what the subtree
 * draws, widens them over the course, and looks for a later opaque fill that covers the rest. The
 * list has to be in draw order, because a later index is taken to mean "on top".
 */
#include "engine/core/Visibility.h"

#include <algorithm>
#include <optional>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/RectMask.h"

namespace eng {
namespace {

bool Within(const Node* n, const Node* top) { return n == top || n->isDescendantOf(top); }

Rect Bounds(const DrawItem& it) {
  const Rect& r = it.rect;
  // All four corners are needed because a turn can make any of them the extreme: a 10 by 10 square
  // turned 45 degrees has a box about 14.1 wide.
  const Vec2 c[4] = {it.matrix.apply({r.x, r.y}), it.matrix.apply({r.x, r.yMax()}),
                     it.matrix.apply({r.xMax(), r.y}), it.matrix.apply({r.xMax(), r.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec2& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Union(const Rect& a, const Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

Rect Moved(Rect r, Vec2 by) { return {r.x + by.x, r.y + by.y, r.w, r.h}; }

bool Holds(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.xMax() >= inner.xMax() &&
         outer.yMax() >= inner.yMax();
}

// An untextured, unturned, unfaded rectangle: nothing behind it shows through.
bool OpaqueSolid(const DrawItem& it) {
  const auto* im = dynamic_cast<const Image*>(it.what);
  // Nonzero b or c means a turn or skew, where the bounding box is larger than the fill and would
  // claim to cover too much.
  if (!im || !im->sprite.empty() || it.matrix.b != 0 || it.matrix.c != 0) return false;
  if (im->fillMethod != FillMethod::None && im->fillAmount < 1) return false;
  return im->color.a * it.alpha >= 1.f;
}

bool Transparent(const DrawItem& it) {
  const auto* g = dynamic_cast<const Graphic*>(it.what);
  return it.alpha <= 0 || (g && g->color.a <= 0);
}

}  // namespace

bool Unseen(const Node* root, const Node* n, const std::vector<DrawItem>& list, const Course& course) {
  // 1. Switched off, or faded out by a group above it; the masks above it.
  std::optional<Rect> clip;
  const Node* p = n;
  for (; p; p = p->parent()) {
    if (!p->activeSelf() || p->isDestroyed()) return true;
    if (p->hasKind(Component::kCanvas))
      if (auto* cv = p->get<Canvas>(); cv && !cv->isOn()) return true;
    // The node's own group and mask are passed over: its alpha may be what is changing.
    if (p != n && p->hasKind(Component::kGroup))
      if (auto* g = p->get<CanvasGroup>(); g && g->enabled && g->alpha <= 0) return true;
    if (p != n && p->hasKind(Component::kMask))
      if (auto* m = p->get<RectMask>(); m && m->enabled)
        clip = clip ? clip->intersect(p->canvasBounds()) : p->canvasBounds();
    if (p == root) break;
  }
  if (!p) return true;  // not in the scene
  // 2. What the subtree draws now, and where its course takes it.
  std::optional<Rect> drawn;
  // Index of the subtree's last counted item; only what is drawn after it lies over all of them.
  std::size_t last = 0;
  bool particles = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!Within(list[i].node, n)) continue;
    const bool flies = list[i].what && (list[i].what->kindBits() & Component::kParticles);
    // What stays transparent while only its place or shape changes draws nothing.
    if (!course.fades && !flies && Transparent(list[i])) continue;
    const Rect b = Bounds(list[i]);
    drawn = drawn ? Union(*drawn, b) : b;
    last = i;
    particles = particles || flies;
  }
  if (!drawn) return true;
  if (!course.known || particles) return false;
  // The travel is straight, so the box around both ends holds every place between: a box from x 0
  // to 10 sliding by 0 to 100 sweeps 0 to 110.
  Rect swept = Union(*drawn, Union(Moved(*drawn, course.from), Moved(*drawn, course.to)));
  Rect shown = swept.intersect(root->canvasBounds());
  if (clip) shown = shown.intersect(*clip);
  if (shown.w <= 0 || shown.h <= 0) return true;
  // 3. A solid fill drawn after all of it that covers where it can show.
  for (std::size_t i = last + 1; i < list.size(); ++i) {
    const DrawItem& it = list[i];
    // The subtree's own fills are skipped, since they belong to what is changing.
    if (!OpaqueSolid(it) || Within(it.node, n)) continue;
    Rect cover = Bounds(it);
    // A fill hides only what its own clip lets it paint.
    if (it.clip) cover = cover.intersect(*it.clip);
    if (Holds(cover, shown)) return true;
  }
  return false;
}

}  // namespace eng
