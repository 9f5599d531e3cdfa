#include "engine/loop/App.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/driver/DriverPage.h"
#endif

#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/FramePacer.h"
#include "engine/loop/Replay.h"
#include "engine/loop/ReplayFormat.h"
#include "engine/loop/WakePlan.h"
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
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "tilemerge-replay-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void RemoveTempProfile() {
  Playback& p = playback();
  if (p.tempProfile.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(p.tempProfile, ec);
  p.tempProfile.clear();
}

// Whether a data folder holds a player's saves: anything in it.
bool HoldsSaves(const std::filesystem::path& data) {
  std::error_code ec;
  return std::filesystem::is_directory(data, ec) && !std::filesystem::is_empty(data, ec);
}

// A --record file the end of the run can write: a regular file or none, in a folder that exists
// (a mistyped folder is said now, not made).
bool RecordTargetUsable(const std::filesystem::path& file, std::string* why) {
  if (!ReplayTargetWritable(file, why)) return false;
  std::error_code ec;
  const std::filesystem::path folder = file.parent_path();
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
  *why = "the folder " + folder.string() + " does not exist";
  return false;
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
    RemoveTempProfile();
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
  // Refused before anything is played: the end of the run would be too late to say so.
  if (std::string why; !o.record.empty() && !RecordTargetUsable(o.record, &why)) {
    std::cerr << argv0 << ": cannot record the session: " << why << '\n';
    RemoveTempProfile();
    return false;
  }
  if (!o.profileDir.empty()) Paths::SetProfileDir(o.profileDir);
  if (replay && !o.profileDir.empty() && !o.force && HoldsSaves(Paths::DataHome())) {
    // The replay starts from its own stored settings, which would replace the player's.
    std::cerr << argv0 << ": the profile " << o.profileDir
              << " holds saves that the replay would replace; give --force to play it there anyway\n";
    return false;
  }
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
    RemoveTempProfile();
    return false;
  }
  Log::OpenFile(Paths::StateHome() / "tilemerge.log");
  // What a killed run was writing when it stopped.
  if (!o.record.empty() && RemoveStaleReplayPart(o.record))
    Log::Info("replay: removed the half-written " + ReplayPartOf(o.record).string() + " a stopped run left");
  ReplayRecorder::RemoveStaleParts();
  std::string err;
  auto data = Paths::FindDataDir(o.dataDir, Paths::ExecutableDir(), &err);
  if (!data) {
    std::cerr << argv0 << ": " << err << '\n';
    RemoveTempProfile();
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
  // Without a window the screen takes the shape a window of --window's size would give it; a replay's
  // own shape comes with its first frame.
  if (Device::HeadlessRun(o)) Engine::Get().ShapeScreen(o.windowW, o.windowH);
  return true;
}

namespace {

// One turn of the windowed loop: events, then the replay's frame or the real time gone by in whole
// ticks, then drawing. The pause before the next turn is the caller's: the desktop sleeps or waits
// for events as Turn says, a browser runs one turn per animation frame.
class WindowLoop {
 public:
  using Clock = std::chrono::steady_clock;
  WindowLoop(const Options& o, std::unique_ptr<Presenter> presenter, ReplayPlayer* replaying)
      : o_(o), presenter_(std::move(presenter)), replaying_(replaying) {
    if (replaying_) replaying_->KeepOutOtherInput(true);
  }
  const Options& options() const { return o_; }

