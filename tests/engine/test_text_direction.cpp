// A language's reading direction, as the screens and the labels take it.
#include <gtest/gtest.h>

#include "engine/core/Text.h"

using namespace eng;

TEST(TextDirection, ALanguageReadsRightToLeftWhenItsLocalesScriptDoes) {
  struct Case {
    const char* code;
    bool rtl;
  } cases[] = {
      {"ar", true},          {"he", true},          {"fa", true},  {"ur_PK", true},  {"ckb", true},
      {"en", false},         {"fu", false},         {"nn", false}, {"Hindi", false}, {"fil", false},
      {"zh-Hans-CN", false}, {"zh-Hant-HK", false}, {"id", false}, {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(TextSettings::RightToLeft(c.code), c.rtl) << c.code;
  // The call without an argument answers for the language set last, so one language of each
  // direction is set in turn. The setting is shared by the whole process and stays at "en" when
  // the test ends.
  TextSettings::SetLanguage("ur_PK");
  EXPECT_TRUE(TextSettings::RightToLeft());
  TextSettings::SetLanguage("en");
  EXPECT_FALSE(TextSettings::RightToLeft());
}
