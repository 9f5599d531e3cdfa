/*
 * Turns the command line into an Options value, or into an error message for the first argument it
 * cannot take. ParseOptions walks the arguments from left to right and splits off an inline value;
 * valueless options go through the kBoolFlags table, the others through a chain of branches that
 * use the inline value or the next argument. Numbers go through whole, which accepts no partial
 * match. A replay's options are applied after the walk, so the place of --replay among the
 * arguments does not matter.
 */
#include "engine/loop/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <type_traits>

#include "engine/loop/Replay.h"
#include "engine/util/Compat.h"

namespace eng {
namespace {

// The whole text as a number of T: no sign on unsigned, no spaces, nothing after it, in range.
template <class T>
bool whole(const std::string& text, T& out) {
  // A minus is let through for signed types and double, so callers must check the range
  // themselves: "-5" for --advance gets past here and fails on s < 0.
  if (text.empty() || text[0] == '+' || (std::is_unsigned_v<T> && text[0] == '-')) return false;
  auto r = FromChars(text.data(), text.data() + text.size(), out);
  // Parsing "12abc" stops before the a, so the end check refuses it. out may hold the 12 by then;
  // use it only when this returns true.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string required(const char* option) {
  return std::string("option '") + option + "' requires a non-empty argument";
}

// "540x960" (or "540X960"), each side from 100 to 16384.
bool ParseWindowSize(const std::string& v, int* w, int* h) {
  // The split is at the first x, so "540x960x2" leaves "960x2" as the height, which whole refuses,
  // as it does the empty side of "x960".
  auto x = v.find_first_of("xX");
  return x != std::string::npos && whole(v.substr(0, x), *w) && whole(v.substr(x + 1), *h) && *w >= 100 &&
         *h >= 100 && *w <= 16384 && *h <= 16384;
}

// Every option that takes no value, in one list, so each refuses a value alike.
struct BoolFlag {
  const char* name;
  // Null when there is no short form; FindFlag tests for that before comparing.
  const char* shortName;
  void (*set)(Options&);
};
// --online and --offline write the same field, so the later one on the command line wins.
const BoolFlag kBoolFlags[] = {
    {"--help", "-h", [](Options& o) { o.help = true; }},
    {"--version", "-V", [](Options& o) { o.version = true; }},
    {"--drive", nullptr, [](Options& o) { o.drive = true; }},
    {"--headless", nullptr, [](Options& o) { o.headless = true; }},
    {"--fullscreen", nullptr, [](Options& o) { o.fullscreen = true; }},
    {"--online", nullptr, [](Options& o) { o.online = true; }},
    {"--offline", nullptr, [](Options& o) { o.online = false; }},
    {"--quiet", "-q", [](Options& o) { o.quiet = true; }},
    {"--verbose", "-v", [](Options& o) { o.verbose = true; }},
    {"--no-ads", nullptr, [](Options& o) { o.noAds = true; }},
    {"--clear-data", nullptr, [](Options& o) { o.clearData = true; }},
    {"--force", nullptr, [](Options& o) { o.force = true; }},
};
// Matches the full text only, so "-qv" is not read as -q and -v. Null sends ParseOptions on to the
// options that take a value.
const BoolFlag* FindFlag(const std::string& arg) {
  for (const BoolFlag& f : kBoolFlags)
    if (arg == f.name || (f.shortName && arg == f.shortName)) return &f;
  return nullptr;
}

}  // namespace

// args must not include the program name, since the first element is already parsed as an option.
// error may be null and is written only on failure.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  auto fail = [&](const std::string& msg) -> std::optional<Options> {
    if (error) *error = msg;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool hasInline = false;
    // Only arguments beginning with "--" are split, at the first '=': "--data=/a=b" gives the
    // value "/a=b", while "-v=1" stays whole and ends as unrecognized.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasInline = true;
    }
    auto need = [&](std::string& out) -> bool {
      if (hasInline) {
        out = value;
      } else {
        if (i + 1 >= args.size()) return false;
        // Moving i makes the loop skip the value. It is taken even if it begins with a dash, so
        // "--advance -1" gets the message about the range.
        out = args[++i];
      }
      // An empty profile or data folder would quietly fall back to the real one.
      return !out.empty();
    };
    std::string v;
    if (const BoolFlag* f = FindFlag(a)) {
      // A flag is on by being there: "--clear-data=no" must never wipe the saves.
      if (hasInline) return fail("option '" + a + "' doesn't allow an argument");
      f->set(o);
    } else if (a == "--data") {
      if (!need(o.dataDir)) return fail(required("--data"));
    } else if (a == "--profile") {
      if (!need(o.profileDir)) return fail(required("--profile"));
    } else if (a == "--lang") {
      if (!need(o.lang)) return fail(required("--lang"));
    } else if (a == "--screenshot") {
      if (!need(o.screenshot)) return fail(required("--screenshot"));
    } else if (a == "--advance") {
      if (!need(v)) return fail(required("--advance"));
      double s = -1;
      // The isfinite test is needed because a NaN makes both comparisons false and would pass as a
      // valid time.
      if (!whole(v, s) || !std::isfinite(s) || s < 0 || s > kMaxAdvanceSeconds)
        return fail("invalid --advance value '" + v + "' (seconds from 0 to " +
                    std::to_string(static_cast<int>(kMaxAdvanceSeconds)) + ")");
      o.advance = s;
    } else if (a == "--seed") {
      if (!need(v)) return fail(required("--seed"));
      unsigned long long s = 0;
      // As s is unsigned, "-1" is refused and does not wrap to a huge seed. A seed of 0 still
      // counts as given, because App::Init tests the optional and not the number.
      if (!whole(v, s)) return fail("invalid --seed value '" + v + "' (a whole number from 0 to 2^64-1)");
      o.seed = s;
    } else if (a == "--window") {
      // The size is optional: "--window" alone asks for a window (a replay plays headless without).
      o.windowed = true;
      int w = 0, h = 0;
      // An inline size must parse. A following argument is used up only if it is a size; one with
      // an x and no leading dash, such as "540x", is taken for a mistyped size and refused.
      if (hasInline) {
        if (!ParseWindowSize(value, &w, &h))
          return fail("invalid --window value '" + value +
                      "' (expected WxH from 100 to 16384, e.g. 540x960)");
      } else if (i + 1 < args.size() && ParseWindowSize(args[i + 1], &w, &h)) {
        ++i;
      } else if (i + 1 < args.size() && args[i + 1].rfind('-', 0) != 0 &&
                 args[i + 1].find_first_of("xX") != std::string::npos) {
        return fail("invalid --window value '" + args[i + 1] +
                    "' (expected WxH from 100 to 16384, e.g. 540x960)");
      } else {
        // The next argument is left for the loop, as in "--window --quiet". windowed is already
        // set and the size in o stays as it was, whatever a failed parse put in w and h.
        continue;
      }
      o.windowW = w;
      o.windowH = h;
    } else if (a == "--record") {
      // Only the presence of a file name is checked here; App::Init tests whether the target can
      // be written.
      if (!need(o.record)) return fail("option '--record' requires an argument");
    } else if (a == "--replay") {
      if (!need(o.replay)) return fail("option '--replay' requires an argument");
    } else {
      // Quotes args[i] and not a, so that the message keeps an inline value: "--foo=1" is shown in
      // full.
      return fail("unrecognized option '" + args[i] + "'");
    }
  }
  // A replay brings the options it was recorded with.
  if (!o.replay.empty()) ApplyReplayOptions(o.replay, o);
  return o;
}

