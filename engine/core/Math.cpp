/*
 * Holds the longer Rect and Affine operations, with separate branches where a zero would otherwise
 * be a divisor.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace eng {

Rect Rect::intersect(const Rect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
  // Disjoint rects give a zero size, not a negative one: x ranges 0..10 and 20..30 yield x 20, w
  // 0.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

Affine Affine::TRS(Vec2 t, float rotDeg, Vec2 s) {
  if (rotDeg == 0) return {s.x, 0, 0, s.y, t.x, t.y};
  float r = rotDeg * kPi / 180.f;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

// The right-hand transform is applied first, so a parent goes on the left of its child.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
  float det = a * d - b * c;
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  float id = 1.f / det;
  Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

float Affine::rotationDeg() const { return std::atan2(b, a) * 180.f / kPi; }

Vec2 Affine::scale() const {
  float sx = std::sqrt(a * a + b * b);
  float det = a * d - b * c;
  // A mirror always shows up in y: scale (-1, 1) reads back as (1, -1) with a rotation of 180
  // degrees.
  float sy = sx != 0 ? det / sx : std::sqrt(c * c + d * d);
  return {sx, sy};
}

}  // namespace eng
