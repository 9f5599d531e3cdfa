#include "engine/loop/App.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Replay.h"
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

// --- Replays: the one being played, and how it ended. ---

struct Playback {
  std::unique_ptr<ReplayPlayer> player;
  std::filesystem::path tempProfile;  // made for the replay, removed at the end
  bool ended = false, matched = false;
  std::string why;
};
Playback& playback() {
  static Playback p;
  return p;
}

// A replay plays in a profile of its own: the player's saves are never touched.
std::filesystem::path MakeTempProfile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tilemerge-replay-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void RegisterReplayState() {
  Driver::Get().RegisterState("replay", [] {
    const ReplayRecorder& rec = ReplayRecorder::Get();
    const ReplayFile log = rec.Session();
    Driver::Json a;
    a["ok"] = true;
    a["recording"] = rec.recording();
    a["frames"] = log.endFrame;
    a["events"] = log.events.size();
    a["truncated"] = log.truncated;
    const Playback& p = playback();
    if (p.player) {
      a["replay"] = {{"file", opts().replay},
                     {"frames", p.player->file().endFrame},
                     {"events", p.player->file().events.size()},
                     {"played", p.player->frame()},
                     {"ended", p.ended},
                     {"matched", p.ended ? Driver::Json(p.matched) : Driver::Json(nullptr)},
                     {"why", p.why}};
    } else {
      a["replay"] = nullptr;
    }
    return a;
  });
}

// The end check, said where the person who asked for the replay sees it.
void ReportReplay(const Options& o) {
  Playback& p = playback();
  p.player->Finish();
  p.ended = true;
  p.matched = p.player->EndMatches(&p.why);
  const ReplayFile& f = p.player->file();
  if (!p.matched) {
    std::cerr << "tilemerge: the replay " << o.replay << " did not end in the recorded state: " << p.why
              << '\n';
  } else {
    Log::Infof("replay: {0} frames and {1} events played; the stored settings are as recorded", f.endFrame,
               f.events.size());
    if (!o.drive && !o.quiet)
      std::cerr << "tilemerge: the replay " << o.replay << " played " << f.endFrame << " frames and "
                << f.events.size() << " events and ended in the recorded state\n";
  }
}

// The end of every run: the pause notice (which saves; the driver gives its own), the recording asked
// for, the replay's profile.
int EndRun(const Options& o, int rc) {
  if (!o.drive) Engine::Get().NotifyPause(true);
  // The driver's quit has said whether its save landed; every other end says it here.
  if (!o.drive && !SettingsStore::Get().Flush()) {
    Log::Error("the final save failed; the last changes are not on disk");
    std::cerr << "tilemerge: the final save failed; the last changes are not on disk\n";
    rc = rc ? rc : 1;
  }
  if (!o.record.empty()) {
    std::string error;
    if (!ReplayRecorder::Get().Session().Write(o.record, &error)) {
      std::cerr << "tilemerge: the session could not be recorded: " << error << '\n';
      rc = rc ? rc : 1;
    }
  }
  Playback& p = playback();
  if (!p.tempProfile.empty()) {
    SettingsStore::Get().Close();
    std::error_code ec;
    std::filesystem::remove_all(p.tempProfile, ec);
  }
  if (p.player && p.ended && !p.matched) rc = rc ? rc : 1;
  return rc;
}

}  // namespace

void App::SetPresenterFactory(PresenterFactory f) { factory() = std::move(f); }
const Options& App::options() { return opts(); }

