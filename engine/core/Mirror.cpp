#include "engine/core/Mirror.h"

#include <algorithm>
#include <utility>

#include "engine/core/Image.h"
#include "engine/core/Layout.h"
#include "engine/core/Text.h"

namespace eng {
namespace {

// TextAlign runs in rows of left, centre and right: a side swap stays in its row.
static_assert(static_cast<int>(TextAlign::Left) == 3 && static_cast<int>(TextAlign::BottomRight) == 8);
TextAlign swapSides(TextAlign a) {
  const int i = static_cast<int>(a), column = i % 3;
  return static_cast<TextAlign>(i - column + (2 - column));
}

void flipRect(RectTransform& rt) {
  const float x[3] = {rt.anchorMin.x, rt.anchorMax.x, rt.pivot.x};
  const float flipped[3] = {1 - x[1], 1 - x[0], 1 - x[2]};
  const float* u = rt.unmirroredX;
  // Back to the fractions it had, unless something moved the node meanwhile.
  const bool untouched = rt.mirrored && x[0] == 1 - u[1] && x[1] == 1 - u[0] && x[2] == 1 - u[2];
  if (!rt.mirrored) std::copy(x, x + 3, rt.unmirroredX);
  rt.anchorMin.x = untouched ? u[0] : flipped[0];
  rt.anchorMax.x = untouched ? u[1] : flipped[1];
  rt.pivot.x = untouched ? u[2] : flipped[2];
  rt.anchoredPosition.x = -rt.anchoredPosition.x;
  rt.rotation = -rt.rotation;
}

void flipContent(Node& n) {
  for (auto& c : n.components()) {
    if (auto* t = dynamic_cast<Text*>(c.get())) {
      t->alignment = swapSides(t->alignment);
    } else if (auto* v = dynamic_cast<VerticalLayoutGroup*>(c.get())) {
      v->childAlignment = swapSides(v->childAlignment);
      std::swap(v->padding.left, v->padding.right);
    } else if (auto* im = dynamic_cast<Image*>(c.get()); im && im->fillMethod == FillMethod::Horizontal) {
      im->fillOrigin = im->fillOrigin == 1 ? 0 : 1;
    }
  }
}

// inherited: whether n's parent lays out right to left and lets its children follow.
void apply(Node* n, bool inherited) {
  const MirrorMode mode = n->rt.mirror;
  const bool want = inherited && mode != MirrorMode::Fixed;
  if (n->rt.mirrored != want) {
    flipRect(n->rt);
    if (mode == MirrorMode::Mirror) flipContent(*n);
    n->rt.mirrored = want;
    Node::markChanged();
  }
  const bool below = inherited && mode == MirrorMode::Mirror;
  for (auto& ch : n->children()) apply(ch.get(), below);
}

}  // namespace

void ApplyLayoutDirection(Node* n, bool rightToLeft) {
  if (!n) return;
  bool inherited = rightToLeft;
  for (const Node* p = n->parent(); p && inherited; p = p->parent())
    inherited = p->rt.mirror == MirrorMode::Mirror;
  apply(n, inherited);
}

}  // namespace eng