std::string HelpText(const std::string& program) {
  // This text is kept by hand: a new entry in kBoolFlags or a new branch in ParseOptions does not
  // show up here, nor does a changed default size.
  return "Usage: " + program +
         " [OPTION]...\n"
         "TileMerge: a casual tap game with a triple-tile mode and a number-merge mode.\n"
         "\n"
         "  --data DIR          use the game data in DIR\n"
         "  --profile DIR       keep saves, settings, logs and caches under DIR\n"
         "  --lang CODE         play in language CODE (for example en, zh-CN, ar)\n"
         "  --seed N            seed the random source (same seed and taps, same game)\n"
         "  --window [WxH]      play in a window, of WxH pixels (default 540x960)\n"
         "      --fullscreen    start in fullscreen (F11 toggles)\n"
         "      --online        treat the network as reachable\n"
         "      --offline       treat the network as unreachable\n"
         "      --headless      run without a window\n"
         "      --advance S     with --headless: advance the clock S seconds, then exit\n"
         "      --screenshot F  with --headless: write the screen to the PNG file F at the end\n"
         "      --drive         automation: JSON commands on stdin, answers on stdout\n"
         "      --no-ads        show no ads; every ad's reward is granted at once\n"
         "      --record FILE   write the session (seed, options, every input) to FILE at the end\n"
         "      --replay FILE   play a recorded session back headless on the virtual clock\n"
         "                      (with --window in a window, with --drive then take commands)\n"
         "      --clear-data    delete every stored setting and the level at launch\n"
         "      --force         with --replay and --profile: play in a profile that holds saves\n"
         "                      (they are replaced by the replay's)\n"
         "  -v, --verbose       log every line to stderr, not only warnings and errors\n"
         "                      (the log file keeps every line either way)\n"
         "  -q, --quiet         print no replay summary to stderr\n"
         "  -h, --help          display this help and exit\n"
         "  -V, --version       output version information and exit\n"
         "\n"
         "Saves live in $XDG_DATA_HOME/tilemerge, logs in $XDG_STATE_HOME/tilemerge.\n"
         "The data folder is searched in: --data, $TILEMERGE_DATA, the install prefix,\n"
         "next to the executable, then the source tree.\n";
}

// quiet plays no part here: it silences the summary of a matched replay, while warnings still
// reach stderr.
LogLevel StderrLogLevel(const Options& o) { return o.verbose ? LogLevel::Debug : LogLevel::Warning; }

std::string VersionText() {
  // Starting from a std::string makes each + a string join; two plain literals cannot be added.
  return std::string("tilemerge ") + TM_VERSION +
         "\n"
         "Copyright (c) 2026-2027 The TileMerge developers\n"
         "License MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace eng
