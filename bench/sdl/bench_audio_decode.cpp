// Decoding the shipped sounds as the mixer does when each first plays (SDL_mixer to its device format,
// here the dummy driver's): every effect one after another, the longest effect, and the music.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opens SDL's audio once for all the benchmarks here: Decode holds it as a function-local static,
// and with no destructor the device stays open until the process ends.
struct Mixer {
  bool up = false;
  Mixer() {
    // Must come before SDL_Init, which reads the variable to choose its driver; the 1 replaces a
    // value already set.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    up = SDL_Init(SDL_INIT_AUDIO) == 0 &&
         Mix_OpenAudioDevice(44100, MIX_DEFAULT_FORMAT, 2, 1024, nullptr, 0) == 0;
  }
};

std::vector<std::string> Clips(bool music) {
  std::vector<std::string> out;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty list, which Decode reports as skipped.
  for (const auto& e : fs::directory_iterator(fs::path(TM_SOURCE_DATA_DIR) / "Audio", ec)) {
    const std::string ext = e.path().extension().string();
    // Comparing the two bools serves both lists: with music false, BGM.ogg gives true == false and
    // is left out.
    if ((ext == ".ogg" || ext == ".wav") && (e.path().stem() == "BGM") == music)
      out.push_back(e.path().string());
  }
  return out;
}

void Decode(benchmark::State& state, const std::vector<std::string>& files) {
  static Mixer mixer;
  if (!mixer.up || files.empty()) {
    state.SkipWithError("no dummy audio device or no sounds");
    return;
  }
  for (auto _ : state)
    for (const std::string& f : files) {
      // Needs the open device, whose format the samples are converted to; reading the file is
      // timed too.
      Mix_Chunk* chunk = Mix_LoadWAV(f.c_str());
      benchmark::DoNotOptimize(chunk);
      Mix_FreeChunk(chunk);
    }
  state.counters["files"] = static_cast<double>(files.size());
}

void BM_DecodeEveryEffect(benchmark::State& state) { Decode(state, Clips(false)); }
void BM_DecodeTheLongestEffect(benchmark::State& state) {
  std::vector<std::string> all = Clips(false), longest;
  std::uintmax_t most = 0;
  for (const std::string& f : all) {
    std::error_code ec;
    // Length is judged by bytes on disk; sizes 10, 30, 30 keep the second file, and unreadable
    // ones are passed over.
    if (std::uintmax_t size = fs::file_size(f, ec); !ec && size > most) {
      most = size;
      longest = {f};
    }
  }
  Decode(state, longest);
}
void BM_DecodeTheMusic(benchmark::State& state) { Decode(state, Clips(true)); }

}  // namespace

BENCHMARK(BM_DecodeEveryEffect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTheLongestEffect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTheMusic)->Unit(benchmark::kMillisecond);
