#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/FontChain.h"
#include "engine/sdl/UnicodeClass.h"
#include "engine/sdl/Utf8.h"

using namespace eng::sdl;

namespace {

std::string Hex(std::u32string_view s) {
  std::string out;
  char buf[16];
  for (char32_t c : s) {
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

}  // namespace

// Label texts are read from files: a bad byte must cost one replacement character, not the
// rest of the label or the characters next to them.
TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::u32string want;
  } cases[] = {
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xB7", U"\u00E9\u20AC\U0001F437"},
      {"a\x80z", U"a\uFFFDz"},                              // stray continuation byte
      {"a\xC3(z", U"a\uFFFD(z"},                            // lead byte without its continuation
      {"\xFF\xFEok", U"\uFFFD\uFFFDok"},                    // bytes that never start a sequence
      {"\xED\xA0\x80!", U"\uFFFD\uFFFD\uFFFD!"},            // surrogate
      {"\xF4\x90\x80\x80!", U"\uFFFD\uFFFD\uFFFD\uFFFD!"},  // past U+10FFFF
      {"ok\xF0\x9F\x90", U"ok\uFFFD"},                      // sequence cut off at the end
  };
  for (auto& c : cases) EXPECT_EQ(Hex(DecodeUtf8(c.bytes)), Hex(c.want)) << c.bytes;
}

TEST(Utf8, EveryScalarValueRoundTripsInTheShortestForm) {
  std::u32string all;
  std::size_t bytes = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all.push_back(c);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  std::string utf8 = EncodeUtf8(all);
  EXPECT_EQ(utf8.size(), bytes);
  EXPECT_TRUE(DecodeUtf8(utf8) == all);
  EXPECT_EQ(EncodeUtf8(U"\u07FF\u0800\uFFFF\U00010000\U0010FFFF"),
            "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

// Scripts pick HarfBuzz's shaping; the edges of neighbouring ranges are where a table goes wrong.
TEST(UnicodeClass, ScriptsAtTheEdgesOfTheirRanges) {
  struct Case {
    char32_t cp;
    const char* script;  // null: common, takes its neighbours' script
  } cases[] = {
      {U'A', "Latn"},    {U'z', "Latn"},    {U'0', nullptr},  {U' ', nullptr},   {0x024F, "Latn"},
      {0x0250, nullptr}, {0x0301, nullptr}, {0x0370, "Grek"}, {0x03FF, "Grek"},  {0x0400, "Cyrl"},
      {0x05D0, "Hebr"},  {0x0600, "Arab"},  {0x0E01, "Thai"}, {0x0E81, "Laoo"},  {0x1000, "Mymr"},
      {0x3001, nullptr}, {0x3042, "Hira"},  {0x30AB, "Kana"}, {0x4E00, "Hani"},  {0xAC00, "Hang"},
      {0xFB1D, "Hebr"},  {0xFE70, "Arab"},  {0xFF21, "Latn"}, {0x20000, "Hani"}, {0x1F437, nullptr},
  };
  for (auto& c : cases) {
    const char* got = ScriptOf(c.cp);
    EXPECT_STREQ(got ? got : "(common)", c.script ? c.script : "(common)")
        << "U+" << std::hex << static_cast<unsigned>(c.cp);
  }
}

TEST(UnicodeClass, RightToLeftLanguagesByTheirBaseCode) {
  struct Case {
    const char* code;
    bool rtl;
  } cases[] = {
      {"ar", true},  {"AR-EG", true}, {"fa_IR", true}, {"he", true},  {"iw", true}, {"ur", true},
      {"ckb", true}, {"en", false},   {"arn", false},  {"hi", false}, {"", false},  {"zh-Hant", false},
  };
  for (auto& c : cases) EXPECT_EQ(IsRtlLanguage(c.code), c.rtl) << c.code;
}

// A line never starts inside a cluster: after a joiner, before a mark or keycap, between the two halves
// of a flag, or after a Thai or Lao vowel written before its consonant.
TEST(UnicodeClass, ClusterBoundaries) {
  struct Case {
    std::u32string text;
    std::size_t at;
    bool boundary;
  } cases[] = {
      {U"ab", 1, true},
      {U"ab", 0, true},
      {U"ab", 2, true},
      {U"e\u0301x", 1, false},  // combining acute
      {U"e\u0301x", 2, true},
      {U"\u0E40\u0E01", 1, false},                // Thai sara e before ko kai
      {U"\u0EC0\u0E81", 1, false},                // Lao vowel before its consonant
      {U"\U0001F468\u200D\U0001F469", 1, false},  // the joiner itself
      {U"\U0001F468\u200D\U0001F469", 2, false},  // what the joiner joins
      {U"\U0001F44D\U0001F3FD", 1, false},        // skin tone modifier
      {U"1\uFE0F\u20E3", 1, false},               // variation selector
      {U"1\uFE0F\u20E3", 2, false},               // keycap
      {U"\U0001F1EF\U0001F1F5", 1, false},        // the two letters of a flag
      {U"a\U0001F1EF", 1, true},
  };
  for (auto& c : cases)
    EXPECT_EQ(IsClusterBoundary(c.text, c.at), c.boundary) << Hex(c.text) << " at " << c.at;
}

// The paragraph direction: the caller's, else the first strong character's, else the language's.
TEST(BidiRuns, ParagraphDirection) {
  struct Case {
    const char* lang;
    std::u32string text;
    int base;
    int want;
  } cases[] = {
      {"en", U"abc", -1, 0},
      {"ar", U"abc", -1, 0},
      {"en", U"\u0645\u0631", -1, 1},
      {"en", U"12 \u05E9 ab", -1, 1},
      {"ar", U"123 !", -1, 1},
      {"en", U"123 !", -1, 0},
      {"ar", U"", -1, 1},
      {"en", U"abc", 1, 1},
      {"ar", U"\u0645\u0631", 0, 0},
  };
  Fonts& fonts = Fonts::Get();
  for (auto& c : cases) {
    fonts.SetLanguage(c.lang);
    EXPECT_EQ(ParDirection(c.text, c.base), c.want) << c.lang << " " << Hex(c.text) << " base " << c.base;
  }
  fonts.SetLanguage("en");
}
