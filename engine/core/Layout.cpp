#include "engine/core/Layout.h"

#include <cmath>

namespace eng {

void VerticalLayoutGroup::Apply() {
  Node* n = node();
  Vec2 sz = n->size();
  Rect r = n->localRect();
  float y = r.yMax() - padding.top;  // top edge, local space
  float total = padding.top;
  bool first = true;
  for (auto& chp : n->children()) {
    Node* ch = chp.get();
    if (!ch->activeSelf()) continue;
    auto* le = ch->get<LayoutElement>();
    if (le && le->ignoreLayout) continue;
    if (!first) {
      y -= spacing;
      total += spacing;
    }
    first = false;
    // Children are laid out with top-centre anchors so the group's own size does not move them.
    float h = (le && le->preferredHeight >= 0) ? le->preferredHeight : ch->size().y;
    float w = ch->size().x;
    float innerW = sz.x - padding.left - padding.right;
    if (controlChildWidth) w = innerW;
    ch->rt.anchorMin = ch->rt.anchorMax = {0.5f, 1.f};
    ch->rt.sizeDelta = {w, h};
    float x;
    switch (childAlignment) {
      case TextAlign::TopLeft:
      case TextAlign::Left:
      case TextAlign::BottomLeft:
        x = r.x + padding.left + w * ch->rt.pivot.x;
        break;
      case TextAlign::TopRight:
      case TextAlign::Right:
      case TextAlign::BottomRight:
        x = r.xMax() - padding.right - w * (1 - ch->rt.pivot.x);
        break;
      default:
        x = r.x + padding.left + innerW / 2 + w * (ch->rt.pivot.x - 0.5f);
        break;
    }
    float cy = y - h * (1 - ch->rt.pivot.y);
    ch->setLocalPosition({x, cy});
    y -= h;
    total += h;
  }
  total += padding.bottom;
  if (fitHeight && std::abs(sz.y - total) > 0.001f) {
    // Keep the top edge where it is while the height changes.
    Vec2 top = n->localPosition() + Vec2{0, (1 - n->rt.pivot.y) * sz.y};
    n->setSize({sz.x, total});
    n->setLocalPosition(top - Vec2{0, (1 - n->rt.pivot.y) * total});
    // Children were placed against the old top edge; shift them with it.
    float dy = (r.yMax()) - (n->localRect().yMax());
    if (dy != 0)
      for (auto& chp : n->children()) {
        auto* le = chp->get<LayoutElement>();
        if (!chp->activeSelf() || (le && le->ignoreLayout)) continue;
        chp->setLocalPosition(chp->localPosition() - Vec2{0, dy});
      }
  }
}

}  // namespace eng
