// Writing an amount as a language writes money: the wallet rewrites its balance on every credit that
// lands (up to nine bursts a second), so the formatter is kept per language and form.
// Run: build/release/bench/game_bench --benchmark_filter=Money
//
//   MoneyCashKept/L     one balance text with the language's formatter already built
//   MoneyCashFirst/L    the first text of a language and form: the formatter built, then kept
//   L: 0 German, 1 Arabic, 2 English.
#include <benchmark/benchmark.h>

#include "audio_text/MoneyText.h"

namespace {

const char* const kLanguages[] = {"de", "ar", "en"};
const char* const kSymbols[] = {"€", "$", "$"};

void MoneyCashKept(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  float amount = 1234.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(money::CashIn(kLanguages[i], kSymbols[i], amount));
    amount += 0.06f;
  }
}
BENCHMARK(MoneyCashKept)->DenseRange(0, 2);

// Each round uses a symbol not seen before, so its formatter is built.
void MoneyCashFirst(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    const std::string symbol = "S" + std::to_string(round++);
    benchmark::DoNotOptimize(money::CashIn(kLanguages[i], symbol, 1234.5f));
  }
}
BENCHMARK(MoneyCashFirst)->DenseRange(0, 2)->Iterations(2000);

}  // namespace
