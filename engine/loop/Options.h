#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/util/Log.h"

namespace eng {

// The longest stretch one --advance or driver "advance" may ask for: an hour of frames.
inline constexpr double kMaxAdvanceSeconds = 3600;
// The longest driver "drag": a minute, one pointer move a frame.
inline constexpr double kMaxDragSeconds = 60;

// Command-line options of the game, GNU style. Strict: a value that is empty or does not parse whole,
// a number out of range and a value given to a flag (--headless=0) are errors.
struct Options {
  bool help = false, version = false;
  bool drive = false, headless = false, fullscreen = false;
  std::optional<bool> online;  // --online / --offline override reachability
  std::string dataDir, profileDir, lang, screenshot;
  std::optional<double> advance;
  std::optional<unsigned long long> seed;
  int windowW = 540, windowH = 960;
  bool windowed = false;   // --window: in a window even where the run would be headless (a replay)
  std::string record;      // --record FILE: the session is written there at the end
  std::string replay;      // --replay FILE: the session played back
  bool quiet = false;      // --quiet: no replay summary on stderr
  bool verbose = false;    // --verbose: every log line on stderr, not only warnings and errors
  bool noAds = false;      // --no-ads: every ad request is granted at once
  bool clearData = false;  // --clear-data: start from empty stored settings, this run only
  bool force = false;      // --force: a replay may replace the saves of the --profile it is given
};

// Parses argv; on a bad option fills error and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string HelpText(const std::string& program);
// The lowest level stderr shows for these options (the log file keeps every level whatever they say).
LogLevel StderrLogLevel(const Options& o);
std::string VersionText();

}  // namespace eng
