// levelcheck: proves a triple-tile layout playable. For each layout file it reports whether every
// type occurs a multiple of three times, whether every type names an image of both skins, whether
// the tiles sit where they are drawn, and one sequence of taps that clears the board under the
// board's rules (eight slots, covering, no props). Exit code 0 when every check of every file passes.
// With --daily FROM DAYS it makes the daily board of each of DAYS dates from FROM ("today": the local
// date) as the game does, which proves each solvable, and prints a line per date and the time taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tiles/rules/DailyBoard.h"
#include "tiles/rules/TileLevelCheck.h"

namespace fs = std::filesystem;

namespace {

// Opens in binary mode so the parser gets the bytes exactly as stored. Only a failed open gives
// nullopt; an empty file comes back as an empty string and is left for the parser to judge.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Usage() {
  std::cerr << "usage: levelcheck [--skins FILE] [--no-geometry] [--max-states N] LAYOUT.json...\n"
               "  --skins FILE     the tile skins (default: tileSkins.json next to the layout, else the\n"
               "                   source tree's data/Datas/tileSkins.json)\n"
               "  --no-geometry    skip the placement checks (board area, footprints)\n"
               "  --max-states N   give up the search after N states (default 4000000)\n"
               "       levelcheck --daily FROM DAYS\n"
               "  proves the daily boards of DAYS dates from FROM (yyyy-MM-dd, or today)\n";
}

// The error_code overload of exists returns false instead of throwing, so a folder that cannot be
// examined falls through to the source tree's copy. A layout given as a bare file name has an
// empty parent path, which makes the first candidate relative to the working directory.
fs::path DefaultSkins(const fs::path& layout) {
  fs::path beside = layout.parent_path() / "tileSkins.json";
  std::error_code ec;
  if (fs::exists(beside, ec)) return beside;
  return fs::path(TM_SOURCE_DATA_DIR) / "Datas" / "tileSkins.json";
}

// Reads, parses and checks one layout, printing as it goes. A stage that fails ends this layout
// with its own FAIL line and false, never an exit, so the caller can go on to the remaining files.
bool CheckOne(const fs::path& path, const std::optional<fs::path>& skinsPath,
              const game::TileLevelCheckOptions& options) {
  std::cout << "layout: " << path.string() << "\n";
  auto text = ReadFile(path);
  if (!text) {
    std::cout << "  cannot read the file\nFAIL\n";
    return false;
  }
  std::string error;
  auto board = game::ParseTileBoard(*text, &error);
  if (!board) {
    std::cout << "  not a layout: " << error << "\nFAIL\n";
    return false;
  }
  // Chosen per layout, so without --skins two layouts from different folders may be checked
  // against different skin files.
  const fs::path skinsFile = skinsPath ? *skinsPath : DefaultSkins(path);
  auto skinsText = ReadFile(skinsFile);
  // A skins file that cannot be read and one that does not parse both end up as nullopt here and
  // share one message.
  auto skins = skinsText ? game::ParseTileSkins(*skinsText, &error) : std::nullopt;
  if (!skins) {
    std::cout << "  cannot read the skins " << skinsFile.string() << "\nFAIL\n";
    return false;
  }

  // The clock starts after reading and parsing, so the time printed beside the state count covers
  // the check alone.
  const auto start = std::chrono::steady_clock::now();
  const game::TileLevelReport rep = game::CheckTileLevel(*board, *skins, options);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  std::cout << "  tiles: " << rep.tileCount << " in " << rep.layerCount << " layers, " << rep.typeCount
            << " types\n";
  std::cout << "  counts: ";
  if (rep.badCounts.empty()) std::cout << "every type a multiple of 3\n";
  // The first entry brings the heading, later ones a comma, and the last one ends the line: types
  // 5 and 7 with counts 4 and 2 print "not a multiple of 3: 5 x4, 7 x2". With an empty list the
  // loop prints nothing, the line above having already ended the line.
  for (std::size_t i = 0; i < rep.badCounts.size(); ++i)
    std::cout << (i ? ", " : "not a multiple of 3: ") << rep.badCounts[i].first << " x"
              << rep.badCounts[i].second << (i + 1 == rep.badCounts.size() ? "\n" : "");
  std::cout << "  skins: ";
  if (rep.unknownTypes.empty()) std::cout << "every type is an image of both skins\n";
  for (std::size_t i = 0; i < rep.unknownTypes.size(); ++i)
    std::cout << (i ? ", " : "not an image of both skins: ") << rep.unknownTypes[i]
              << (i + 1 == rep.unknownTypes.size() ? "\n" : "");
  if (options.geometry) {
    std::cout << "  geometry: " << (rep.geometry.empty() ? "ok" : "problems") << "\n";
    for (const std::string& g : rep.geometry) std::cout << "    " << g << "\n";
  }
  std::cout << "  solvable: ";
  // GaveUp is kept apart from Unsolvable because a search that stopped early has proved nothing
  // either way.
  switch (rep.solve.outcome) {
    case game::TileSolveResult::Outcome::Solved:
      std::cout << "yes";
      break;
    case game::TileSolveResult::Outcome::Unsolvable:
      std::cout << "no";
      break;
    case game::TileSolveResult::Outcome::GaveUp:
      std::cout << "unknown (gave up)";
      break;
  }
  std::cout << " (" << rep.solve.states << " states, " << ms << " ms)\n";
  if (rep.solve.solved()) {
    std::cout << "  taps:";
    for (int t : rep.solve.taps) std::cout << ' ' << t;
    std::cout << "\n";
  }
  std::cout << (rep.Passed() ? "PASS" : "FAIL") << "\n";
  return rep.Passed();
}

