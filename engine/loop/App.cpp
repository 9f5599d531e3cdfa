#include "engine/loop/App.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "engine/driver/Driver.h"
#include "engine/res/Resources.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "engine/util/Random.h"

namespace eng {
namespace {
PresenterFactory& factory() {
  static PresenterFactory f;
  return f;
}
Options& opts() {
  static Options o;
  return o;
}
}  // namespace

void App::SetPresenterFactory(PresenterFactory f) { factory() = std::move(f); }
const Options& App::options() { return opts(); }

bool App::Init(const Options& o, const std::string& argv0) {
  opts() = o;
  if (o.quiet || o.drive) Log::SetStderrLevel(LogLevel::Warning);
  if (!o.profileDir.empty()) Paths::SetProfileDir(o.profileDir);
  // A file that may grow no more (a quota, ulimit -f) must fail the write, not kill the game unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  // One game per profile, settled before this copy touches anything of it, its log included.
  const std::string settings = (Paths::DataHome() / "settings.sqlite").string();
  if (!SettingsStore::Get().Lock(settings)) {
    std::cerr << argv0 << ": the profile is in use by another copy of the game (" << settings << ")\n";
    return false;
  }
  Log::OpenFile(Paths::StateHome() / "tilemerge.log");
  std::string err;
  auto data = Paths::FindDataDir(o.dataDir, Paths::ExecutableDir(), &err);
  if (!data) {
    std::cerr << argv0 << ": " << err << '\n';
    return false;
  }
  Resources::Get().SetDataDir(*data);
  SettingsStore::Get().Open(settings);
  if (o.seed)
    Random::Shared().Seed(*o.seed);
  else
    Random::Shared().Seed(std::random_device{}());
  Log::Info("data folder: " + data->string());
  return true;
}

namespace {
// The pause notice saves; an exit code of 0 says it reached the disk.
int SaveAndExit(int rc) {
  Engine::Get().NotifyPause(true);
  if (SettingsStore::Get().Flush()) return rc;
  Log::Error("the final save failed; the last changes are not on disk");
  std::cerr << "tilemerge: the final save failed; the last changes are not on disk\n";
  return rc ? rc : 1;
}
}  // namespace

int App::Run(const Options& o) {
  Engine& e = Engine::Get();
  if (o.drive) return Driver::Get().Run(std::cin, std::cout);
  if (o.headless || o.advance || !o.screenshot.empty()) {
    e.Advance(o.advance.value_or(0));
    int rc = 0;
    if (!o.screenshot.empty() && !HeadlessScreenshot(e.root(), o.screenshot)) {
      std::cerr << "tilemerge: cannot write the screenshot " << o.screenshot << '\n';
      rc = 1;
    }
    return SaveAndExit(rc);
  }
  if (!factory()) {
    std::cerr << "tilemerge: this build has no window; use --headless or --drive\n";
    return 1;
  }
  auto presenter = factory()(o);
  if (!presenter) return 1;
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  double waited = 0;
  while (!e.quitRequested()) {
    if (!presenter->PumpEvents(e)) break;
    auto now = clock::now();
    // Components see the true elapsed time, idle waits included; but a stall (a debugger, a suspended
    // laptop) must not jump the game forward by minutes.
    float dt = std::min(std::chrono::duration<float>(now - last).count(), float(waited) + 0.1f);
    last = now;
    waited = 0;
    e.Step(dt);
    presenter->Present(e.root());
    if (!e.Busy()) {
      waited = std::min(e.NextDue(), 1.0);
      presenter->WaitEvents(waited);
    } else {
      auto frame = std::chrono::duration<double>(1.0 / std::max(1, e.targetFrameRate));
      auto spent = clock::now() - now;
      if (spent < frame) std::this_thread::sleep_for(frame - spent);
    }
  }
  return SaveAndExit(0);
}

}  // namespace eng
