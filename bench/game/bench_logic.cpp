// The game's logic frame alone, as the window steps it before drawing: Engine::Step of 1/60 s (the
// components' updates, tweens, timers, layouts and the settings store's end of frame, which commits
// what the frame wrote to the profile on disk). Run: build/release/bench/game_bench --benchmark_filter=Logic
//
//   LogicLevel4         level 4 played: a tile tapped every 24 frames (0.4 s), a fresh board when the
//                       level runs out of taps.
//   LogicWalletBurst    level 4 with nine tiles' credits at once every 90 frames: nine bursts spread,
//                       fly to the wallet and land, each landing saved.
//   LogicMergeOrganize  a busy merge level organized again and again: its values gathered over the
//                       base containers and dealt back, each time as soon as the board is quiet.
//
// The benchmark's time is the mean step; p50_us, p99_us and max_us are taken over the frames' wall
// times, cpu_p99_us over the CPU time the main thread spent in them (on a busy machine the wall time
// also holds the moments another process had the core). Taps, driver commands and the untimed set-up
// are not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "GameBench.h"
#include "engine/loop/Engine.h"
#include "foundation/GameClassicData.h"
#include "foundation/UserData.h"
#include "home/UIHomePageWindow.h"
#include "merge/board/Chessboard.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/UIManager.h"
#include "wallet/WalletBridge.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Steps as many frames as the benchmark runs, each after before(n) (untimed); the step times go to
// state as the iteration time and as percentiles.
template <class Before>
void StepFrames(benchmark::State& state, Before before) {
  std::vector<double> times, cpu;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  cpu.reserve(static_cast<std::size_t>(state.max_iterations));
  long long n = 0;
  for (auto _ : state) {
    before(n++);
    const double c0 = ThreadCpuSeconds();
    auto t0 = Clock::now();
    Engine::Get().Step(Engine::kFixedDt);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu.push_back(ThreadCpuSeconds() - c0);
    state.SetIterationTime(s);
    times.push_back(s);
  }
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  auto at = [](const std::vector<double>& v, double q) {
    return 1e6 * v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  };
  state.counters["p50_us"] = at(times, 0.5);
  state.counters["p99_us"] = at(times, 0.99);
  state.counters["max_us"] = 1e6 * times.back();
  state.counters["cpu_p99_us"] = at(cpu, 0.99);
}

// Level 4 from a fresh board, settled.
void FreshLevel4() {
  OpenLevel4();
  UserData::SetClassicLevel(4);
  UITripleTileWindow::Reopen();
  Engine::Get().Advance(3);
}

void LogicLevel4(benchmark::State& state) {
  FreshLevel4();
  long long restarts = 0;
  StepFrames(state, [&](long long n) {
    if (n % 24 != 0) return;
    if (TapNextTile() < 0) {
      FreshLevel4();
      ++restarts;
    }
  });
  state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(LogicLevel4)->Iterations(1800)->UseManualTime()->Unit(benchmark::kMicrosecond);

void LogicWalletBurst(benchmark::State& state) {
  FreshLevel4();
  StepFrames(state, [&](long long n) {
    if (n % 90 != 0) return;
    for (int i = 0; i < 9; ++i) WalletBridge::Get().OnTilesEliminated({0.1f * i - 0.4f, -1.f, 0.f});
  });
}
BENCHMARK(LogicWalletBurst)->Iterations(1800)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::shared_ptr<UICompositingModeWindow> MergeWindow() {
  return std::static_pointer_cast<UICompositingModeWindow>(UIManager::Find(typeid(UICompositingModeWindow)));
}

// The busy level stored and opened by the home page's Mystery button, as a player opens it.
void OpenBusyMergeLevel() {
  OpenLevel4();
  UserData::SetGameClassicData(std::make_shared<GameClassicData>(BusyBoard()));
  auto home = std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
  if (home) home->View->btn_Mystery->onClick.Invoke();
  Engine::Get().Advance(2);
}

void LogicMergeOrganize(benchmark::State& state) {
  OpenBusyMergeLevel();
  auto window = MergeWindow();
  if (!window || !window->Board()) {
    state.SkipWithError("the merge window did not open");
    return;
  }
  long long organized = 0, last = -100;
  StepFrames(state, [&](long long n) {
    Chessboard* board = window->Board();
    if (n - last < 12 || board->IsBusy() || window->GetMaskStatus()) return;
    board->OrganizeBoard();
    last = n;
    ++organized;
  });
  state.counters["organized"] = static_cast<double>(organized);
}
BENCHMARK(LogicMergeOrganize)->Iterations(1800)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