// The local date, as the game's date-time source reads it without an override.
game::CivilDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 2 March 2025 arrives as 125, 2, 2 and leaves
  // as 2025, 3, 2.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Returns the process exit code: 1 for bad arguments or when at least one date yields no board,
// otherwise 0. A failed date is reported and counted, and the run continues with the next.
int CheckDaily(const std::string& from, const std::string& daysText) {
  const auto first = from == "today" ? std::optional<game::CivilDate>(Today()) : game::ParseCivilDate(from);
  // Text that is not a number parses as 0 and a huge number saturates at the limit of long, so the
  // range test below turns both away.
  const long days = std::strtol(daysText.c_str(), nullptr, 10);
  if (!first || days < 1 || days > 100000) {
    Usage();
    return 1;
  }
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  double sum[7] = {}, count[7] = {};
  // Stepping a day number instead of the day of the month lets month ends, leap days and year ends
  // roll over by themselves: 31 January plus 1 becomes 1 February.
  const std::int64_t day0 = game::DaysFromCivil(*first);
  for (long k = 0; k < days; ++k) {
    const game::CivilDate date = game::CivilFromDays(day0 + k);
    const auto board = game::MakeDailyBoard(date);
    if (!board) {
      std::cout << game::CivilDateText(date) << " FAIL: no candidate cleared within the budget\n";
      ++failed;
      continue;
    }
    // Weekdays run from 1 for Monday to 7 for Sunday, hence the minus 1 into arrays that start at
    // Monday. Failed dates never get here, so the means cover only boards that were made.
    sum[board->weekday - 1] += board->difficulty;
    ++count[board->weekday - 1];
    std::cout << game::CivilDateText(date) << ' ' << kDays[board->weekday - 1] << " hash "
              << game::HashText(board->hash) << ", " << board->records.size() << " tiles, candidate "
              << board->candidate << ", dead-end share " << board->difficulty << ", solved in "
              << board->solverStates << " states\n";
    // The tap list is printed only for a single date, keeping longer runs at one line per date.
    if (days == 1) {
      std::cout << "  taps:";
      for (int t : board->taps) std::cout << ' ' << t;
      std::cout << "\n";
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "mean dead-end share by weekday:";
  // A weekday without boards is left out, which also avoids dividing by zero; a run of three dates
  // shows three weekdays at most.
  for (int w = 0; w < 7; ++w)
    if (count[w] > 0) std::cout << ' ' << kDays[w] << ' ' << sum[w] / count[w];
  std::cout << "\n" << days - failed << " of " << days << " daily boards proved solvable in " << s << " s\n";
  std::cout << (failed ? "FAIL" : "PASS") << "\n";
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> skins;
  game::TileLevelCheckOptions options;
  std::vector<fs::path> layouts;
  // Recognised only as the first of exactly three arguments. In any other form --daily reaches the
  // loop below and is refused as an unknown option.
  if (argc == 4 && std::string(argv[1]) == "--daily") return CheckDaily(argv[2], argv[3]);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last fails this test, falls to the leading dash
    // branch and prints the usage.
    if (a == "--skins" && i + 1 < argc) {
      skins = argv[++i];
    } else if (a == "--no-geometry") {
      options.geometry = false;
    } else if (a == "--max-states" && i + 1 < argc) {
      options.solve.maxStates = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      Usage();
      return 1;
    } else {
      layouts.emplace_back(a);
    }
  }
  // Checking starts only after all arguments are read, so an option placed after a layout still
  // applies to it.
  if (layouts.empty()) {
    Usage();
    return 1;
  }
  bool ok = true;
  // CheckOne stands left of && so that it runs for every file; with ok first, one failure would
  // skip the rest.
  for (const fs::path& p : layouts) ok = CheckOne(p, skins, options) && ok;
  return ok ? 0 : 1;
}
