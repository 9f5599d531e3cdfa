#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWrites = 10000;

fs::path TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "tm_bench_store_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return fs::temp_directory_path();
  return tmpl;
}

// 10,000 writes, half SetInt and half SetString, over 1,000 keys, with an EndFrame every
// `writesPerFrame` writes. Values change every round so no write is skipped as unchanged.
// Arg 1: 1 = synchronous FULL (the default), 0 = NORMAL.
void WriteFrames(benchmark::State& state, int writesPerFrame) {
  eng::Log::SetStderrLevel(eng::LogLevel::Error);
  fs::path dir = TempDir();
  eng::SettingsStore store;
  store.Open((dir / "settings.sqlite").string(), state.range(0) != 0);
  const std::string payload(200, 'p');
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < kWrites; ++i) {
      std::string key = "key" + std::to_string(i % 1000);
      if (i % 2)
        store.SetInt(key, i + round);
      else
        store.SetString(key, payload + std::to_string(round));
      if ((i + 1) % writesPerFrame == 0) store.EndFrame();
    }
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
  state.counters["frames"] =
      benchmark::Counter(double(state.iterations()) * kWrites / writesPerFrame, benchmark::Counter::kIsRate);
  store.Close();
  fs::remove_all(dir);
}

void BM_Store10kWrites_EndFrameEvery100(benchmark::State& state) { WriteFrames(state, 100); }
void BM_Store10kWrites_EndFrameEveryWrite(benchmark::State& state) { WriteFrames(state, 1); }

// Wall time: the fsync wait at each commit is not CPU time.
BENCHMARK(BM_Store10kWrites_EndFrameEvery100)
    ->ArgName("syncFull")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Store10kWrites_EndFrameEveryWrite)
    ->ArgName("syncFull")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Opening a store of 10,000 keys: the start-up cost of loading everything into memory.
void BM_StoreOpen10kKeys(benchmark::State& state) {
  eng::Log::SetStderrLevel(eng::LogLevel::Error);
  fs::path dir = TempDir();
  std::string file = (dir / "settings.sqlite").string();
  {
    eng::SettingsStore store;
    store.Open(file);
    for (int i = 0; i < kWrites; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    store.Close();
  }
  for (auto _ : state) {
    eng::SettingsStore store;
    store.Open(file);
    benchmark::DoNotOptimize(store.HasKey("key1"));
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StoreOpen10kKeys)->Unit(benchmark::kMillisecond);

}  // namespace
