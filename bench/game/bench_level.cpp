// The cost of drawing the game's own screens, against a plain full-frame copy at the same size, with
// the software renderer. Run: build/release/bench/game_bench
//
//   Level4Playing/WxH     level 4 while a player plays: a tile tapped every 0.4 s, each frame stepped
//                         1/60 s and drawn, as the window does. xCopy = draw time / one full-frame copy.
//   Level4Still/WxH       the same board with nothing moving (what a window draws after a tap on
//                         nothing).
//   MergeBoardBusy/WxH    a busy merge board in a screen of its own: stacks in every open container,
//                         a group dealt or moved every 0.2 s, drawn while the groups fly.
//   Level4AdPopUp/WxH     level 4 under the ad pop-up of the twelfth elimination (its full-screen dim
//                         and card), the clock running for the second it stays up.
//   Level4HouseAd/WxH     level 4 under the house ad that pop-up asks for, counting down.
//   FullFrameCopy/WxH     one opaque full-frame texture copy: the floor the ratios are taken against.
//   Level4DeadEndCheck    the dead-end check after each settled tap of level 4 played well: the time
//                         from asking to the worker's answer (the benchmark's time), what the main
//                         thread spends asking (main_us), and the states searched.
//
// allocs/frame counts the heap allocations the drawing thread makes while drawing, allocsMedian those
// of the median frame; stepAllocs/frame (and stepAllocsMedian) those of the untimed step between
// frames (the game's logic, not the painter's), otherThreads/frame (otherThreadsMedian) those other
// threads make meanwhile (step and drawing), such as the dead-end search's worker. The bench's player
// reading the board through the driver to choose its tap is not the game: playerAllocs/frame.
// TM_BENCH_ALLOC_SITES=FILE appends the call stacks of those allocations, with their counts.
// rasters/frame: sprites and labels rasterised per frame (none, once a screen's rasters are made).
// TM_BENCH_STORE=memory runs every case with the settings in memory only (no profile on disk).
// TM_BENCH_FRAMES=FILE appends one line per measured frame: index, microseconds, share redrawn, whole
// frame, primitives, pixel operations, areas, heap allocations.
//
// The file builds against earlier painters too (one renderer argument, fewer stats), so a "before"
// tree can run the same cases.
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "GameBench.h"
#include "app/GameLauncher.h"
#include "engine/core/Input.h"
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
#include "engine/util/Random.h"
#include "foundation/UserData.h"
#include "home/InGameScene.h"
#include "merge/board/Chessboard.h"
#include "merge/board/MergePalette.h"
#include "tiles/DeadEndHint.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/UIManager.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletBridge.h"

