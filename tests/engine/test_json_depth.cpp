// The depth limit every parse of outside text goes through: where it counts and where it does not.
#include <gtest/gtest.h>

#include <string>

#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

// Builds strings of brackets just at and just past 64 levels and checks that the plain and the
// ordered parse accept or refuse each one alike. The plain parse's error text must agree with what
// NestsTooDeep says of the same string, and a refusal for depth must leave one line in the log.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(JsonDepth, CountsOnlyBracketsThatNest) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  // Depth is what counts, not the number of brackets: 33 objects each holding an array make 66
  // levels, while a thousand siblings of two levels inside one array never pass three.
  const Case cases[] = {
      {"64 arrays is the deepest read", Repeat("[", 64) + Repeat("]", 64), true},
      {"65 arrays is refused", Repeat("[", 65) + Repeat("]", 65), false},
      {"objects and arrays count alike", Repeat(R"({"a":[)", 33) + Repeat("]}", 33), false},
      {"brackets inside a string do not nest", "[\"" + Repeat("[{", 1000) + "\"]", true},
      {"an escaped quote does not end the string", R"(["\")" + Repeat("[", 1000) + "\"]", true},
      {"an escaped backslash does end it", R"(["\\",)" + Repeat("[", 65) + Repeat("]", 65) + "]", false},
      {"stray closers buy no room for openers", Repeat("]", 100) + Repeat("[", 65), false},
      {"siblings do not add up", "[" + Repeat("[[]],", 1000) + "[]]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list first, so the single line expected below can only come from this case's
    // parse.
    eng::Log::TakeLines();
    bool ok = true;
    std::string error;
    auto j = eng::ParseOrNull(c.text, &ok, &error);
    EXPECT_EQ(ok, c.parses) << error;
    const bool deep = error.find("nested deeper than 64 levels") != std::string::npos;
    EXPECT_EQ(deep, eng::NestsTooDeep(c.text));
    if (!c.parses && deep) {
      auto lines = eng::Log::TakeLines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
    }
    bool orderedOk = true;
    (void)eng::ParseOrderedOrNull(c.text, &orderedOk);
    EXPECT_EQ(orderedOk, c.parses);
  }
}

}  // namespace
