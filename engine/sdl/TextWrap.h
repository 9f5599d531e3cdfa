#pragma once
// A label's text as lines: broken at '\n', at spaces, between ideographs and, for a word wider than the
// box, between clusters, each line measured as it will be drawn.
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdl/LabelStyle.h"

namespace eng::sdl {

// The lines a text breaks into at '\n' and at wrapWidth (logical order, spaces at the breaks dropped);
// dirs, when given, gets each line's paragraph direction (1 right to left).
std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& style,
                                      std::vector<int>* dirs = nullptr);
// Width in pixels of one line as SplitRuns and SDL_ttf lay it out.
int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl = -1);

}  // namespace eng::sdl
