// The cost of drawing the game's own screens, against a plain full-frame copy at the same size, with
// the software renderer. Run: build/release/bench/game_bench
//
//   Level4Playing/WxH     level 4 while a player plays: a tile tapped every 0.4 s, each frame stepped
//                         1/60 s and drawn, as the window does. xCopy = draw time / one full-frame copy.
//   Level4Still/WxH       the same board with nothing moving (what a window draws after a tap on
//                         nothing).
//   FullFrameCopy/WxH     one opaque full-frame texture copy: the floor the ratios are taken against.
//
// allocs/frame counts the heap allocations made while drawing (the step is not counted).
//
// TODO(merge board): the busy merge board case waits for the merge board, which is not in this
// branch yet; it will open the Mystery mode, deal until the containers are full and draw while the
// groups fly, the same way as Level4Playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "app/GameLauncher.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Scenes.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/home/InGameScene.h"

// Every heap allocation of the process, to count the ones a frame makes.
namespace {
std::atomic<long long> gAllocs{0};
}
// The replaced operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace eng;
using namespace eng::sdl;
using Clock = std::chrono::steady_clock;

namespace {

Driver::Json Drive(const std::string& line) { return Driver::Json::parse(Driver::Get().HandleLine(line)); }

// The game as main() starts it, headless on the virtual clock, in a throwaway profile, with level 4
// open and its start banner gone.
void OpenLevel4() {
  static bool started = false;
  if (started) return;
  started = true;
  Log::SetStderrLevel(LogLevel::Warning);
  auto profile = std::filesystem::temp_directory_path() / ("tm_game_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(profile);
  Paths::SetProfileDir(profile);
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  SettingsStore::Get().Open((Paths::DataHome() / "settings.sqlite").string());
  Options o;
  o.headless = true;
  Device::Install(o);
  Install();
  Scenes::Register("InGame", StartInGameScene);
  Drive(
      R"({"cmd":"set_pref","key":"game_user_classic_tripleTile","value":"{\"classicLevel\":4,\"needTutorial\":false}"})");
  Drive(
      R"({"cmd":"set_pref","key":"game_user_setting","value":"{\"privacyAccepted\":true,\"soundEffectsOn\":true,\"musicOn\":true}"})");
  GameLauncher::Launch();
  Engine::Get().Advance(6);
  auto found = Drive(R"({"cmd":"find","name":"btn_Classic"})");
  Drive(R"({"cmd":"tap","path":")" + found["paths"][0].get<std::string>() + "\"}");
  Engine::Get().Advance(3);
}

// A tap that keeps the level going: a free tile of a type the row already holds twice, then once,
// then any free tile. 1: tapped; 0: the board is busy, try later; -1: nothing left to tap.
int TapNextTile() {
  auto s = Drive(R"({"cmd":"state","of":"tiles"})");
  if (!s.value("ok", false)) return -1;
  if (s["busy"].get<bool>()) return 0;
  std::map<std::string, int> inRow;
  for (auto& t : s["tiles"])
    if (t["place"] == "row") ++inRow[t["type"].get<std::string>()];
  int best = -1, bestScore = -1;
  for (auto& t : s["tiles"]) {
    if (t["place"] != "board" || t["covered"].get<bool>()) continue;
    int score = inRow[t["type"].get<std::string>()];
    if (score > bestScore) best = t["index"].get<int>(), bestScore = score;
  }
  if (best < 0 || (bestScore == 0 && s["row"].size() >= 6)) return -1;
  std::string find = R"({"cmd":"find","name":"Tile_)";
  find.append(std::to_string(best)).append("\"}");
  auto found = Drive(find);
  if (found["paths"].empty()) return -1;
  Drive(R"({"cmd":"tap","path":")" + found["paths"][0].get<std::string>() + "\"}");
  return 1;
}

struct Target {
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  Target(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)) {}
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

// Seconds of one opaque full-frame copy, the median of many.
double CopySeconds(Target& t) {
  int w = t.surface->w, h = t.surface->h;
  SDL_Texture* tex = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  std::vector<double> s;
  for (int i = 0; i < 201; ++i) {
    auto t0 = Clock::now();
    SDL_RenderCopy(t.renderer, tex, nullptr, nullptr);
    SDL_RenderFlush(t.renderer);
    s.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  SDL_DestroyTexture(tex);
  std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
  return s[s.size() / 2];
}

void FullFrameCopy(benchmark::State& state) {
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SDL_Texture* tex = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       t.surface->w, t.surface->h);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  for (auto _ : state) {
    SDL_RenderCopy(t.renderer, tex, nullptr, nullptr);
    SDL_RenderFlush(t.renderer);
  }
  SDL_DestroyTexture(tex);
}
BENCHMARK(FullFrameCopy)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

