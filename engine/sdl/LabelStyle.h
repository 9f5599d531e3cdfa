#pragma once
// How a label looks: font size, colour, weight, wrap width, alignment, line spacing, and the box it is
// fitted into. Plain values; measuring, wrapping, fitting and rendering all read the same style.
#include <SDL2/SDL.h>

namespace eng::sdl {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct LabelStyle {
  int px = 40;  // font size in pixels
  SDL_Color color{0, 0, 0, 255};
  bool bold = false;
  int wrapWidth = 0;  // pixels; 0: lines break only at '\n'
  HAlign align = HAlign::Center;
  float lineSpacing = 1.f;
  // The label's rect in pixels; 0: unbounded.
  int boxWidth = 0, boxHeight = 0;
  VAlign valign = VAlign::Middle;  // where the text sits in a box it is taller than
  // Fitting: with a box and minPx > 0 the size shrinks from px down to minPx until the text fits;
  // below that the text wraps (when it wraps) with words cut, and what still does not fit ends in "…".
  int minPx = 0;
  // The direction of every paragraph: 1 right to left, 0 left to right, -1 each paragraph's own, from
  // its first strong character. A game label takes its language's, so an Arabic text that starts with
  // a Latin name or a number still reads from the right.
  int baseRtl = -1;
};

}  // namespace eng::sdl
