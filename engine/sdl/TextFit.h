#pragma once
// Labels fitted to their rects, as casual-game UI toolkits do it:
//
//   LabelStyle st = LabelStyleOf(text, rect.w, rect.h, view.scale);   // what the painter draws with
//   FittedLabel f = FitLabel(DecodeUtf8(text.text), st);              // what it will look like
//
// A fitting label keeps its size when the text fits its box, else takes the largest size down to its
// minimum at which the text fits (wrapping where the label wraps, never cutting a word, nor a Japanese
// phrase); at the minimum a phrase wider than the box breaks between its words, a word wider than the
// box is cut between clusters, and lines that still overflow end in "…". Heights
// are judged by the lines' boxes, or by their ink where a tall script's boxes overflow a text that fits.
// A label's paragraphs take its language's direction, and it is drawn on its alignment's side whatever
// its script. Everything here shapes through the game's own font chain, so a tool that checks labels
// sees what the screen shows.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Text.h"
#include "engine/sdl/LabelStyle.h"

namespace eng::sdl {

HAlign HAlignOf(TextAlign a);
VAlign VAlignOf(TextAlign a);

// The style a Text component is drawn with in a rect of rectW × rectH reference px at scale pixels per
// reference px: its size, weight, colour (opaque), wrapping at the rect's width, alignment, and the fit.
LabelStyle LabelStyleOf(const Text& t, float rectW, float rectH, float scale);
// The smallest size a Text may shrink to, in reference px: its minSize, else 60% of its size but not
// below 28 (about 9 sp on a phone as wide as the reference canvas), and never above its size.
float MinFontSize(const Text& t);
// A cache key for the label's pixels: every style field, the font language and the text.
std::string LabelKey(const LabelStyle& st, std::string_view utf8);

enum class LabelFit {
  Whole,       // at some size from px down to minPx, no word cut (at minPx a phrase may break)
  CutWords,    // at minPx, with a word wider than the box cut between clusters
  Ellipsized,  // at minPx, and still too long: the last line shown ends in "…"
};

struct FittedLabel {
  int px = 0;
  LabelFit fit = LabelFit::Whole;
  std::vector<std::u32string> lines;  // as drawn, logical order
  std::vector<int> dirs;              // per line, 1 right to left
  std::vector<std::size_t> starts;    // where each line starts in the text
  std::vector<std::size_t> cuts;      // where words were cut, as indexes into the text
  int width = 0, height = 0;          // the block of line boxes, px
  // The rows with ink, from the block's top; both 0 when the line boxes fit and ink was not needed.
  int inkTop = 0, inkHeight = 0;
};

// The code points a label draws from its UTF-8 text: tabs as spaces, other control characters but
// '\n' dropped.
std::u32string LabelText(std::string_view utf8);

// The most characters a label lays out: fitting time grows faster than the text (about 8 ms at 400,
// 34 ms at 1000 in a box that cannot show them all), and the longest text the game ships has under 200.
// A longer text keeps its first ones and ends in "…" (logged once per text).
inline constexpr std::size_t kMaxLabelChars = 1000;
std::u32string CapLabelText(std::u32string_view text);

// The text (no control characters but '\n') laid out in the style's box. Without a box or minPx the
// label keeps px and its lines are those of WrapText.
FittedLabel FitLabel(std::u32string_view text, const LabelStyle& st);

// The code points of the text that no font of the chain draws (a .notdef box on screen), each once, in
// order. Joiners, variation selectors and bidi controls need no glyph and are never reported.
std::u32string MissingGlyphs(std::u32string_view text, bool bold);

}  // namespace eng::sdl