// The share of the frame's pixels drawn again (all, before frames drew only what changed).
template <class P>
auto RedrawnShare(const P& p, const View& v) -> decltype(p.stats().redrawnPixels, 0.0) {
  return double(p.stats().redrawnPixels) / (double(v.pixelW) * v.pixelH);
}
template <class P>
double RedrawnShare(const P&, ...) {
  return 1.0;
}

// Draws frame after frame of level 4; tapping: a tile every 24 frames. Only the drawing is timed. The
// taps are played once untimed first, so the measured run finds the rasters of every animation made
// (a player's second level, not the first seconds after the install).
void Level4(benchmark::State& state, bool tapping) {
  OpenLevel4();
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double copy = CopySeconds(t);
  auto painter = std::make_unique<Painter>(t.renderer, t.surface);
  View view = View::Fit(t.surface->w, t.surface->h);
  Node* root = Engine::Get().root();
  auto fresh = [&] {
    // Every run starts from a fresh board, so each draws the same taps.
    UITripleTileWindow::Reopen();
    Engine::Get().Advance(3);
    painter->Draw(root, view);
    SDL_RenderFlush(t.renderer);
  };
  auto frame = [&](long long n, bool& over, long long& taps) {
    if (tapping && n % 24 == 0 && !over) {
      int r = TapNextTile();
      taps += r > 0;
      over = r < 0;
    }
    if (tapping) Engine::Get().Step(Engine::kFixedDt);
  };
  bool over = false;
  long long taps = 0;
  if (tapping) {
    fresh();
    for (long long n = 0; n < static_cast<long long>(state.max_iterations); ++n) {
      frame(n, over, taps);
      painter->Draw(root, view);
      SDL_RenderFlush(t.renderer);
    }
  }
  fresh();
  over = false;
  taps = 0;
  double drawn = 0, redrawn = 0;
  long long allocs = 0, frames = 0;
  std::vector<double> times;
  FILE* dump = std::getenv("TM_BENCH_FRAMES") ? std::fopen(std::getenv("TM_BENCH_FRAMES"), "a") : nullptr;
  for (auto _ : state) {
    frame(frames, over, taps);
    long long a0 = gAllocs.load(std::memory_order_relaxed);
    auto t0 = Clock::now();
    painter->Draw(root, view);
    SDL_RenderFlush(t.renderer);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    allocs += gAllocs.load(std::memory_order_relaxed) - a0;
    state.SetIterationTime(s);
    redrawn += RedrawnShare(*painter, view);
    drawn += s;
    times.push_back(s);
    if (dump)
      std::fprintf(dump, "%lld,%.1f,%.3f,%d,%llu,%llu,%llu\n", frames, s * 1e6, RedrawnShare(*painter, view),
                   painter->stats().fullFrame ? 1 : 0, (unsigned long long)painter->stats().prims,
                   (unsigned long long)painter->stats().calls, (unsigned long long)painter->stats().areas);
    ++frames;
  }
  if (dump) std::fclose(dump);
  std::sort(times.begin(), times.end());
  state.counters["xCopy"] = frames ? drawn / frames / copy : 0;
  state.counters["xCopyMedian"] = frames ? times[times.size() / 2] / copy : 0;
  state.counters["allocs/frame"] = frames ? double(allocs) / frames : 0;
  state.counters["items"] = static_cast<double>(painter->stats().items);
  state.counters["redrawn%"] = frames ? 100 * redrawn / frames : 0;
  if (tapping) state.counters["taps"] = static_cast<double>(taps);
  if (over) state.SetLabel("the level ran out of taps before the end");
}

void Level4Playing(benchmark::State& state) { Level4(state, true); }
void Level4Still(benchmark::State& state) { Level4(state, false); }
// A fixed number of frames, so every build draws the same taps: 20 taps of 24 frames.
BENCHMARK(Level4Playing)->Args({540, 960})->Iterations(480)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4Still)->Args({540, 960})->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4Playing)->Args({1080, 1920})->Iterations(480)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