  // False once the game is to end.
  bool Turn() {
    Engine& e = Engine::Get();
    sleep_ = {};
    wait_ = 0;
    if (e.quitRequested()) return false;
    auto now = Clock::now();
    if (replaying_) {
      if (!presenter_->PumpEvents(e)) return false;
      // A replay in the window goes at its recorded pace; play goes on from where it ends.
      const float dt = replaying_->StepOne();
      presenter_->Present(e.root());
      if (replaying_->Done()) {
        ReportReplay(o_);
        replaying_->KeepOutOtherInput(false);
        replaying_ = nullptr;
        last_ = Clock::now();
        return true;
      }
      auto left = std::chrono::duration<double>(dt) - (Clock::now() - now);
      if (left.count() > 0) sleep_ = left;
      return true;
    }
    // Components see the true elapsed time, idle waits included, stepped tick by tick as if the loop
    // had run every frame while it slept: every timing comes out as on the virtual clock, and a
    // recorded session steps the same when it is played back (FramePacer.h).
    const int ticks = pacer_.Owe(std::chrono::duration<double>(now - last_).count());
    last_ = now;
    // The input that came meanwhile lands in the last tick, the frame of now.
    for (int i = 1; i < ticks; ++i) StepTick();
    if (!presenter_->PumpEvents(e)) return false;
    if (ticks > 0) StepTick();
    presenter_->Present(e.root());
    const FramePacer::Pause pause = pacer_.After(std::chrono::duration<double>(Clock::now() - now).count(),
                                                 PlanWake(e.root()), e.targetFrameRate);
    sleep_ = std::chrono::duration<double>(pause.sleep);
    wait_ = pause.wait;
    return true;
  }

  static void StepTick() {
    ReplayRecorder::Get().BeforeStep();
    Engine::Get().Step(Engine::kFixedDt);
  }

  // The pause Turn asked for: a sleep to the frame's pace, or a wait for events until the next due.
  void Pause() {
    if (sleep_.count() > 0) std::this_thread::sleep_for(sleep_);
    if (wait_ > 0) presenter_->WaitEvents(wait_);
  }

 private:
  const Options o_;  // a copy: in a browser, main's frame is gone while the loop runs
  std::unique_ptr<Presenter> presenter_;
  ReplayPlayer* replaying_;
  Clock::time_point last_ = Clock::now();
  FramePacer pacer_;
  std::chrono::duration<double> sleep_{};
  double wait_ = 0;
};

#ifdef __EMSCRIPTEN__
// A page opened with ?drive: the clock moves only by the driver's commands, as under --drive, and the
// commands come through the page's tilemergeDrive (DriverPage.h). Each animation frame delivers the
// page's own input (touch, mouse, keys) and draws what changed, so the canvas shows the driven game
// and can be played into between two commands. The driver's quit ends the run as stdin's end does.
struct PageDrive {
  Options o;
  std::unique_ptr<Presenter> presenter;
};

int RunPageDriven(const Options& o) {
  auto drive = std::make_unique<PageDrive>(PageDrive{o, factory() ? factory()(o) : nullptr});
  InstallPageDriver();
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* d = static_cast<PageDrive*>(arg);
        Engine& e = Engine::Get();
        bool on = !Driver::Get().quitRequested() && !e.quitRequested();
        if (on && d->presenter) on = d->presenter->PumpEvents(e);
        if (on) {
          if (d->presenter) d->presenter->Present(e.root());
          return;
        }
        emscripten_cancel_main_loop();
        e.NotifyPause(true);
        const bool saved = SettingsStore::Get().Flush();
        if (!saved) Log::Error("driver: the final save failed; the last changes are not on disk");
        const std::unique_ptr<PageDrive> ended(d);
        EndRun(d->o, saved ? 0 : 1);
      },
      drive.release(), 0, true);
  return 0;
}
#endif

}  // namespace

int App::Run(const Options& o) {
  Engine& e = Engine::Get();
  Playback& p = playback();
  int rc = 0;
  if (p.player && !o.windowed) {
    p.player->PlayAll();
    ReportReplay(o);
  }
#ifdef __EMSCRIPTEN__
  if (o.drive) return RunPageDriven(o);
#endif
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
  auto loop =
      std::make_unique<WindowLoop>(o, std::move(presenter), p.player && !p.ended ? p.player.get() : nullptr);
#ifdef __EMSCRIPTEN__
  // The browser calls a turn once per animation frame; main returns to it at once and the loop, kept
  // alive past main, ends the run when the game quits.
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* l = static_cast<WindowLoop*>(arg);
        if (l->Turn()) return;
        emscripten_cancel_main_loop();
        EndRun(l->options(), 0);
      },
      loop.release(), 0, true);
  return 0;
#else
  while (loop->Turn()) loop->Pause();
  return EndRun(o, 0);
#endif
}

}  // namespace eng
