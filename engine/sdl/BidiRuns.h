#pragma once
// One line cut into runs of one bidi level (fribidi), one font and one script, in visual order; and the
// direction of a paragraph, from its first strong character or else the language.
#include <string>
#include <string_view>
#include <vector>

namespace eng::sdl {

// A piece of one line with one direction, font and script. text is in logical order; SDL_ttf lays out
// RTL runs from right to left itself.
struct TextRun {
  std::u32string text;
  int face = -1;
  bool rtl = false;
  std::string script;
};

// One line of text (no line breaks) as runs in visual order, left to right. baseRtl: the paragraph
// direction, or -1 to take it from the first strong character (falling back to the language).
std::vector<TextRun> SplitRuns(std::u32string_view line, bool bold, int baseRtl = -1);
// The paragraph direction SplitRuns uses (1 right to left): baseRtl unless it is negative, else as above.
int ParDirection(std::u32string_view line, int baseRtl);

}  // namespace eng::sdl
