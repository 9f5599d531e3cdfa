#pragma once
// How a label looks: font size, colour, weight, wrap width, alignment and line spacing. Plain values;
// measuring, wrapping and rendering all read the same style.
#include <SDL2/SDL.h>

namespace eng::sdl {

enum class HAlign { Left, Center, Right };

struct LabelStyle {
  int px = 40;  // font size in pixels
  SDL_Color color{0, 0, 0, 255};
  bool bold = false;
  int wrapWidth = 0;  // pixels; 0: lines break only at '\n'
  HAlign align = HAlign::Center;
  float lineSpacing = 1.f;
};

}  // namespace eng::sdl
