#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextRender.h"
#include "engine/sdl/Utf8.h"
#include "tools/langcheck/LangCheck.h"

namespace {

const std::filesystem::path kFixture = std::filesystem::path(TM_TEST_FIXTURES) / "langcheck";

}  // namespace

// A fixture with one fault of every kind: the check reports each one, and nothing else.
TEST(LangCheck, ReportsEveryKindOfFaultAndNothingElse) {
  langcheck::Options o;
  o.data = kFixture / "data";
  o.source = kFixture / "src";
  o.langs = {"en", "ar", "th", "xx"};
  langcheck::Report r = langcheck::Run(o);
  using Found = std::tuple<std::string, std::string, std::string>;  // lang, key, kind
  std::set<Found> got;
  for (auto& i : r.issues) got.insert({i.lang, i.key, i.kind});
  const std::string tooLong = "This sentence is far too long for the small box it is given here";
  std::set<Found> want = {
      {"", "Unlisted in a template", "unlisted-key"},
      {"", "Not listed", "unlisted-key"},
      {"", "Ghost", "bad-label"},
      {"", "Ghost", "no-label"},
      {"", "Nowhere", "no-label"},
      {"en", "Stale", "unknown-key"},
      {"en", tooLong, "does-not-fit"},
      {"ar", tooLong, "missing-key"},
      {"ar", tooLong, "does-not-fit"},  // shown in English, the fallback
      {"ar", "Hello {0}", "placeholder"},
      {"ar", "Play", "missing-glyph"},
      {"xx", "", "missing-table"},
      {"ar", "", "bad-table"},  // its unbroken words are not a list
      // The title runs under the close button drawn over it; the plate and the glow under it are art.
      {"en", "Collect your balance", "overlaps"},
      // Right to left, the row's label moves to the right, against a switch that keeps its place.
      {"ar", "Hint", "overlaps"},
      {"en", "Keeps its size", "overflows"},
      // Even at the minimum size "ความเป็นส่วนตัว" is wider than the button.
      {"th", "Privacy Policy", "cuts-word"},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.tables, 3u);
  EXPECT_EQ(r.keys, 11u);
  for (auto& i : r.issues)
    if (i.kind == "cuts-word") {
      // The detail names the word's two halves: "ความเป็น|ส่วนตัว" or wherever the cut fell.
      const std::size_t a = i.detail.find(": \"") + 3, b = i.detail.find('"', a);
      std::string halves = i.detail.substr(a, b - a);
      const std::size_t bar = halves.find('|');
      ASSERT_NE(bar, std::string::npos) << i.detail;
      EXPECT_EQ(halves.erase(bar, 1), "ความเป็นส่วนตัว") << i.detail;
      EXPECT_NE(i.detail.find("Screen:tx_Privacy"), std::string::npos) << i.detail;
    }
  EXPECT_EQ(eng::sdl::TextLanguage(), "en") << "the check leaves the font language as it found it";
}

TEST(LangCheck, PlaceholdersAndCodeLookupsAreReadAsTheGameUsesThem) {
  struct Ph {
    const char* text;
    std::vector<std::string> want;
  } phs[] = {
      {"Loading...{0}%", {"{0}"}},
      {"{1} of {0}", {"{1}", "{0}"}},
      {"{x} {} {12}", {"{12}"}},
      {"no braces", {}},
  };
  // Only digits between braces count, so {x} and {} are passed over. The result keeps the order of
  // the text, unsorted.
  for (auto& c : phs) EXPECT_EQ(langcheck::PlaceholdersOf(c.text), c.want) << c.text;

  struct Code {
    const char* source;
    std::vector<std::string> want;
  } codes[] = {
      {R"(GetText("Level"))", {"Level"}},
      {R"(LanguageManager::GetText( "Say \"hi\"\n", fallback))", {"Say \"hi\"\n"}},
      {"Localized(\"Split \"\n    \"literal\")", {"Split literal"}},
      {R"(MyGetText("no"); GetTextOf("no"); GetText(key))", {}},
  };
  // Escapes are decoded and neighbouring literals joined, as C++ itself does. A longer name that
  // merely contains GetText does not match, and a variable argument gives no key.
  for (auto& c : codes) EXPECT_EQ(langcheck::CodeKeys(c.source), c.want) << c.source;
}

TEST(LangCheck, ShownTextWrapsTheTranslationAndMarksTheSamples) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::u32string s = langcheck::ShownText("Niveau {0}", "{text} !", {{"{0}", "999"}}, &ranges);
  EXPECT_EQ(eng::sdl::EncodeUtf8(s), "Niveau 999 !");
  ASSERT_EQ(ranges.size(), 1u);
  // The range is half-open: "Niveau " takes characters 0 to 6, so 999 fills 7 up to 10.
  EXPECT_EQ(ranges[0], (std::pair<std::size_t, std::size_t>{7, 10}));
  s = langcheck::ShownText("{0} a {0}", "{text}", {{"{0}", "xy"}}, &ranges);
  EXPECT_EQ(eng::sdl::EncodeUtf8(s), "xy a xy");
  // The vector still held {7, 10} from the first call, so this also shows that a call replaces old
  // ranges.
  EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {5, 7}}));
}

// Line breaks a reader trips over, whoever broke the lines: inside a word (by ICU's words and the
// language's own), or where the language's rules allow no break.
TEST(LangCheck, BadBreaksNameTheHalvesOfTheWordTheyCut) {
  eng::sdl::SetUnbrokenWords("th", {U"ความเป็นส่วนตัว", U"ส่วนตัว"});
  struct Case {
    const char* lang;
    const char* lines;             // the text with '|' where a line starts
    std::vector<std::string> bad;  // "left|right" of each bad break; '*' after one inside a word
  } cases[] = {
      {"ja", "プライバシーポリ|シー", {"ポリ|シー*"}},
      // Between two words of one phrase is no phrase break, but no reader trips over it.
      {"ja", "プライバシー|ポリシー", {}},
      {"th", "นโยบายความเป็นส่วน|ตัว", {"ความเป็นส่วน|ตัว*"}},
      {"th", "นโยบาย|ความเป็นส่วนตัว", {}},
      {"de", "Guthaben eins|ammeln", {"eins|ammeln*"}},
      {"de", "Guthaben |einsammeln", {}},
      // No line starts with the French "!", even after a space.
      {"fr", "Niveau 5 |!", {"5|!"}},
      {"ar", "سياسة |الخصوصية", {}},
  };
  for (auto& c : cases) {
    std::u32string text;
    std::vector<std::size_t> starts{0};
    for (char32_t ch : eng::sdl::DecodeUtf8(c.lines))
      if (ch == U'|')
        starts.push_back(text.size());
      else
        text.push_back(ch);
    std::vector<std::string> got;
    for (auto& b : langcheck::BadBreaks(text, starts, c.lang))
      got.push_back(b.left + "|" + b.right + (b.splitsWord ? "*" : ""));
    std::string all;
    for (auto& g : got) all += g + " ";
    EXPECT_TRUE(got == c.bad) << c.lang << " " << c.lines << ": " << all;
  }
  eng::sdl::SetUnbrokenWords("th", {});
}
