// What the terminal shows of the log for the command line: warnings and errors, every level with
// --verbose; the log file and the driver's list keep every line whatever the options.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/loop/Options.h"
#include "engine/util/Log.h"

namespace fs = std::filesystem;
using eng::Log;
using eng::LogLevel;

namespace {

// Takes each set of arguments through ParseOptions to a stderr level, writes one line at the
// case's level and compares what reached stderr with what the case expects. Shown or not, the line
// is added to written, which after the loop must equal both the log's own list and the file, in
// the same order. The log is shared by the whole process, so the old level is put back and the
// file closed before it is read.
TEST(LogTerminal, ShowsWarningsAndErrorsUnlessVerboseAndTheFileKeepsEveryLine) {
  struct Case {
    std::vector<std::string> args;
    LogLevel level;
    bool shown;
  } cases[] = {
      {{}, LogLevel::Debug, false},
      {{}, LogLevel::Info, false},
      {{}, LogLevel::Warning, true},
      {{}, LogLevel::Error, true},
      {{"--verbose"}, LogLevel::Debug, true},
      {{"--verbose"}, LogLevel::Info, true},
      {{"--verbose"}, LogLevel::Warning, true},
      {{"--verbose"}, LogLevel::Error, true},
      {{"-v"}, LogLevel::Info, true},
      // The driver's answers go to stdout; its terminal is no louder or quieter than a player's.
      {{"--drive"}, LogLevel::Info, false},
      {{"--drive", "--verbose"}, LogLevel::Debug, true},
      {{"--quiet"}, LogLevel::Info, false},
      {{"--quiet"}, LogLevel::Error, true},
  };
  char tmpl[] = "/tmp/tm_logterm_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl, file = dir / "tilemerge.log";
  const LogLevel old = Log::StderrLevel();
  ASSERT_TRUE(Log::OpenFile(file));
  // Drops what was logged before the loop, since the whole list is compared with written at the
  // end.
  Log::TakeLines();
  std::vector<std::string> written;
  for (const Case& c : cases) {
    std::string joined = "[";
    for (const std::string& a : c.args) joined += a + " ";
    joined += "] " + std::string(Log::LevelName(c.level));
    SCOPED_TRACE(joined);
    std::string error;
    auto o = eng::ParseOptions(c.args, &error);
    ASSERT_TRUE(o) << error;
    Log::SetStderrLevel(eng::StderrLogLevel(*o));
    const std::string line = std::string(Log::LevelName(c.level)) + ": probe " + joined;
    testing::internal::CaptureStderr();
    Log::Write(c.level, "probe " + joined);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.shown ? line + "\n" : "");
    written.push_back(line);
  }
  Log::CloseFile();
  Log::SetStderrLevel(old);
  EXPECT_EQ(Log::TakeLines(), written);
  std::ifstream in(file);
  std::vector<std::string> kept;
  // The first 20 characters go, so what is left starts at the level's name as in written; substr
  // throws on a line shorter than that.
  for (std::string l; std::getline(in, l);) kept.push_back(l.substr(20));  // after the timestamp
  EXPECT_EQ(kept, written);
  fs::remove_all(dir);
}

TEST(LogTerminal, VerboseIsAFlagTheHelpNames) {
  std::string error;
  // A flag given a value is refused rather than read as on, and without the flag verbose stays
  // off.
  EXPECT_FALSE(eng::ParseOptions({"--verbose=1"}, &error));
  EXPECT_NE(error.find("'--verbose' doesn't allow an argument"), std::string::npos) << error;
  EXPECT_FALSE(eng::ParseOptions({}, &error)->verbose);
  const std::string help = eng::HelpText("tilemerge");
  EXPECT_NE(help.find("-v, --verbose"), std::string::npos) << help;
}

}  // namespace
