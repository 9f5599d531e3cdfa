#pragma once
// One line shaped as SDL_ttf will draw it: its runs with their open fonts, sizes and ascents, and the
// line's box. Internal to the text code; the fonts belong to Fonts' cache, so a shape is used at once.
#include <SDL2/SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/sdl/LabelStyle.h"

namespace eng::sdl {

struct LineShape {
  struct Run {
    TTF_Font* font = nullptr;
    std::string utf8;
    float scale = 1;  // fixed-size faces are drawn scaled to the label's size
    int w = 0, h = 0, ascent = 0;
    bool color = false, rtl = false;
    std::string script;
  };
  std::vector<Run> runs;
  int width = 0, ascent = 0, descent = 0, skip = 0;
};

// Fonts are shared between runs, so direction and script are set again before every use.
void PrepareFont(const LineShape::Run& r);
// Runs whose font cannot be opened or measured are left out.
LineShape ShapeLine(std::u32string_view line, const LabelStyle& st, int baseRtl);

}  // namespace eng::sdl
