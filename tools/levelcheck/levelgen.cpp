// levelgen: writes the five triple-tile layouts data/Datas/tripleLevel_0..4.json.
//
// Each level is drawn below as one picture per layer ('#' = a tile), top layer first, and dealt by
// tiles/rules/TileDeal.h (which the daily board shares). Small levels draw larger tiles, so that every
// level fills at least half the board. Every level is winnable by construction; the solver checks it
// again before a file is written.
// Of kCandidates deals the one kept is the one whose win rate for a player who never looks ahead comes
// closest to the level's target, which sets the difficulty. The seeds are fixed: the same build writes the
// same files.
//
// usage: levelgen [OUT_DIR]   (default: the source tree's data/Datas)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tiles/rules/TileDeal.h"
#include "tiles/rules/TileRules.h"
#include "tiles/rules/TileSolver.h"

namespace fs = std::filesystem;
using game::TileRecord;

namespace {

constexpr int kCandidates = 40;

struct LevelPlan {
  int index;
  std::vector<std::vector<std::string>> layers;  // layers[k] has LayerIndex k; rows top first
  int ordinaryTypes;                             // Tile01 .. TileNN
  int pigTriples, amountTriples;
  int maxRow;      // the row limit of the dealt play order
  double newRate;  // how often the deal opens a new triple while others are open
  double target;   // the wanted win rate of a player who never looks ahead
  unsigned seed;
  float tileWidth = game::kTileWidth, tileHeight = game::kTileHeight;  // the grid's pitch too
};

// Rising difficulty: more tiles, layers and types, and play orders that keep more tiles in the row.
// Upper layers leave the corners of the layer below uncovered, so each layer shows a few open tiles.
const std::vector<LevelPlan> kPlans = {
    {.index = 1,
     .layers = {{"###",  //
                 "#.#"},
                {".##.",  //
                 "####",  //
                 ".##."},
                {"#####",  //
                 "#####",  //
                 "#####",  //
                 "#####"}},
     .ordinaryTypes = 6,
     .pigTriples = 0,
     .amountTriples = 1,
     .maxRow = 3,
     .newRate = 0.3,
     .target = 0.85,
     .seed = 101,
     .tileWidth = 153,
     .tileHeight = 171},
    {.index = 2,
     .layers = {{".#.",  //
                 ".#."},
                {".##.",  //
                 "####",  //
                 ".##."},
                {".###.",  //
                 "#####",  //
                 "#####",  //
                 ".###."},
                {"######",  //
                 "######",  //
                 "##..##",  //
                 "######",  //
                 "######"}},
     .ordinaryTypes = 8,
     .pigTriples = 1,
     .amountTriples = 0,
     .maxRow = 4,
     .newRate = 0.45,
     .target = 0.6,
     .seed = 202,
     .tileWidth = 132,
     .tileHeight = 148},
    {.index = 3,
     .layers = {{"#.#",  //
                 "#.#"},
                {".##.",  //
                 "#..#",  //
                 ".##."},
                {".###.",  //
                 "##.##",  //
                 "##.##",  //
                 ".###."},
                {".####.",  //
                 "######",  //
                 "##..##",  //
                 "######",  //
                 ".####."},
                {"#######",  //
                 "#######",  //
                 "##...##",  //
                 "##...##",  //
                 "#######",  //
                 "#######"}},
     .ordinaryTypes = 11,
     .pigTriples = 1,
     .amountTriples = 1,
     .maxRow = 5,
     .newRate = 0.5,
     .target = 0.35,
     .seed = 303,
     .tileWidth = 112,
     .tileHeight = 125},
    {.index = 4,
     .layers = {{"#..#",  //
                 "....",  //
                 "#..#"},
                {".#.#.",  //
                 "#...#",  //
                 "#...#",  //
                 ".#.#."},
                {".####.",  //
                 "##..##",  //
                 "#....#",  //
                 "##..##",  //
                 ".####."},
                {".#####.",  //
                 "###.###",  //
                 "##...##",  //
                 "##...##",  //
                 "###.###",  //
                 ".#####."},
                {".######.",  //
                 "###..###",  //
                 "##....##",  //
                 "##....##",  //
                 "##....##",  //
                 "###..###",  //
                 ".######."},
                {"#########",  //
                 "####.####",  //
                 "###...###",  //
                 "##.....##",  //
                 "##.....##",  //
                 "###...###",  //
                 "####.####",  //
                 "#########"}},
     .ordinaryTypes = 14,
     .pigTriples = 1,
     .amountTriples = 1,
     .maxRow = 5,
     .newRate = 0.45,
     .target = 0.2,
     .seed = 404},
};

// The standard library's engine and distributions, as these files were first written with: the
// shipped layouts stay what this tool writes.
struct StdRandom {
  std::mt19937 gen;
  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen); }
  double Unit() { return std::uniform_real_distribution<double>(0, 1)(gen); }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    std::shuffle(v.begin(), v.end(), gen);
  }
};