// Every heap allocation of the process, and of the thread that draws, to count the ones a frame makes
// (the dead-end search's worker allocates on a thread of its own meanwhile).
namespace {
std::atomic<long long> gAllocs{0};
thread_local long long tAllocs = 0;
// The bench's own player (reading the board through the driver to choose a tap) is not the game:
// what it allocates is counted apart, in tPlayerAllocs.
thread_local bool tPlayer = false;
thread_local long long tPlayerAllocs = 0;
struct PlayerOnly {
  bool was = tPlayer;
  PlayerOnly() { tPlayer = true; }
  ~PlayerOnly() { tPlayer = was; }
  PlayerOnly(const PlayerOnly&) = delete;
  PlayerOnly& operator=(const PlayerOnly&) = delete;
};

// TM_BENCH_ALLOC_SITES=FILE writes where the measured frames allocate: each distinct call stack with
// its count, the step's (S), the drawing's (D) and other threads' (O), as backtrace_symbols prints
// them (addr2line -e game_bench turns the +offsets into lines).
enum class Phase { Off, Step, Draw };
thread_local Phase tPhase = Phase::Off;
thread_local bool tTracing = false;
std::atomic<bool> gMeasuring{false};
bool gTraceSites = false;
std::thread::id gMainThread;
struct Site {
  std::atomic<std::uint64_t> hash{0};
  std::atomic<long long> count{0};
  char kind = 0;
  int depth = 0;
  void* frames[28];
};
Site gSites[4096];

void TraceAllocation() {
  if (tTracing) return;
  const bool main = std::this_thread::get_id() == gMainThread;
  const char kind = main ? (tPhase == Phase::Step   ? 'S'
                            : tPhase == Phase::Draw ? 'D'
                                                    : 0)
                         : (gMeasuring.load(std::memory_order_relaxed) ? 'O' : 0);
  if (!kind) return;
  tTracing = true;
  void* frames[28];
  const int depth = ::backtrace(frames, 28);
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(kind);
  for (int i = 2; i < depth; ++i) h = (h ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
  h |= 1;
  for (std::size_t i = h % 4096, probes = 0; probes < 4096; i = (i + 1) % 4096, ++probes) {
    std::uint64_t expected = 0;
    Site& s = gSites[i];
    if (s.hash.compare_exchange_strong(expected, h)) {
      s.kind = kind;
      s.depth = depth;
      std::copy(frames, frames + depth, s.frames);
    } else if (expected != h) {
      continue;
    }
    s.count.fetch_add(1, std::memory_order_relaxed);
    break;
  }
  tTracing = false;
}

void WriteSites(const char* file, long long frames) {
  FILE* out = std::fopen(file, "a");
  if (!out) return;
  std::vector<Site*> sites;
  for (Site& s : gSites)
    if (s.hash.load() && s.count.load()) sites.push_back(&s);
  std::sort(sites.begin(), sites.end(), [](Site* a, Site* b) { return a->count.load() > b->count.load(); });
  std::fprintf(out, "=== %zu stacks over %lld frames\n", sites.size(), frames);
  for (Site* s : sites) {
    std::fprintf(out, "--- %c %lld\n", s->kind, s->count.load());
    std::fflush(out);
    ::backtrace_symbols_fd(s->frames + 2, s->depth - 2, ::fileno(out));
  }
  std::fclose(out);
  for (Site& s : gSites) s.count = 0;
}
}  // namespace
// The replaced operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (tPlayer) {
    ++tPlayerAllocs;
  } else {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    ++tAllocs;
    if (gTraceSites) TraceAllocation();
  }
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

Driver::Json Drive(const std::string& line) { return Driver::Json::parse(Driver::Get().HandleLine(line)); }

// The game as main() starts it, headless on the virtual clock, in a throwaway profile, with level 4
// open and its start banner gone. The player has rated the game, so level 4 opens no rating dialog
// over the board.
void OpenLevel4() {
  static bool started = false;
  if (started) return;
  started = true;
  Log::SetStderrLevel(LogLevel::Warning);
  auto profile = std::filesystem::temp_directory_path() / ("tm_game_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(profile);
  Paths::SetProfileDir(profile);
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  // TM_BENCH_STORE=memory keeps the settings in memory only: the floor of a store that costs nothing.
  const char* store = std::getenv("TM_BENCH_STORE");
  if (!store || std::string(store) != "memory")
    SettingsStore::Get().Open((Paths::DataHome() / "settings.sqlite").string());
  Options o;
  o.headless = true;
  Device::Install(o);
  Install();
  Scenes::Register("InGame", StartInGameScene);
  Drive(
      R"({"cmd":"set_pref","key":"game_user_classic_tripleTile","value":"{\"classicLevel\":4,\"needTutorial\":false}"})");
  Drive(
      R"({"cmd":"set_pref","key":"game_user_setting","value":"{\"privacyAccepted\":true,\"hasRated\":true,\"soundEffectsOn\":true,\"musicOn\":true}"})");
  GameLauncher::Launch();
  Engine::Get().Advance(6);
  auto found = Drive(R"({"cmd":"find","name":"btn_Classic"})");
  Drive(R"({"cmd":"tap","path":")" + found["paths"][0].get<std::string>() + "\"}");
  Engine::Get().Advance(3);
}

