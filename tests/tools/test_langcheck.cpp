/*
 * Runs the language check over a small fixture tree and compares the complete set of faults with
 * the expected one, so a missed fault and an extra one both fail. The other tests call its text
 * helpers directly: reading placeholders, finding keys in source code, and building the text that
 * is shown. They work from tables of input and expected output and print the input when a case
 * fails.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/sdl/Sdl.h"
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
  o.langs = {"en", "ar", "xx"};
  langcheck::Report r = langcheck::Run(o);
  using Found = std::tuple<std::string, std::string, std::string>;  // lang, key, kind
  std::set<Found> got;
  // The set drops order and repeats, so two issues with the same language, key and kind count as
  // one.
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
  };
  EXPECT_EQ(got, want);
  // Of the three languages asked for, en and ar have tables; xx is the one reported as missing.
  EXPECT_EQ(r.tables, 2u);
  EXPECT_EQ(r.keys, 7u);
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
