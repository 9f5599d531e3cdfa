/*
 * Defines the float value types for points, colours, rects and 2D transforms, with the constants
 * of the reference canvas. Transforms chain with the product, carry points from local to outer
 * space with apply, and go back through the inverse. Comparisons are exact, with no tolerance.
 */
#pragma once
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  // Multiplies component by component, as for scales and anchors; it is not a dot product.
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vec2&) const = default;
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Implicit, so a Vec2 can be passed where a Vec3 is expected and lands at z 0.
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
};

struct Color {
  // The default is opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x,y: minimum corner
  // All four edges count as inside, so a point on the border of two touching rects is in both, and
  // a rect of zero size still contains its corner.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  constexpr float xMax() const { return x + w; }
  constexpr float yMax() const { return y + h; }
  Rect intersect(const Rect& o) const;
  constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: [a c tx; b d ty].
struct Affine {
  // The defaults form the identity, so a fresh Affine leaves points where they are.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Affine TRS(Vec2 t, float rotDeg, Vec2 s);
  Affine operator*(const Affine& o) const;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out the translation: for offsets and directions, which have no position.
  Vec2 applyVector(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  Affine inverse() const;
  float rotationDeg() const;
  Vec2 scale() const;
};

constexpr float kPi = 3.14159265358979323846f;
// t is not clamped, so values outside 0..1 run past the ends: from 0 to 10 at 1.5 gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Reference canvas: 1080 x 1920 portrait, 192 px per world unit, origin at the centre, y up.
constexpr float kCanvasWidth = 1080.f;
// With the origin at the centre, x runs from -540 to 540 and y from -960 to 960.
constexpr float kCanvasHeight = 1920.f;
// The canvas is therefore 5.625 units wide and 10 units high.
constexpr float kPixelsPerUnit = 192.f;

}  // namespace eng
