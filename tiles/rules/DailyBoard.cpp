/*
 * Turns a calendar date into one reproducible board. The date gives a seed and a weekday, and the
 * weekday picks a plan of layer pictures, tile size, deal settings and wanted dead-end share. The
 * tiles are placed once, then types are dealt repeatedly from the seeded generator; a deal counts
 * only if the solver clears it. Greedy playouts estimate how often such a deal ends dead, and the
 * one closest to the target is kept. Changing a plan, a constant or the order of random draws can
 * change the board a date yields.
 */
#include "tiles/rules/DailyBoard.h"

#include <cmath>
#include <cstdio>

#include "tiles/rules/TileDeal.h"
#include "tiles/rules/TileRandom.h"
#include "tiles/rules/TileSolver.h"

namespace game {

namespace {

struct DailyPlan {
  std::vector<std::vector<std::string>> layers;  // layers[k] has LayerIndex k
  float tileWidth, tileHeight;
  TileDealPlan deal;
  double target;  // the wanted dead-end share
};

// The pictures of the shipped levels 1 to 4: the same sizes, so a daily board fills the board as they do.
const std::vector<std::vector<std::string>> kSmall = {
    {"###", "#.#"}, {".##.", "####", ".##."}, {"#####", "#####", "#####", "#####"}};
// Across its layers each picture set has a multiple of three # cells: kSmall 5 + 8 + 20 = 33,
// kMiddle 54, kLarge 84, kHuge 150. An edited picture has to keep this, since tiles leave in
// triples.
const std::vector<std::vector<std::string>> kMiddle = {{".#.", ".#."},
                                                       {".##.", "####", ".##."},
                                                       {".###.", "#####", "#####", ".###."},
                                                       {"######", "######", "##..##", "######", "######"}};
const std::vector<std::vector<std::string>> kLarge = {
    {"#.#", "#.#"},
    {".##.", "#..#", ".##."},
    {".###.", "##.##", "##.##", ".###."},
    {".####.", "######", "##..##", "######", ".####."},
    {"#######", "#######", "##...##", "##...##", "#######", "#######"}};
const std::vector<std::vector<std::string>> kHuge = {
    {"#..#", "....", "#..#"},
    {".#.#.", "#...#", "#...#", ".#.#."},
    {".####.", "##..##", "#....#", "##..##", ".####."},
    {".#####.", "###.###", "##...##", "##...##", "###.###", ".#####."},
    {".######.", "###..###", "##....##", "##....##", "##....##", "###..###", ".######."},
    {"#########", "####.####", "###...###", "##.....##", "##.....##", "###...###", "####.####", "#########"}};

// Monday gentle to Sunday hard: more tiles and types, play orders that keep more tiles in the row.
const DailyPlan& PlanOf(int weekday) {
  static const DailyPlan kPlans[7] = {
      {kSmall, 153, 171, {.ordinaryTypes = 5, .maxRow = 3, .newRate = 0.3}, 0.10},
      {kMiddle, 132, 148, {.ordinaryTypes = 7, .maxRow = 3, .newRate = 0.35}, 0.25},
      {kMiddle, 132, 148, {.ordinaryTypes = 8, .maxRow = 4, .newRate = 0.45}, 0.40},
      {kLarge, 112, 125, {.ordinaryTypes = 10, .maxRow = 4, .newRate = 0.45}, 0.55},
      {kLarge, 112, 125, {.ordinaryTypes = 11, .maxRow = 5, .newRate = 0.5}, 0.65},
      {kHuge, kTileWidth, kTileHeight, {.ordinaryTypes = 13, .maxRow = 5, .newRate = 0.45}, 0.75},
      {kHuge, kTileWidth, kTileHeight, {.ordinaryTypes = 14, .maxRow = 5, .newRate = 0.5}, 0.85},
  };
  // Expects 1 (Monday) or more: 1 gives index 0, 7 gives 6, and 8 wraps back to Monday. Zero would
  // index before the array.
  return kPlans[(weekday - 1) % 7];
}

// 64-bit FNV-1a. Passing the previous result as h chains several strings into one hash. The
// unsigned char keeps bytes above 127 from being sign-extended before the xor.
std::uint64_t Fnv(std::uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

}  // namespace

// Days since 1970-01-01. Years are counted from March, so the leap day falls at the end of a year
// and month lengths follow one formula. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe
// 135080, and 584388 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(CivilDate d) {
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first to round down; this keeps
  // yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On an era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

int IsoWeekday(CivilDate d) {
  // 1970-01-01 was a Thursday.
  const std::int64_t w = (DaysFromCivil(d) + 3) % 7;
  // Dates before 1970 can leave a negative remainder: 1969-12-28 is day -4, w is -1, and 6 + 1
  // gives 7, Sunday.
  return static_cast<int>(w < 0 ? w + 7 : w) + 1;
}

// Accepts only the ten-character YYYY-MM-DD form. 2023-02-30 converts to 2023-03-02, differs from
// the input and is refused.
std::optional<CivilDate> ParseCivilDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      // The -1 needs no check of its own: the range tests on year, month and day reject it.
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const CivilDate d{digits(0, 4), digits(5, 2), digits(8, 2)};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  // A day past the month's end comes back as another date.
  if (CivilFromDays(DaysFromCivil(d)) != d) return std::nullopt;
  return d;
}

std::string CivilDateText(CivilDate d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::uint64_t DailySeed(CivilDate d) {
  std::uint64_t x =
      0x74696c656d657267ULL ^ static_cast<std::uint64_t>(d.year * 10000 + d.month * 100 + d.day);
  return TileRandom::SplitMix(x);
}

double DailyTarget(int weekday) { return PlanOf(weekday).target; }

// Depends on record order and on sizes and positions rounded to one decimal. The separators keep
// neighbouring fields from running together.
std::uint64_t BoardHash(const std::vector<TileRecord>& records) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  char buf[160];
  for (const TileRecord& r : records) {
    std::snprintf(buf, sizeof buf, "|%d|%.1f|%.1f|%.1f|%.1f;", static_cast<int>(r.layerIndex),
                  static_cast<double>(r.initPositionX), static_cast<double>(r.initPositionY),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    h = Fnv(Fnv(h, r.type), buf);
  }
  return h;
}

std::string HashText(std::uint64_t hash) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

std::optional<DailyBoard> MakeDailyBoard(CivilDate date) {
  DailyBoard out;
  out.date = date;
  out.seed = DailySeed(date);
  out.weekday = IsoWeekday(date);
  const DailyPlan& plan = PlanOf(out.weekday);
  std::vector<TileRecord> records = PlaceLayers(plan.layers, plan.tileWidth, plan.tileHeight);
  const TileLayout layout = BuildLayout(records);
  TileRandom deals(out.seed);
  std::uint64_t playoutSeed = out.seed ^ 0x706c61796f757473ULL;
  // Larger than any gap between two shares in 0 to 1, so the first solved deal is always taken.
  double bestGap = 2.0;
  bool found = false;
  std::vector<std::string> types;
  for (int tries = 0, proved = 0; tries < kMaxTries && proved < kProvedCandidates; ++tries) {
    // The generator runs on from try to try without reseeding, and a refused deal still uses up a
    // try.
    if (!DealTypes(plan.deal, PlayOrder(layout, deals), types, deals)) continue;
    TileLayout dealt = layout;
    for (std::size_t i = 0; i < dealt.tiles.size(); ++i) dealt.tiles[i].type = types[i];
    const TileSolveResult solve = SolveTiles(dealt, {.maxStates = kSolveStates});
    if (!solve.solved()) continue;
    ++proved;
    // Playouts have their own generator, so changing their number leaves the sequence of deals as
    // it was.
    TileRandom playouts(TileRandom::SplitMix(playoutSeed));
    // A win rate of 0.4 gives a share of 0.6; against Thursday's target of 0.55 the gap is 0.05.
    const double share = 1.0 - GreedyWinRate(dealt, kPlayouts, playouts);
    const double gap = std::abs(share - plan.target);
    if (gap >= bestGap) continue;
    bestGap = gap;
    found = true;
    out.candidate = tries;
    out.difficulty = share;
    out.solverStates = solve.states;
    out.taps = solve.taps;
    out.records = records;
    // types follows the layout's tile order, so each type goes back to its record through the
    // stored index.
    for (std::size_t i = 0; i < layout.tiles.size(); ++i) out.records[layout.tiles[i].record].type = types[i];
  }
  if (!found) return std::nullopt;
  out.hash = BoardHash(out.records);
  return out;
}

}  // namespace game