bool App::Init(const Options& o, const std::string& argv0) {
  opts() = o;
  Log::SetStderrLevel(StderrLogLevel(o));
  std::optional<ReplayFile> replay;
  if (!o.replay.empty()) {
    std::string why;
    replay = ReplayFile::Load(o.replay, &why);
    if (!replay) {
      std::cerr << argv0 << ": " << o.replay << " cannot be played: " << why << '\n';
      return false;
    }
    if (o.profileDir.empty()) {
      playback().tempProfile = MakeTempProfile();
      if (playback().tempProfile.empty()) {
        std::cerr << argv0 << ": no temporary folder to play the replay in\n";
        return false;
      }
      Paths::SetProfileDir(playback().tempProfile);
    }
  }
  if (!o.profileDir.empty()) Paths::SetProfileDir(o.profileDir);
  // A file that may grow no more (a quota, ulimit -f) must fail the write, not kill the game unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  // One game per profile, settled before this copy touches anything of it, its log included.
  const std::string settings = (Paths::DataHome() / "settings.sqlite").string();
  if (!SettingsStore::Get().Lock(settings)) {
    if (SettingsStore::Get().lastOpenError() == SettingsStore::OpenError::InUse)
      std::cerr << argv0 << ": the profile is in use by another copy of the game (" << settings << ")\n";
    else
      std::cerr << argv0 << ": the profile cannot be locked against another copy of the game (" << settings
                << ".lock)\n";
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
  const std::uint64_t seed = o.seed ? *o.seed : std::random_device{}();
  Random::Shared().Seed(seed);
  Log::Info("data folder: " + data->string());
  // Every session records itself from here, before the first frame; a replay starts where its
  // recording started.
  if (replay) {
    playback().player = std::make_unique<ReplayPlayer>(*replay);
    playback().player->Prepare();
    ReplayRecorder::Get().BeginFrom(*replay);
  } else {
    ReplayRecorder::Get().Begin(o, seed, !Device::HeadlessRun(o));
  }
  RegisterReplayState();
  return true;
}

namespace {
// The pause notice saves; an exit code of 0 says it reached the disk.
}  // namespace

int App::Run(const Options& o) {
  Engine& e = Engine::Get();
  Playback& p = playback();
  int rc = 0;
  if (p.player && !o.windowed) {
    p.player->PlayAll();
    ReportReplay(o);
  }
  if (o.drive) return EndRun(o, Driver::Get().Run(std::cin, std::cout));
  if (o.headless || o.advance || !o.screenshot.empty()) {
    e.Advance(o.advance.value_or(0));
    if (!o.screenshot.empty() && !HeadlessScreenshot(e.root(), o.screenshot)) {
      std::cerr << "tilemerge: cannot write the screenshot " << o.screenshot << '\n';
      rc = 1;
    }
    return EndRun(o, rc);
  }
  if (!factory()) {
    std::cerr << "tilemerge: this build has no window; use --headless or --drive\n";
    return 1;
  }
  auto presenter = factory()(o);
  if (!presenter) return 1;
  ReplayPlayer* replaying = p.player && !p.ended ? p.player.get() : nullptr;
  if (replaying) replaying->KeepOutOtherInput(true);
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  double waited = 0, owed = 0;
  while (!e.quitRequested()) {
    if (!presenter->PumpEvents(e)) break;
    auto now = clock::now();
    if (replaying) {
      // A replay in the window goes at its recorded pace; play goes on from where it ends.
      const float dt = replaying->StepOne();
      presenter->Present(e.root());
      if (replaying->Done()) {
        ReportReplay(o);
        replaying->KeepOutOtherInput(false);
        replaying = nullptr;
        last = clock::now();
        continue;
      }
      auto left = std::chrono::duration<double>(dt) - (clock::now() - now);
      if (left.count() > 0) std::this_thread::sleep_for(left);
      continue;
    }
    // Components see the true elapsed time, idle waits included; but a stall (a debugger, a suspended
    // laptop) must not jump the game forward by minutes. The time is stepped in whole ticks of the
    // virtual clock's frame, so a recorded session steps the same when it is played back.
    owed += std::min(std::chrono::duration<double>(now - last).count(), waited + 0.1);
    last = now;
    waited = 0;
    const int ticks = static_cast<int>(std::floor(owed / Engine::kFixedDt + 0.5));
    if (ticks > 0) {
      owed -= ticks * static_cast<double>(Engine::kFixedDt);
      ReplayRecorder::Get().BeforeStep();
      e.Step(static_cast<float>(ticks) * Engine::kFixedDt);
    }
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
  return EndRun(o, 0);
}

}  // namespace eng