// A tap that keeps the level going: a free tile of a type the row already holds twice, then once,
// then any free tile. 1: tapped; 0: the board is busy, try later; -1: nothing left to tap. The choice
// is the player's; the tap (the driver's: a press and release at the tile's centre) is the game's.
int TapNextTile() {
  Vec2 at;
  const int chosen = [&at] {
    PlayerOnly player;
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
    Node* n = found["paths"].empty() ? nullptr : Driver::Resolve(found["paths"][0].get<std::string>());
    if (!n) return -1;
    const Rect r = n->localRect();
    at = n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2});
    return 1;
  }();
  if (chosen > 0) Input::Get().Tap(Engine::Get().root(), at);
  return chosen;
}

namespace {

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
template <class P>
auto Areas(const P& p, int) -> decltype(p.stats().areas, 0ull) {
  return p.stats().areas;
}
template <class P>
unsigned long long Areas(const P&, long) {
  return 0;
}
// Sprites and labels rasterised so far.
template <class P>
auto Rasters(const P& p, int) -> decltype(p.stats().spriteMisses, std::uint64_t{}) {
  return p.stats().spriteMisses + p.stats().labelMisses;
}
template <class P>
std::uint64_t Rasters(const P&, long) {
  return 0;
}
// A painter drawing the pixels itself where it can.
template <class P>
std::unique_ptr<P> MakePainter(Target& t) {
  if constexpr (std::is_constructible_v<P, SDL_Renderer*, SDL_Surface*>)
    return std::make_unique<P>(t.renderer, t.surface);
  else
    return std::make_unique<P>(t.renderer);
}

// Frames drawn and timed: step(n) moves the scene to frame n (untimed), then the frame is drawn.
// Only the drawing is timed; the counters go to state.
template <class Step>
void DrawFrames(benchmark::State& state, Target& t, Painter& painter, Step step) {
  double copy = CopySeconds(t);
  View view = View::Fit(t.surface->w, t.surface->h);
  Node* root = Engine::Get().root();
  double drawn = 0, redrawn = 0;
  long long allocs = 0, stepAllocs = 0, others = 0, player = 0, frames = 0;
  const std::uint64_t rasters0 = Rasters(painter, 0);
  std::vector<double> times;
  std::vector<long long> made, stepMade, othersMade;
  FILE* dump = std::getenv("TM_BENCH_FRAMES") ? std::fopen(std::getenv("TM_BENCH_FRAMES"), "a") : nullptr;
  times.reserve(state.max_iterations);
  made.reserve(state.max_iterations);
  stepMade.reserve(state.max_iterations);
  othersMade.reserve(state.max_iterations);
  const char* sites = std::getenv("TM_BENCH_ALLOC_SITES");
  if (sites) {
    gMainThread = std::this_thread::get_id();
    void* warm[2];
    ::backtrace(warm, 2);  // its first call loads the unwinder, which allocates
    gTraceSites = true;
    gMeasuring = true;
  }
  for (auto _ : state) {
    const long long all0 = gAllocs.load(std::memory_order_relaxed), s0 = tAllocs, p0 = tPlayerAllocs;
    tPhase = Phase::Step;
    step(frames);
    tPhase = Phase::Draw;
    const long long a0 = tAllocs;
    stepMade.push_back(a0 - s0);
    stepAllocs += a0 - s0;
    player += tPlayerAllocs - p0;
    auto t0 = Clock::now();
    painter.Draw(root, view);
    SDL_RenderFlush(t.renderer);
    tPhase = Phase::Off;
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    made.push_back(tAllocs - a0);
    allocs += made.back();
    othersMade.push_back(gAllocs.load(std::memory_order_relaxed) - all0 - (tAllocs - s0));
    others += othersMade.back();
    state.SetIterationTime(s);
    redrawn += RedrawnShare(painter, view);
    drawn += s;
    times.push_back(s);
    if (dump)
      std::fprintf(dump, "%lld,%.1f,%.3f,%d,%llu,%llu,%llu,%lld\n", frames, s * 1e6,
                   RedrawnShare(painter, view), painter.stats().fullFrame ? 1 : 0,
                   static_cast<unsigned long long>(painter.stats().prims),
                   static_cast<unsigned long long>(painter.stats().calls), Areas(painter, 0), made.back());
    ++frames;
  }
  if (dump) std::fclose(dump);
  if (sites) {
    gMeasuring = false;
    gTraceSites = false;
    WriteSites(sites, frames);
  }
  std::sort(times.begin(), times.end());
  state.counters["xCopy"] = frames ? drawn / frames / copy : 0;
  state.counters["xCopyMedian"] = frames ? times[times.size() / 2] / copy : 0;
  state.counters["allocs/frame"] = frames ? double(allocs) / frames : 0;
  std::sort(made.begin(), made.end());
  state.counters["allocsMedian"] = frames ? double(made[made.size() / 2]) : 0;
  state.counters["stepAllocs/frame"] = frames ? double(stepAllocs) / frames : 0;
  std::sort(stepMade.begin(), stepMade.end());
  state.counters["stepAllocsMedian"] = frames ? double(stepMade[stepMade.size() / 2]) : 0;
  state.counters["otherThreads/frame"] = frames ? double(others) / frames : 0;
  std::sort(othersMade.begin(), othersMade.end());
  state.counters["otherThreadsMedian"] = frames ? double(othersMade[othersMade.size() / 2]) : 0;
  state.counters["playerAllocs/frame"] = frames ? double(player) / frames : 0;
  state.counters["rasters/frame"] = frames ? double(Rasters(painter, 0) - rasters0) / frames : 0;
  state.counters["items"] = static_cast<double>(painter.stats().items);
  state.counters["redrawn%"] = frames ? 100 * redrawn / frames : 0;
}

// The pop-up's ad counted down and closed, as a player closes it.
void CloseHouseAd() {
  Engine::Get().Advance(6);
  auto found = Drive(R"({"cmd":"find","name":"btn_CloseAd"})");
  for (auto& path : found["paths"]) Drive(R"({"cmd":"tap","path":")" + path.get<std::string>() + "\"}");
  Engine::Get().Advance(2);
}

