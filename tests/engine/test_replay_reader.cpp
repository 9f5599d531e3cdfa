// Replay files whose top-level fields have the wrong kind: each is refused with a reason, never
// thrown out of the reader (found by fuzzing).
#include <gtest/gtest.h>

#include <string>

#include "engine/loop/ReplayFormat.h"

namespace {

TEST(ReplayReader, RefusesAFormatOfTheWrongKind) {
  for (const char* format : {R"([])", R"({})", "1", "null", "true", R"("tilemerge-replay-2")"}) {
    SCOPED_TRACE(format);
    std::string why;
    EXPECT_FALSE(eng::ReplayFile::Parse(std::string(R"({"format":)") + format + "}", &why));
    EXPECT_EQ(why, "it is not a replay of this game");
  }
}

}  // namespace
