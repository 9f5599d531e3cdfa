#pragma once
// Wrapped lines shaped and stacked as a label draws them, and their drawing into a surface. Internal to
// the text code: the shapes hold fonts of Fonts' cache, so a layout is drawn at once.
#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/LabelStyle.h"
#include "engine/sdl/LineShape.h"
#include "engine/sdl/TextWrap.h"

namespace eng::sdl {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct LabelLayout {
  struct Line {
    LineShape shape;
    int top = 0, ascent = 0, height = 0;
    int dir = 0;  // the paragraph's direction, 1 right to left
  };
  std::vector<Line> lines;
  int width = 1, height = 1;  // the block of line boxes
};

// The lines at style.px, each one shaped, stacked top to bottom with the style's line spacing.
LabelLayout StackLines(const std::vector<std::u32string>& lines, const std::vector<int>& dirs,
                       const LabelStyle& st);

struct FittedLabel;
// FitLabel (TextFit.h), also giving the layout of the lines it chose.
FittedLabel FitLabel(std::u32string_view text, const LabelStyle& st, LabelLayout* layout);

// Draws the layout into a new w × h surface, the block's top at y0. Lines align by style.align inside w,
// whatever their direction: a right-to-left screen swaps its labels' alignments when it mirrors.
SurfacePtr DrawLayout(const LabelLayout& layout, const LabelStyle& st, int w, int h, int y0);

// The rows that carry ink (alpha past a faint threshold); false when there are none.
bool InkRows(SDL_Surface* s, int* top, int* bottom);

}  // namespace eng::sdl