// The wallet overlay over the level, with its model.
std::shared_ptr<UIWalletWindow> Wallet() {
  auto w = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
  return w && w->model ? w : nullptr;
}

// setup() lays the scene and frame(n) moves it to frame n; the frames are played once untimed first
// (warm: so the measured run finds the rasters of every animation made, as a player's second level
// does, not the first seconds after the install), then setup() again and the frames drawn and timed.
template <class Setup, class Step>
void PlayTwice(benchmark::State& state, Target& t, Painter& painter, bool warm, Setup setup, Step frame) {
  View view = View::Fit(t.surface->w, t.surface->h);
  Node* root = Engine::Get().root();
  auto laid = [&] {
    setup();
    painter.Draw(root, view);
    SDL_RenderFlush(t.renderer);
  };
  if (warm) {
    laid();
    for (long long n = 0; n < static_cast<long long>(state.max_iterations); ++n) {
      frame(n);
      painter.Draw(root, view);
      SDL_RenderFlush(t.renderer);
    }
  }
  laid();
  DrawFrames(state, t, painter, frame);
}

// Draws frame after frame of level 4 from a fresh board (so each run draws the same taps); tapping: a
// tile every 24 frames. Only the drawing is timed.
void Level4(benchmark::State& state, bool tapping) {
  OpenLevel4();
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto painter = MakePainter<Painter>(t);
  bool over = false;
  long long taps = 0;
  auto fresh = [&] {
    // No ad pop-up of an earlier run's eliminations comes up over the board.
    CloseHouseAd();
    UITripleTileWindow::Reopen();
    Engine::Get().Advance(3);
    if (auto wallet = Wallet()) wallet->model->eliminationsSinceAd = 0;
    over = false;
    taps = 0;
  };
  auto frame = [&](long long n) {
    if (tapping && n % 24 == 0 && !over) {
      int r = TapNextTile();
      taps += r > 0;
      over = r < 0;
    }
    if (tapping) Engine::Get().Step(Engine::kFixedDt);
  };
  PlayTwice(state, t, *painter, tapping, fresh, frame);
  if (tapping) state.counters["taps"] = static_cast<double>(taps);
  if (over) state.SetLabel("the level ran out of taps before the end");
}

