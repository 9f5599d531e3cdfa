#pragma once
// A label's text as lines: broken at '\n' and where a reader of the text language expects a line to break
// (LineBreaks.h: between words, by the language's rules), a phrase wider than the box between its words
// and a word wider than the box between clusters, each line measured as it will be drawn.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdl/LabelStyle.h"

namespace eng::sdl {

struct WrappedText {
  std::vector<std::u32string> lines;  // logical order, spaces at the breaks dropped
  std::vector<int> dirs;              // each line's paragraph direction (1 right to left)
  std::vector<std::size_t> starts;    // where each line starts in the text
  std::vector<std::size_t> splits;    // where a phrase wider than the box was broken between its words
  std::vector<std::size_t> cuts;      // where a word wider than the box was cut between clusters
};

// The lines a text breaks into at '\n' and at style.wrapWidth, by the rules of the text language.
WrappedText WrapText(std::u32string_view text, const LabelStyle& style);
// The lines alone; dirs, when given, gets each line's paragraph direction.
std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& style,
                                      std::vector<int>* dirs = nullptr);
// Width in pixels of one line as SplitRuns and SDL_ttf lay it out.
int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl = -1);

}  // namespace eng::sdl
