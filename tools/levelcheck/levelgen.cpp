// levelgen: writes the five triple-tile layouts data/Datas/tripleLevel_0..4.json.
//
// Each level is drawn below as one picture per layer ('#' = a tile), top layer first; a layer's
// grid is centred on the board, so layers whose column (row) counts differ in parity sit half a
// tile apart. Small levels draw larger tiles, so that every level fills at least half the board. Types are
// dealt backwards from a play order: a random order in which every tile is uncovered when its turn comes,
// with triples handed out along it so that the row never holds more than `maxRow` tiles. That order clears
// the board, so every level is winnable by construction; the solver checks it again before a file is written.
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

std::string TypeName(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Tile%02d", i + 1);
  return buf;
}

// File order: bottom layer first, rows top to bottom, left to right, so the file reads in the
// order the builder creates the tiles.
std::vector<TileRecord> PlaceLayers(const LevelPlan& plan) {
  std::vector<TileRecord> out;
  for (int layer = static_cast<int>(plan.layers.size()) - 1; layer >= 0; --layer) {
    const auto& rows = plan.layers[layer];
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc; ++c)
        if (rows[r][c] == '#')
          out.push_back(game::PlacedTile("", layer, (c - (nc - 1) / 2.f) * plan.tileWidth,
                                         ((nr - 1) / 2.f - r) * plan.tileHeight, plan.tileWidth,
                                         plan.tileHeight));
  }
  return out;
}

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

// A random order in which each tile is uncovered when taken.
std::vector<int> PlayOrder(const game::TileLayout& layout, std::mt19937& rng) {
  const int n = static_cast<int>(layout.tiles.size());
  std::vector<std::vector<int>> covers(n);
  std::vector<int> count(n);
  for (int a = 0; a < n; ++a) {
    count[a] = static_cast<int>(layout.covering[a].size());
    for (int b : layout.covering[a]) covers[b].push_back(a);
  }
  std::vector<int> open, order;
  for (int i = 0; i < n; ++i)
    if (count[i] == 0) open.push_back(i);
  while (!open.empty()) {
    std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
    const std::size_t k = pick(rng);
    const int t = open[k];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    order.push_back(t);
    for (int a : covers[t])
      if (--count[a] == 0) open.push_back(a);
  }
  return order;
}

// Deals types along the play order; false when the deal runs into a dead end (try another order).
bool DealTypes(const LevelPlan& plan, const std::vector<int>& order, std::vector<std::string>& types,
               std::mt19937& rng) {
  const int n = static_cast<int>(order.size()), triples = n / 3;
  std::map<std::string, int> quota;
  quota[std::string(game::kPigType)] = plan.pigTriples;
  quota[std::string(game::kAmountType)] = plan.amountTriples;
  const int ordinary = triples - plan.pigTriples - plan.amountTriples;
  std::vector<int> extra(plan.ordinaryTypes, 0);
  for (int i = 0; i < ordinary % plan.ordinaryTypes; ++i) extra[i] = 1;
  std::shuffle(extra.begin(), extra.end(), rng);
  for (int i = 0; i < plan.ordinaryTypes; ++i) quota[TypeName(i)] = ordinary / plan.ordinaryTypes + extra[i];

  std::map<std::string, int> open;  // type -> tiles of its triple dealt so far (1 or 2)
  int row = 0;
  std::uniform_real_distribution<double> coin(0, 1);
  types.assign(n, "");
  for (int s = 0; s < n; ++s) {
    const int remaining = n - s;
    int need = 0;
    for (auto& [t, c] : open) need += 3 - c;
    for (int cap : {plan.maxRow, game::kCollectionSlots - 1}) {
      std::vector<std::string> cont, fresh;
      for (auto& [t, c] : open)
        if (c == 2 || row + 1 <= cap) cont.push_back(t);
      if (row + 1 <= cap && need + 2 <= remaining - 1)
        for (auto& [t, q] : quota)
          if (q > 0 && !open.count(t)) fresh.push_back(t);
      if (cont.empty() && fresh.empty()) continue;
      std::string chosen;
      if (!fresh.empty() && (cont.empty() || coin(rng) < plan.newRate)) {
        int total = 0;
        for (auto& t : fresh) total += quota[t];
        int r = std::uniform_int_distribution<int>(0, total - 1)(rng);
        for (auto& t : fresh)
          if ((r -= quota[t]) < 0) {
            chosen = t;
            break;
          }
        --quota[chosen];
        open[chosen] = 1;
        ++row;
      } else {
        chosen = cont[std::uniform_int_distribution<std::size_t>(0, cont.size() - 1)(rng)];
        if (++open[chosen] == 3) {
          open.erase(chosen);
          row -= 2;
        } else {
          ++row;
        }
      }
      types[order[s]] = chosen;
      break;
    }
    if (types[order[s]].empty()) return false;
  }
  return open.empty();
}

// How often a player who never looks ahead wins: completes a triple when it can, else adds to a
// pair it can finish, else takes any uncovered tile at random.
double GreedyWinRate(const game::TileLayout& layout, int runs, unsigned seed) {
  std::mt19937 rng(seed);
  int wins = 0;
  for (int run = 0; run < runs; ++run) {
    game::TileBoardState board(layout);
    while (!board.Won() && !board.Failed()) {
      std::map<std::string, int> inRow, avail;
      for (int t : board.Row()) ++inRow[layout.tiles[t].type];
      std::vector<int> open;
      for (int i = 0; i < static_cast<int>(layout.tiles.size()); ++i)
        if (board.CanTap(i)) {
          open.push_back(i);
          ++avail[layout.tiles[i].type];
        }
      std::vector<int> best;
      int bestRank = 9;
      for (int i : open) {
        const std::string& t = layout.tiles[i].type;
        const int rank = inRow[t] == 2 ? 0 : inRow[t] + avail[t] >= 3 ? 1 : 2;
        if (rank < bestRank) best.clear(), bestRank = rank;
        if (rank == bestRank) best.push_back(i);
      }
      board.Tap(best[std::uniform_int_distribution<std::size_t>(0, best.size() - 1)(rng)]);
    }
    wins += board.Won();
  }
  return static_cast<double>(wins) / runs;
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
    std::vector<TileRecord> records = PlaceLayers(plan);
    if (records.size() % 3 != 0) {
      std::cerr << "level " << plan.index << ": " << records.size() << " tiles, not a multiple of 3\n";
      ok = false;
      continue;
    }
    // Of kCandidates deals, keep the one whose greedy win rate comes closest to the plan's.
    const game::TileLayout layout = game::BuildLayout(records);
    std::mt19937 rng(plan.seed);
    std::vector<std::string> types, best;
    double bestGap = 2;
    for (int candidate = 0, tries = 0; candidate < kCandidates && tries < 1000; ++tries) {
      if (!DealTypes(plan, PlayOrder(layout, rng), types, rng)) continue;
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