void Level4Playing(benchmark::State& state) { Level4(state, true); }
void Level4Still(benchmark::State& state) { Level4(state, false); }
// A fixed number of frames, so every build draws the same taps: 20 taps of 24 frames.
BENCHMARK(Level4Playing)->Args({540, 960})->Iterations(480)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4Still)->Args({540, 960})->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4Playing)->Args({1080, 1920})->Iterations(480)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Level 4 under the ad pop-up of the twelfth elimination, or under the house ad it leads to (its
// interstitial asked for when the pop-up's 1.5 s are over), each frame stepped 1/60 s and drawn.
void Level4UnderAd(benchmark::State& state, bool houseAd) {
  OpenLevel4();
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto painter = MakePainter<Painter>(t);
  bool opened = false;
  auto open = [&] {
    CloseHouseAd();
    UITripleTileWindow::Reopen();
    Engine::Get().Advance(3);
    auto wallet = Wallet();
    opened = wallet != nullptr;
    if (!opened) return;
    wallet->model->eliminationsSinceAd = UIWalletWindow::kAdInterval - 1;
    WalletBridge::Get().OnTilesEliminated({0, 0, 0});
    // The pop-up has popped in; the house ad has come up over it.
    Engine::Get().Advance(houseAd ? 2.0 : 0.4);
  };
  PlayTwice(state, t, *painter, true, open, [](long long) { Engine::Get().Step(Engine::kFixedDt); });
  auto ads = Drive(R"({"cmd":"state","of":"ads"})");
  const bool showing = ads.contains("showing") && ads["showing"].is_string();
  if (!opened)
    state.SkipWithError("no wallet window over level 4");
  else if (showing != houseAd)
    state.SetLabel(houseAd ? "no house ad showed" : "an ad showed over the pop-up");
  CloseHouseAd();
}
void Level4AdPopUp(benchmark::State& state) { Level4UnderAd(state, false); }
void Level4HouseAd(benchmark::State& state) { Level4UnderAd(state, true); }
// The pop-up's second before its ad, and the house ad's first 2 s of countdown.
BENCHMARK(Level4AdPopUp)->Args({540, 960})->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4AdPopUp)->Args({1080, 1920})->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4HouseAd)->Args({540, 960})->Iterations(120)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Level4HouseAd)->Args({1080, 1920})->Iterations(120)->UseManualTime()->Unit(benchmark::kMicrosecond);

