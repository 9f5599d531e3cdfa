#include "engine/core/Screen.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace eng {

namespace {
ScreenShape& current() {
  static ScreenShape s;
  return s;
}
}  // namespace

ScreenShape ShapeFor(int w, int h, float insetTop, float insetBottom) {
  const float pw = static_cast<float>(std::max(1, w)), ph = static_cast<float>(std::max(1, h));
  ScreenShape s;
  if (pw / ph <= kCanvasWidth / kCanvasHeight)
    s.canvas = {kCanvasWidth, kCanvasWidth * ph / pw};
  else
    s.canvas = {std::min(kCanvasHeight * pw / ph, kCanvasHeight * kWidestCanvas), kCanvasHeight};
  // The canvas fills the area's height in both cases, so a pixel of height is this many reference px.
  const float perPixel = s.canvas.y / ph;
  // A band never takes more than a quarter of the screen, whatever the page claims.
  s.insetTop = std::clamp(insetTop * perPixel, 0.f, s.canvas.y / 4);
  s.insetBottom = std::clamp(insetBottom * perPixel, 0.f, s.canvas.y / 4);
  return s;
}

const ScreenShape& Screen() { return current(); }

void SetScreen(const ScreenShape& s) {
  if (s == current()) return;
  current() = s;
  Node::markChanged();
}

}  // namespace eng