// Tutorial: the first triple lies uncovered under the finger's three stops (board x -249, 0, -147
// at y 90; see TileRules.h), over a small pile that shows covering; two rows below spread the level
// over the board, clear of the tutorial's tip above.
std::vector<TileRecord> TutorialLevel() {
  const float y0 = 90, y1 = y0 - game::kTileHeight / 2, y2 = -190, y3 = -360;
  return {
      game::PlacedTile("Tile02", 1, -198, y1),  game::PlacedTile("Tile03", 1, -73.5f, y1),
      game::PlacedTile("Tile03", 1, 73.5f, y1), game::PlacedTile("Tile03", 1, 198, y1),
      game::PlacedTile("Tile05", 0, -408, y3),  game::PlacedTile("Tile05", 0, 0, y3),
      game::PlacedTile("Tile05", 0, 408, y3),   game::PlacedTile("Tile04", 0, -357, y2),
      game::PlacedTile("Tile04", 0, 0, y2),     game::PlacedTile("Tile04", 0, 357, y2),
      game::PlacedTile("Tile01", 0, -249, y0),  game::PlacedTile("Tile01", 0, -147, y0),
      game::PlacedTile("Tile01", 0, 0, y0),     game::PlacedTile("Tile02", 0, 147, y0),
      game::PlacedTile("Tile02", 0, 249, y0),
  };
}

double GreedyWinRate(const game::TileLayout& layout, int runs, unsigned seed) {
  StdRandom rng{std::mt19937(seed)};
  return game::GreedyWinRate(layout, runs, rng);
}

bool Write(const fs::path& file, const std::vector<TileRecord>& records) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  out << "{\n  \"CheckerboardOfPieces\": [\n";
  for (std::size_t i = 0; i < records.size(); ++i)
    out << "    " << nlohmann::ordered_json(records[i]).dump() << (i + 1 < records.size() ? ",\n" : "\n");
  out << "  ]\n}\n";
  return static_cast<bool>(out);
}

bool Report(int index, const std::vector<TileRecord>& records, const fs::path& dir) {
  const game::TileLayout layout = game::BuildLayout(records);
  const game::TileSolveResult solve = game::SolveTiles(layout);
  std::map<std::string, int> counts;
  for (auto& r : records) ++counts[r.type];
  int open = 0;
  for (const auto& c : layout.covering) open += c.empty();
  std::cout << "level " << index << ": " << records.size() << " tiles, " << layout.groups.size()
            << " layers, " << counts.size() << " types, " << open << " open at the start, solver "
            << (solve.solved() ? "solved" : "FAILED") << " in " << solve.states
            << " states, greedy player wins " << GreedyWinRate(layout, 400, 7) * 100 << " %\n";
  if (!solve.solved()) return false;
  const fs::path file = dir / ("tripleLevel_" + std::to_string(index) + ".json");
  if (!Write(file, records)) {
    std::cerr << "cannot write " << file << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(TM_SOURCE_DATA_DIR) / "Datas";
  std::error_code ec;
  fs::create_directories(dir, ec);
  bool ok = Report(0, TutorialLevel(), dir);
  for (const LevelPlan& plan : kPlans) {
    std::vector<TileRecord> records = game::PlaceLayers(plan.layers, plan.tileWidth, plan.tileHeight);
    if (records.size() % 3 != 0) {
      std::cerr << "level " << plan.index << ": " << records.size() << " tiles, not a multiple of 3\n";
      ok = false;
      continue;
    }
    // Of kCandidates deals, keep the one whose greedy win rate comes closest to the plan's.
    const game::TileLayout layout = game::BuildLayout(records);
    StdRandom rng{std::mt19937(plan.seed)};
    const game::TileDealPlan deal{.ordinaryTypes = plan.ordinaryTypes,
                                  .pigTriples = plan.pigTriples,
                                  .amountTriples = plan.amountTriples,
                                  .maxRow = plan.maxRow,
                                  .newRate = plan.newRate};
    std::vector<std::string> types, best;
    double bestGap = 2;
    for (int candidate = 0, tries = 0; candidate < kCandidates && tries < 1000; ++tries) {
      if (!game::DealTypes(deal, game::PlayOrder(layout, rng), types, rng)) continue;
      ++candidate;
      game::TileLayout dealt = layout;
      for (std::size_t i = 0; i < dealt.tiles.size(); ++i) dealt.tiles[i].type = types[i];
      const double gap = std::abs(GreedyWinRate(dealt, 200, plan.seed) - plan.target);
      if (gap < bestGap) bestGap = gap, best = types;
    }
    if (best.empty()) {
      std::cerr << "level " << plan.index << ": no deal found\n";
      ok = false;
      continue;
    }
    types = best;
    // Tile i of the layout is record layout.tiles[i].record.
    for (std::size_t i = 0; i < layout.tiles.size(); ++i) records[layout.tiles[i].record].type = types[i];
    ok = Report(plan.index, records, dir) && ok;
  }
  return ok ? 0 : 1;
}
