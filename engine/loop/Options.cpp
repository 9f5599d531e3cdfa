#include "engine/loop/Options.h"

#include <cstdio>
#include <cstdlib>

#include "engine/loop/Replay.h"

namespace eng {
namespace {

// "540x960" (or "540X960"), each side at least 100.
bool ParseWindowSize(const std::string& v, int* w, int* h) {
  char x = 0, rest = 0;
  return std::sscanf(v.c_str(), "%d%c%d%c", w, &x, h, &rest) == 3 && (x == 'x' || x == 'X') && *w >= 100 &&
         *h >= 100;
}

}  // namespace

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
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasInline = true;
    }
    auto need = [&](std::string& out) -> bool {
      if (hasInline) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version" || a == "-V")
      o.version = true;
    else if (a == "--drive")
      o.drive = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--online")
      o.online = true;
    else if (a == "--offline")
      o.online = false;
    else if (a == "--quiet" || a == "-q")
      o.quiet = true;
    else if (a == "--no-ads")
      o.noAds = true;
    else if (a == "--clear-data")
      o.clearData = true;
    else if (a == "--data") {
      if (!need(o.dataDir)) return fail("option '--data' requires an argument");
    } else if (a == "--profile") {
      if (!need(o.profileDir)) return fail("option '--profile' requires an argument");
    } else if (a == "--lang") {
      if (!need(o.lang)) return fail("option '--lang' requires an argument");
    } else if (a == "--screenshot") {
      if (!need(o.screenshot)) return fail("option '--screenshot' requires an argument");
    } else if (a == "--advance") {
      if (!need(v)) return fail("option '--advance' requires an argument");
      char* end = nullptr;
      double s = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end || s < 0) return fail("invalid --advance value '" + v + "'");
      o.advance = s;
    } else if (a == "--seed") {
      if (!need(v)) return fail("option '--seed' requires an argument");
      char* end = nullptr;
      unsigned long long s = std::strtoull(v.c_str(), &end, 10);
      if (end == v.c_str() || *end) return fail("invalid --seed value '" + v + "'");
      o.seed = s;
    } else if (a == "--window") {
      // The size is optional: "--window" alone asks for a window (a replay plays headless without).
      o.windowed = true;
      int w = 0, h = 0;
      if (hasInline) {
        if (!ParseWindowSize(value, &w, &h))
          return fail("invalid --window value '" + value + "' (expected WxH, e.g. 540x960)");
      } else if (i + 1 < args.size() && ParseWindowSize(args[i + 1], &w, &h)) {
        ++i;
      } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0 &&
                 args[i + 1].find_first_of("xX") != std::string::npos) {
        return fail("invalid --window value '" + args[i + 1] + "' (expected WxH, e.g. 540x960)");
      } else {
        continue;
      }
      o.windowW = w;
      o.windowH = h;
    } else if (a == "--record") {
      if (!need(o.record)) return fail("option '--record' requires an argument");
    } else if (a == "--replay") {
      if (!need(o.replay)) return fail("option '--replay' requires an argument");
    } else {
      return fail("unrecognized option '" + args[i] + "'");
    }
  }
  // A replay brings the options it was recorded with.
  if (!o.replay.empty()) ApplyReplayOptions(o.replay, o);
  return o;
}

std::string HelpText(const std::string& program) {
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
         "  -q, --quiet         log only warnings and errors to stderr\n"
         "  -h, --help          display this help and exit\n"
         "  -V, --version       output version information and exit\n"
         "\n"
         "Saves live in $XDG_DATA_HOME/tilemerge, logs in $XDG_STATE_HOME/tilemerge.\n"
         "The data folder is searched in: --data, $TILEMERGE_DATA, the install prefix,\n"
         "next to the executable, then the source tree.\n";
}

std::string VersionText() {
  return std::string("tilemerge ") + TM_VERSION +
         "\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace eng
