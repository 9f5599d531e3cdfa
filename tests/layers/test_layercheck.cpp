// The floor check against one small tree per way of hiding an upward include, and a clean tree
// that uses every allowed spelling and carries upward text where it counts for nothing (comments,
// literals, build and hidden folders, fixtures). Each tree runs through the built layercheck, as CI
// runs it on the real tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs the layercheck binary through the shell once per row of a case table and compares its exit
// code and printed text with what the row expects. The row's tree name picks a folder under the
// fixtures' layers directory, and the captured result comes back as one value holding both
// streams' text. A row with a problem must yield exit code 1, that text and a total of one; a row
// without one must yield 0 and the success message. Rows share no state in this code, so they can
// run in any order.
struct Outcome {
  // Stays -1 when the pipe can't be opened. That matches neither 0 nor 1, so a run that never
  // started can't pass as either verdict.
  int exitCode = -1;
  std::string output;
};

Outcome Check(const std::string& tree) {
  // The single quotes keep a path with spaces as one shell word. popen captures standard output
  // only, so 2>&1 is needed to get error text into the same string.
  std::string command =
      std::string("'") + TM_LAYERCHECK + "' '" + TM_TEST_FIXTURES + "/layers/" + tree + "' 2>&1";
  Outcome r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
  // Called after the read loop has reached end of file, so the child's output is drained before
  // waiting for it to end.
  int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: an exit with 1 is typically encoded as 256.
  // Death by a signal has no exit code and maps to -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Case {
  const char* tree;
  const char* problem;  // the line the check must print; nullptr: the tree passes
};

const Case kCases[] = {
    {"clean", nullptr},
    {"relative_up",
     "wallet/W.cpp:1: #include \"../tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"angle_up",
     "wallet/W.cpp:1: #include <tiles/T.h>: "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"indented",
     "wallet/W.cpp:3: #include \"tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"hash_space",
     "wallet/W.cpp:1: #include \"tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"spliced",
     "wallet/W.cpp:1: #include \"tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"comment_in_directive",
     "wallet/W.cpp:1: #include \"tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"digraph",
     "wallet/W.cpp:1: #include \"tiles/T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"symlink",
     "wallet/W.cpp:1: #include \"T.h\": "
     "reaches tiles/T.h on floor tiles, which lies above floor wallet"},
    {"sideways",
     "wallet/W.cpp:1: #include \"pages/P.h\": "
     "reaches pages/P.h on floor pages, which is not below floor wallet"},
    {"game_includes_sdl",
     "home/H.cpp:1: #include \"engine/sdl/Sdl.h\": "
     "reaches engine/sdl/Sdl.h on floor engine/sdl, which is not below floor home"},
    {"rules_beyond_json",
     "tiles/rules/R.cpp:1: #include \"engine/util/Log.h\": "
     "reaches engine/util/Log.h on floor engine core, which is not below floor tiles/rules"},
    {"computed", "wallet/W.cpp:2: #include UP (floor wallet): a computed include cannot be placed"},
    {"missing_header", "wallet/W.cpp:1: #include \"tiles/Gone.h\" (floor wallet): names no file of the tree"},
    {"header_on_no_floor",
     "wallet/W.cpp:1: #include \"docs/notes.txt\" (floor wallet): "
     "reaches docs/notes.txt, which is on no floor"},
    {"unknown_subfolder", "wallet/stash/X.cpp: folder wallet/stash is on no floor"},
    {"unknown_top", "scratch/X.cpp: folder scratch is on no floor"},
    {"fs_exists", "wallet/W.cpp:3: fs::exists throws on a bad path; pass a std::error_code"},
    {"fs_iterator", "wallet/W.cpp:7: fs::recursive_directory_iterator throws on a bad path"},
    {"fs_rename", "wallet/W.cpp:7: fs::rename throws on a bad path"},
    {"fs_error_code", nullptr},
    {"empty", "no C++ file found; nothing was checked"},
    {"absent", "no such folder"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failure messages then show the tree name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.tree; }

class LayerCheck : public testing::TestWithParam<Case> {};

TEST_P(LayerCheck, FailsEveryTrickAndPassesTheCleanTree) {
  const Case& c = GetParam();
  Outcome r = Check(c.tree);
  if (!c.problem) {
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Exit code 0 alone isn't enough: the success message must be there too.
    EXPECT_NE(r.output.find("every one points down"), std::string::npos) << r.output;
    return;
  }
  // Exactly 1 is required, not just non-zero; a shell that can't find the binary returns 127 and
  // fails here.
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find(c.problem), std::string::npos) << "expected: " << c.problem << "\ngot:\n"
                                                         << r.output;
  // Each tree holds one trick and is clean otherwise, so nothing else may be reported.
  EXPECT_NE(r.output.find("layercheck: 1 problem(s)"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // The tree name becomes the test name, so each must be unique and use
                           // only letters, digits and underscores.
                           return std::string(info.param.tree);
                         });

}  // namespace
