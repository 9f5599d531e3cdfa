#pragma once
// The screen's shape: the canvas the scene is laid out in and the bands at its top and bottom that bars
// keep clear of (a phone's notch and home indicator). Whoever shows the scene sets it: the window when
// its size changes, a screenshot of another size while it draws.
//
//   SetScreen(ShapeFor(1080, 2400));   // a 9:20 phone: the canvas is 1080 × 2400 reference px
//
// The reference canvas is 1080 × 1920 (kCanvasWidth × kCanvasHeight), and the shape until one is set.
// A taller screen keeps the 1080 width and makes the canvas taller; a wider one keeps the 1920 height
// and makes it wider, up to a 3:4 column (a tablet's), which a landscape screen shows centred. The root
// spans the canvas, so whatever is stretched over it (backgrounds, dims) fills the screen, and what is
// anchored to a point follows its edge or centre. A node anchored to the top edge of a parent that
// reaches the screen's top stays clear of the top band (the bottom likewise): Node's layout and the draw
// list apply it alike.
#include "engine/core/Math.h"

namespace eng {

struct ScreenShape {
  Vec2 canvas{kCanvasWidth, kCanvasHeight};  // reference px
  float insetTop = 0, insetBottom = 0;       // reference px kept clear at the top and at the bottom
  constexpr bool operator==(const ScreenShape&) const = default;
};

// The widest canvas, as a fraction of its height; wider screens show it centred between bars.
inline constexpr float kWidestCanvas = 3.f / 4.f;

// The shape for an area of w × h pixels, with bands of insetTop and insetBottom pixels of that area.
ScreenShape ShapeFor(int w, int h, float insetTop = 0, float insetBottom = 0);

const ScreenShape& Screen();
// Marks the scene changed when the shape is new.
void SetScreen(const ScreenShape& s);
inline Vec2 CanvasSize() { return Screen().canvas; }

}  // namespace eng
