#pragma once
#include <cmath>

// Float pixel coordinates to int for SDL's rects. A node can be placed or scaled anywhere, and turning a
// float outside int's range into an int is undefined, so every such conversion clamps first, to a
// range whose sums and differences of two still fit in an int.
namespace eng::sdl {

inline constexpr float kMaxPixel = 16777216.f;  // 2^24, exact as a float

// Truncates as static_cast does; NaN reads as 0.
inline int PixelInt(float v) {
  if (!(v == v)) return 0;
  return static_cast<int>(v < -kMaxPixel ? -kMaxPixel : v > kMaxPixel ? kMaxPixel : v);
}
inline int PixelFloor(float v) { return PixelInt(std::floor(v)); }
inline int PixelCeil(float v) { return PixelInt(std::ceil(v)); }
inline int PixelRound(float v) { return PixelInt(std::round(v)); }

}  // namespace eng::sdl