// After each settled tap the window asks the worker about the board; here each question is asked
// again by hand to time it: the main thread's part (the board's snapshot and the hand-over) and the
// wait for the answer.
void Level4DeadEndCheck(benchmark::State& state) {
  OpenLevel4();
  auto window = [] {
    return std::static_pointer_cast<UITripleTileWindow>(UIManager::Find(typeid(UITripleTileWindow)));
  };
  UITripleTileWindow::Reopen();
  Engine::Get().Advance(3);
  double mainSeconds = 0, maxAnswer = 0;
  long long asked = 0, restarts = 0;
  std::uint64_t maxStates = 0, states = 0;
  for (auto _ : state) {
    // A won or stuck level starts again: always level 4.
    if (!window() || window()->GetLevelIndex() != 4 || TapNextTile() < 0) {
      UserData::SetClassicLevel(4);
      UITripleTileWindow::Reopen();
      Engine::Get().Advance(3);
      ++restarts;
      TapNextTile();
    }
    Engine::Get().Advance(0.1 + Engine::kFixedDt);
    DeadEndHint* hint = window() ? window()->deadEndHint : nullptr;
    if (!hint) {
      state.SkipWithError("no dead-end hint in the window");
      break;
    }
    hint->WaitForTests();
    auto t0 = Clock::now();
    hint->Check();
    auto t1 = Clock::now();
    hint->WaitForTests();
    auto t2 = Clock::now();
    const double answer = std::chrono::duration<double>(t2 - t0).count();
    state.SetIterationTime(answer);
    mainSeconds += std::chrono::duration<double>(t1 - t0).count();
    maxAnswer = std::max(maxAnswer, answer);
    maxStates = std::max(maxStates, hint->LastStates());
    states += hint->LastStates();
    ++asked;
    Engine::Get().Advance(0.3);
  }
  state.counters["main_us"] = asked ? 1e6 * mainSeconds / asked : 0;
  state.counters["max_ms"] = 1e3 * maxAnswer;
  state.counters["states"] = asked ? double(states) / asked : 0;
  state.counters["max_states"] = static_cast<double>(maxStates);
  state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(Level4DeadEndCheck)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// --- the merge board ---------------------------------------------------------------------------------

// Stands where the merge window will, as the board's tests host it: a screen with the board and the
// input blocker; the board's other calls on it do nothing.
class BoardHost : public ChessboardWindow {
 public:
  Node* screen = nullptr;
  Node* mask = nullptr;
  Chessboard* board = nullptr;

  explicit BoardHost(Node* parent) {
    screen = parent->createChild("UIMergeBenchHost");
    screen->stretchToParent();
    screen->add<Canvas>();
    screen->add<Image>()->color = {0.17f, 0.23f, 0.33f, 1};
    Node* holder = screen->createChild("go_Chessboard");
    holder->rt.sizeDelta = {1080.f, 720.f};
    mask = screen->createChild("spr_Mask");
    mask->stretchToParent();
    mask->add<Image>()->color = {0, 0, 0, 0};
    mask->setActive(false);
    board = Chessboard::Create(holder, this);
  }
  ~BoardHost() override {
    Node::Destroy(screen);
    Node::FlushDestroyed();
  }
  bool GetMaskStatus() const override { return mask->activeSelf(); }
  void ShowMask() override { mask->setActive(true); }
  void CloseMask() override { mask->setActive(false); }
  void ResetCountTimerDontAnything(bool) override {}
  void HideGuideTip() override {}
  void HideFinger() override {}
  void FingerMove1() override {}
  void FingerMove2() override {}
  void FingerMove3() override {}
  void FingerMove5() override {}
  void ActiveBtnSend() override {}
  void CheckContainerPieceStatus() override {}
  void CloseOrganizeBoardBtn() override {}
  void SetSlideContainerOrOrganizeBoardCount() override {}
  void SaveProgressGameOfClassic() override {}
  void CheckIsNeedOrganizeBoard() override {}
  int BeginnerGuideIndex() const override { return -1; }
  int StepCount() const override { return steps_; }
  void SetStepCount(int v) override { steps_ = v; }
  int BatterCount() const override { return batter_; }
  void SetBatterCount(int v) override { batter_ = v; }

 private:
  int steps_ = 0, batter_ = 0;
};

}  // namespace

GameClassicData BusyBoard() {
  GameClassicData r = GameClassicData::Defaults();
  r.IsFirstGame = false;
  r.StartTarget = r.CurrentTarget = 5;
  r.EndTarget = 10;
  std::vector<ContainerData> containers;
  for (int i = 0; i < Chessboard::kContainerCount; ++i) {
    ContainerData d;
    d.Index = i;
    d.TypeEnum = i < Chessboard::kBaseCount ? 1 : 2;
    d.StatusEnum = static_cast<int>(ContainerStatusEnum::Normal);
    for (int g = 0, total = 0; g < 3 && total < 4; ++g) {
      int value = 1 + (i * 4 + g * 7) % 9, count = 1 + (i + g) % 3;
      d.Groups.push_back(
          {g == 0 && i % 3 == 0 ? 1 : 0, value, merge::PaletteSpriteForValue(value, 5), count});
      total += count;
    }
    containers.push_back(d);
  }
  r.Containers = containers;
  return r;
}

