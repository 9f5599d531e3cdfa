// The dead-end check's search on level 4 across many games, played by the rules alone: every state
// after a tap that neither wins nor fails, asked as the window asks it (the hint's budget). Players
// from careless to careful reach the dead ends a careful player never sees.
// Run: build/release/bench/game_bench --benchmark_filter=DeadEnd
//
//   DeadEndSearchLevel4/P   time per tap of the search (the benchmark's time); P is how often, in
//                           percent, the player takes a tap that adds to a type in the row rather than a
//                           random one. Counters: taps, dead ends proven, give-ups, states per tap,
//                           the most states and the slowest tap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "tiles/DeadEndHint.h"
#include "tiles/rules/TileSolver.h"

namespace {

using Clock = std::chrono::steady_clock;

game::TileLayout Level4() {
  std::ifstream in(std::string(TM_SOURCE_DATA_DIR) + "/Datas/tripleLevel_4.json", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  auto record = game::ParseTileBoard(s.str());
  return game::BuildLayout(record ? record->checkerboardOfPieces : std::vector<game::TileRecord>{});
}

// Every state a game reaches after a tap, until it is won or lost; 40 seeded games.
std::vector<game::TileSolveState> States(const game::TileLayout& layout, int carefulPercent) {
  std::vector<game::TileSolveState> out;
  std::mt19937 rng(20240 + carefulPercent);
  const int n = static_cast<int>(layout.tiles.size());
  for (int round = 0; round < 40; ++round) {
    game::TileBoardState b(layout);
    while (!b.Won() && !b.Failed()) {
      std::vector<int> open;
      for (int i = 0; i < n; ++i)
        if (b.CanTap(i)) open.push_back(i);
      if (open.empty()) break;
      int pick = open[rng() % open.size()];
      if (static_cast<int>(rng() % 100) < carefulPercent) {
        std::map<std::string, int> inRow;
        for (int t : b.Row()) ++inRow[layout.tiles[t].type];
        int best = -1;
        for (int t : open)
          if (inRow[layout.tiles[t].type] > best) best = inRow[layout.tiles[t].type], pick = t;
      }
      b.Tap(pick);
      if (!b.Failed() && !b.Won()) out.push_back(game::StateOf(b, layout));
    }
  }
  return out;
}

void DeadEndSearchLevel4(benchmark::State& state) {
  const game::TileLayout layout = Level4();
  const auto states = States(layout, static_cast<int>(state.range(0)));
  game::TileSolveOptions options;
  options.maxStates = DeadEndHint::kBudgetStates;
  std::size_t next = 0;
  long long deadEnds = 0, gaveUp = 0, taps = 0;
  std::uint64_t searched = 0, most = 0;
  double slowest = 0;
  for (auto _ : state) {
    const auto& s = states[next++ % states.size()];
    auto t0 = Clock::now();
    const game::TileSolveResult r = game::SolveTilesFrom(s, options);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    slowest = std::max(slowest, t);
    searched += r.states;
    most = std::max(most, r.states);
    deadEnds += r.outcome == game::TileSolveResult::Outcome::Unsolvable;
    gaveUp += r.outcome == game::TileSolveResult::Outcome::GaveUp;
    ++taps;
  }
  state.counters["taps"] = static_cast<double>(taps);
  state.counters["dead_ends"] = static_cast<double>(deadEnds);
  state.counters["gave_up"] = static_cast<double>(gaveUp);
  state.counters["states"] = taps ? double(searched) / taps : 0;
  state.counters["max_states"] = static_cast<double>(most);
  state.counters["max_ms"] = 1e3 * slowest;
}
BENCHMARK(DeadEndSearchLevel4)
    ->Arg(0)
    ->Arg(50)
    ->Arg(90)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
