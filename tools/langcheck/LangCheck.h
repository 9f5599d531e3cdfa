#pragma once
// The language check: every key of every table laid out, headless, in every label that shows it, through
// the game's own font chain and fitting (engine/sdl/TextFit.h), plus the tables' bookkeeping:
//
//   langcheck::Options o;  o.data = "data";  o.source = ".";
//   langcheck::Report r = langcheck::Run(o);   // r.issues empty: every table passes
//
// Where a key is shown comes from three places: the screen templates' LocalizedText labels (their key,
// or their text), the "labels" of its keys.json entry (template labels that code sets the text of), and
// the "box" of its entry ([w, h, size] for a screen not built yet). "shown" ("{text} 999") wraps the
// translation the way code composes it; "samples" fill the placeholders. Issues:
//   missing-table, bad-table   a supported code without a readable JSON object table
//   missing-key, unknown-key   a keys.json key absent from a table; a table key keys.json does not list
//   placeholder                a translation without the {N} placeholders of its key, or with others
//   unlisted-key               a key code (GetText("...") literals) or a template uses, not in keys.json
//   no-label, bad-label        a key shown nowhere known; a "labels" path no template has
//   missing-glyph              a character no font of the chain draws (a .notdef box)
//   does-not-fit               even at the label's minimum size the text ends in "…"
//   cuts-word                  at the minimum size a word of the translation is cut between clusters
//   breaks-word                a line ends inside a word, or where the language's rules allow no break
//   overflows                  a template label's drawn text leaves its rect
//   overlaps                   it runs into a sibling's rect (siblings shown with it, not its backdrop)
// The word checks read the lines at the size the label takes; the detail names the word's two halves.
// A language's unbroken words ("Langs/<code>/words", a JSON list) are words its line breaker's
// dictionary splits but its readers read as one; a table of them that is not such a list is bad-table.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Text.h"

namespace langcheck {

struct Options {
  std::filesystem::path data;      // the data folder (keys.json, tables, templates)
  std::filesystem::path source;    // the source tree scanned for GetText("...") literals; empty: none
  std::vector<std::string> langs;  // codes to check; empty: every supported code
  // Keys whose every layout is described in Report::layoutsShown (size chosen, fit, lines).
  std::vector<std::string> show;
};

struct Issue {
  std::string lang;  // empty for issues of no one table
  std::string key;
  std::string kind;
  std::string detail;
};

// One label a key is shown in.
struct Slot {
  std::string where;   // "UITripleTileWindow:go_Props/btn_MoveUp/tx_Label", or "box"
  eng::Text text;      // size, weight, wrapping, fit of the label
  float w = 0, h = 0;  // its rect, reference px
  std::string shown = "{text}";
  const eng::Node* node = nullptr;  // the template's label, for its neighbours; none for a box
};

struct Report {
  std::vector<Issue> issues;
  std::size_t tables = 0, keys = 0, slots = 0, layouts = 0;
  std::vector<std::string> layoutsShown;
  bool ok() const { return issues.empty(); }
};

Report Run(const Options& options);

// The {N} placeholders of a text, in order of appearance.
std::vector<std::string> PlaceholdersOf(std::string_view text);
// The string literals passed to GetText(...) or to a Localized(...) wrapper in C++ source, unescaped.
std::vector<std::string> CodeKeys(std::string_view source);
// The translation as the label shows it: shown with "{text}" replaced, then the samples filled in.
// sampleRanges gets the code point ranges [begin, end) the samples took.
// A line break of a laid-out text that a reader would trip over: inside a word, or where the language's
// rules allow none. left and right are the two halves of the word (or the words on either side).
struct BadBreak {
  std::size_t at = 0;  // index of the first code point of the next line
  std::string left, right;
  bool splitsWord = false;
};
// The bad breaks among the lines starting at starts (as FittedLabel gives them) in the language.
std::vector<BadBreak> BadBreaks(std::u32string_view text, const std::vector<std::size_t>& starts,
                                const std::string& language);

std::u32string ShownText(const std::string& translation, const std::string& shown,
                         const std::map<std::string, std::string>& samples,
                         std::vector<std::pair<std::size_t, std::size_t>>* sampleRanges = nullptr);

}  // namespace langcheck