namespace {

// The open container with the fewest pieces, or null when none has room for n more.
ContainerPieces* Emptiest(Chessboard* board, int n) {
  ContainerPieces* best = nullptr;
  for (ContainerPieces* c : board->ListContainerPiece())
    if (c->IsOpen() && c->GetCurrentListPiecesCount() + n <= ContainerPieces::MaximumCapacity &&
        (!best || c->GetCurrentListPiecesCount() < best->GetCurrentListPiecesCount()))
      best = c;
  return best;
}

void TapContainer(Chessboard* board, ContainerPieces* c) {
  Node* n = board->node()->findDeep("Container_" + std::to_string(c->index));
  if (!n) return;
  Rect r = n->localRect();
  Input::Get().Tap(Engine::Get().root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
}

// Draws a busy merge board frame after frame: three pieces dealt into the emptiest container, the
// fullest container's top group lifted and put on the emptiest, and again; a board too full to go on
// is laid afresh. Only the drawing is timed; the script is played once untimed first.
void MergeBoardBusy(benchmark::State& state) {
  OpenLevel4();
  // The game's own screens step aside for the board's.
  Node* root = Engine::Get().root();
  std::vector<Node*> hidden;
  for (auto& c : root->children())
    if (c->activeSelf()) hidden.push_back(c.get());
  for (Node* c : hidden) c->setActive(false);
  auto host = std::make_unique<BoardHost>(root);
  Chessboard* board = host->board;
  const GameClassicData record = BusyBoard();
  Target t(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto painter = MakePainter<Painter>(t);
  View view = View::Fit(t.surface->w, t.surface->h);
  auto lay = [&] {
    GameClassicData r = record;
    board->InitChessboard(5, 10, &r);
    Engine::Get().Advance(1.2);
  };
  // Deal, lift, put down, over and over: each as soon as the board is quiet again, 0.2 s apart at
  // the least.
  ContainerPieces* lifted = nullptr;
  long long ops = 0, last = -100;
  int next = 0;
  const int values[] = {3, 7, 2, 9, 4, 4, 6, 1, 8, 5};
  auto frame = [&](long long n) {
    if (n - last >= 12 && !board->IsBusy() && !host->GetMaskStatus()) {
      last = n;
      if (next == 0) {
        ContainerPieces* to = Emptiest(board, 3);
        if (!to || to->GetCurrentListPiecesCount() > 7) {
          lay();
        } else {
          std::vector<DealtPiece> pieces;
          pieces.reserve(3);
          for (int k = 0; k < 3; ++k) pieces.push_back({values[(ops + k) % 10], k == 0 && ops % 4 == 0});
          host->ShowMask();
          board->MakeDealtGroup(pieces, {0, -4, 0})->GroupMoveToNewContainerOfSendCard(to, board);
          ++ops;
        }
      } else if (next == 1) {
        for (ContainerPieces* c : board->ListContainerPiece())
          if (c->IsOpen() && c->GetCurrentListPiecesCount() > 0 &&
              (!lifted || c->GetCurrentListPiecesCount() > lifted->GetCurrentListPiecesCount()))
            lifted = c;
        if (lifted) TapContainer(board, lifted);
      } else if (lifted) {
        ContainerPieces* to = Emptiest(board, 1);
        TapContainer(board, to && to != lifted ? to : lifted);
        lifted = nullptr;
        ++ops;
      }
      next = (next + 1) % 3;
    }
    Engine::Get().Step(Engine::kFixedDt);
  };
  Random::Shared().Seed(7);
  lay();
  for (long long n = 0; n < static_cast<long long>(state.max_iterations); ++n) {
    frame(n);
    painter->Draw(root, view);
    SDL_RenderFlush(t.renderer);
  }
  // The last operation lands before the board is laid again.
  for (int i = 0; i < 600 && (board->IsBusy() || host->GetMaskStatus()); ++i)
    Engine::Get().Step(Engine::kFixedDt);
  Random::Shared().Seed(7);
  lay();
  ops = 0;
  last = -100;
  next = 0;
  lifted = nullptr;
  painter->Draw(root, view);
  SDL_RenderFlush(t.renderer);
  DrawFrames(state, t, *painter, frame);
  state.counters["operations"] = static_cast<double>(ops);
  painter.reset();
  host.reset();
  for (Node* c : hidden) c->setActive(true);
}
// 480 frames: 8 s of play.
BENCHMARK(MergeBoardBusy)->Args({540, 960})->Iterations(480)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MergeBoardBusy)
    ->Args({1080, 1920})
    ->Iterations(480)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
