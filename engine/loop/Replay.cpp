/*
 * Records the running session into memory and plays a recorded one back. The recorder copies the
 * start state, then listens to the frame, pause, input and driver signals and appends them to one
 * ReplayFile, with frames counted from its own start. The player writes a file's start state back,
 * then for each frame hands over the events due and steps the engine by the recorded length. Both
 * work on the same global clock, network override and settings store, so the start (Begin,
 * BeginFrom, Prepare) has to come before the first frame. Session and EndMatches describe the end
 * through the same EndStates, which makes the two comparable.
 */
#include "engine/loop/Replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <vector>

#include "engine/core/Input.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/res/Resources.h"
#include "engine/util/DateTime.h"
#include "engine/util/FileRead.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// The system's clock, not DateTime: BeforeStep compares the two, and DateTime is overridden once a
// recording has begun.
std::int64_t SystemUtcSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Seconds east of UTC in force at that moment, so summer time counts if it applied then. A time
// that cannot be converted gives 0.
long UtcOffsetAt(std::int64_t utc) {
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// A fixed zone of that offset, as POSIX spells it (the sign is west of UTC).
std::string ZoneOfOffset(long offset) {
  // The sign is taken apart from the digits, as dividing a negative offset would put a minus into
  // each part. An offset of 7200 gives west -7200 and "<RPL>-02:00:00"; one of -12600 gives
  // "<RPL>+03:30:00".
  const long west = -offset, a = std::labs(west);
  char buf[48];
  std::snprintf(buf, sizeof buf, "<RPL>%c%02ld:%02ld:%02ld", west < 0 ? '-' : '+', a / 3600, a / 60 % 60,
                a % 60);
  return buf;
}

bool RealReachability() { return Network::SystemReachable(); }

// What the driver tells of the boards now.
nlohmann::json EndStates() {
  nlohmann::json states = nlohmann::json::object();
  for (const char* name : kReplayEndStates) {
    // Asked through the driver's own line interface, so the recording and the check after a replay
    // see the same answers in the same form.
    nlohmann::json ask = {{"cmd", "state"}, {"of", name}};
    states[name] = ParseOrNull(Driver::Get().HandleLine(ask.dump()));
  }
  return states;
}

}  // namespace

// Headless is settled before the file is read, so it holds even when the load fails; the other
// options change only after a good load. The reason for a failure is dropped here (null error).
void ApplyReplayOptions(const std::string& file, Options& o) {
  if (!o.windowed) o.headless = true;
  auto r = ReplayFile::Load(file, nullptr);
  if (!r) return;
  o.seed = r->seed;
  o.lang = r->lang;
  // Reachability as it was, pinned: the device services take it from here.
  o.online = r->online.value_or(r->network);
  o.noAds = r->noAds;
  o.clearData = r->clearData;
}

// --- Recording. ---

ReplayRecorder& ReplayRecorder::Get() {
  static ReplayRecorder r;
  return r;
}

// Reset comes first because it drops the listeners and the flags of an earlier log; Listen comes
// last, so nothing is logged before the start state is complete.
void ReplayRecorder::Begin(const Options& o, std::uint64_t seed, bool pinOutside) {
  Reset();
  log_.seed = seed;
  // The language actually used is stored, not the empty option: a replay on a system with another
  // language then still gets this one.
  log_.lang = o.lang.empty() ? DeviceInfo::SystemLanguage() : o.lang;
  log_.online = o.online;
  log_.noAds = o.noAds;
  log_.clearData = o.clearData;
  // Read before the override below is set from it. The offset is taken at this same moment, and
  // Prepare turns it into a fixed zone.
  log_.startTime = DateTime::NowUtcSeconds();
  log_.utcOffset = UtcOffsetAt(log_.startTime);
  log_.network = o.online.value_or(RealReachability());
  // The device's id is drawn from the system's randomness the first time it is asked for: drawn now,
  // it is part of the start instead of a difference at the end.
  DeviceInfo::UniqueId();
  // Taken after UniqueId above, so whatever that call stores is already in the recorded start.
  log_.store = SettingsStore::Get().All();
  for (const char* name : kReplayConfigFiles)
    log_.files[name] = ReadFileUpTo(Paths::ConfigHome() / name, 1u << 20);
  // The game's clock follows the frames from here on, as it will in the replay; the window keeps it
  // with the wall clock (BeforeStep).
  if (!DateTime::HasOverride()) DateTime::SetOverride(log_.startTime);
  // Without this flag BeforeStep neither follows the system's clock nor polls its network. When
  // --online or --offline was given, the network is not overridden here and not polled later.
  pinned_ = pinOutside;
  if (pinned_ && !o.online) Network::SetOverride(log_.network);
  Listen();
}

// Keeps the seed, options, store and files of the given replay and empties what this session will
// produce itself. Reset leaves pinned_ false, so BeforeStep adds no time or network changes of the
// real system to this log.
void ReplayRecorder::BeginFrom(const ReplayFile& start) {
  Reset();
  log_ = start;
  // What this session records is written in this build's format, whatever the replay's was.
  log_.version = ReplayFile::kVersion;
  log_.frames.clear();
  log_.events.clear();
  log_.truncated = false;
  log_.endFrame = 0;
  log_.endStore.clear();
  Listen();
}

// Frame numbers are relative to startFrame_, so a log may begin after the engine has already run
// some frames. The listeners below share token_, and resetting it disconnects them together.
void ReplayRecorder::Listen() {
  recording_ = true;
  startFrame_ = Engine::Get().frameCount();
  frames_ = 0;
  closedSeconds_ = 0;
  Engine& e = Engine::Get();
  e.onFrame.Add(
      [this](float dt) {
        // The listener stays connected after the log has filled up; this check makes it do nothing
        // from then on.
        if (!recording_) return;
        // Equal frame lengths in a row are kept as one run: frames of 1/60, 1/60 and 1/30 s become
        // {1/60, 2} and {1/30, 1}.
        auto& runs = log_.frames;
        // The seconds summed run by run, as a replay is checked: the log stops where a replay must.
        const bool same = !runs.empty() && runs.back().dt == dt;
        // The length the run would have with this frame in it, so the limits are tested before the
        // log is touched.
        const long count = same ? runs.back().count + 1 : 1;
        // The time of the runs before the one this frame belongs to. With nothing closed yet and
        // {0.5, 4} as the last run, a frame of 0.25 closes that run at 2.0 s, and the test below
        // sees 2.0 + 0.25. Adding dt frame by frame could round differently from Parse, which adds
        // dt times count for each run.
        const double closed = same || runs.empty()
                                  ? closedSeconds_
                                  : closedSeconds_ + static_cast<double>(runs.back().dt) *
                                                         static_cast<double>(runs.back().count);
        const bool fits =
            frames_ < ReplayFile::kMaxFrames &&
            closed + static_cast<double>(dt) * static_cast<double>(count) <= ReplayFile::kMaxSeconds;
        if (fits && same) {
          ++runs.back().count;
          ++frames_;
        } else if (fits && runs.size() < kMaxFrameRuns) {
          // Moves only when a new run begins; while a run grows, its share is worked out afresh
          // from its count.
          closedSeconds_ = closed;
          runs.push_back({dt, 1});
          ++frames_;
        } else {
          // Also reached when the time would fit but a new frame length needs a run beyond
          // kMaxFrameRuns. Clearing recording_ stops the events too, so frames and events end at
          // the same place.
          log_.truncated = true;
          recording_ = false;
          Log::Warn("replay: the session log is full; it is not recorded further");
        }
      },
      token_);
  e.onApplicationPause.Add(
      [this](bool paused) {
        ReplayEvent ev;
        ev.kind = ReplayEvent::Kind::Pause;
        ev.flag = paused;
        Add(ev);
      },
      token_);
  Input::Get().onInput.Add(
      [this](const InputRecord& r) {
        ReplayEvent ev;
        switch (r.kind) {
          case InputRecord::Kind::PointerDown:
            ev.kind = ReplayEvent::Kind::PointerDown;
            break;
          case InputRecord::Kind::PointerUp:
            ev.kind = ReplayEvent::Kind::PointerUp;
            break;
          case InputRecord::Kind::Key:
            ev.kind = ReplayEvent::Kind::Key;
            break;
          case InputRecord::Kind::Text:
            ev.kind = ReplayEvent::Kind::Text;
            break;
          case InputRecord::Kind::PointerMove:
            ev.kind = ReplayEvent::Kind::PointerMove;
            break;
          case InputRecord::Kind::Wheel:
            ev.kind = ReplayEvent::Kind::Wheel;
            break;
        }
        // The fields are copied whatever the kind; ToJson writes only those that belong to it.
        ev.point = r.point;
        ev.notches = r.notches;
        ev.key = static_cast<int>(r.key);
        // Matters for keys: Deliver passes the root node when it is set and null when it is not.
        ev.flag = r.routed;
        ev.text = r.text;
        Add(ev);
      },
      token_);
  Driver::Get().onReplayed.Add(
      [this](const nlohmann::json& cmd) {
        ReplayEvent ev;
        ev.kind = ReplayEvent::Kind::Command;
        // The command is kept as a whole object, since Deliver sends it back to the driver as a
        // line.
        ev.command = cmd;
        Add(ev);
      },
      token_);
}

// Stamps the event with the frames passed since the log's start: an input at engine frame 13 in a
// log begun at 10 gets frame 3, and the player delivers it once its own frame_ is 3, before the
// next step.
void ReplayRecorder::Add(ReplayEvent e) {
  if (!recording_) return;
  if (log_.events.size() >= kMaxEvents) {
    log_.truncated = true;
    recording_ = false;
    Log::Warn("replay: the session log is full; it is not recorded further");
    return;
  }
  e.frame = Engine::Get().frameCount() - startFrame_;
  log_.events.push_back(std::move(e));
}

// The player calls this as well, so loads are drained at the same point of the frame in a
// recording and in its replay. The rest is for a pinned recording only.
void ReplayRecorder::BeforeStep() {
  // Every load filed so far is read before the frame pumps the finished ones.
  Resources& res = Resources::Get();
  if (res.PendingAsync() > 0) res.WaitIdleForTests();
  if (!pinned_ || !recording_) return;
  // A jump of the wall clock (a suspend, a clock set by hand) moves the game's clock with it.
  const std::int64_t now = SystemUtcSeconds();
  if (std::llabs(now - DateTime::NowUtcSeconds()) > 2) {
    DateTime::SetOverride(now);
    ReplayEvent ev;
    ev.kind = ReplayEvent::Kind::Time;
    ev.time = now;
    Add(ev);
  }
  // Reachability is asked of the system once a second, as the game would see it change.
  const double t = Engine::Get().time();
  // Skipped when the options fixed the network. The time is the engine's own, and nextNetworkPoll_
  // starts at 0.
  if (!log_.online && t >= nextNetworkPoll_) {
    nextNetworkPoll_ = t + 1.0;
    const bool up = RealReachability();
    // Only a change is logged, not each poll, so a steady network adds no events.
    if (Network::Override() != up) {
      Network::SetOverride(up);
      ReplayEvent ev;
      ev.kind = ReplayEvent::Kind::Network;
      ev.flag = up;
      Add(ev);
    }
  }
}

// Works on a copy, so the log can go on growing after a save. endFrame is the sum of the runs,
// which Parse checks when the file is read back.
ReplayFile ReplayRecorder::Session() const {
  ReplayFile f = log_;
  f.endFrame = f.FrameCount();
  f.endStore = SettingsStore::Get().All();
  f.endStates = EndStates();
  // A log that stopped growing has fewer frames than the run: its end is where it stopped.
  if (f.truncated) {
    // The store and the boards have moved on since the log stopped, so their present state would
    // not belong to its last frame. EndMatches refuses such a file by its truncated flag.
    f.endStore.clear();
    f.endStates = nlohmann::json::object();
  }
  return f;
}

std::optional<fs::path> ReplayRecorder::SaveSession(std::string* error) const {
  const LocalDateTime t = DateTime::NowLocal();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  const fs::path dir = SessionFolder();
  fs::path file = dir / (std::string("replay-") + stamp + ".json");
  std::error_code ec;
  // The result is not looked at: if the folder could not be made, Write fails at opening its part
  // and gives the reason.
  CreatePrivateFolders(dir, ec);
  // A second save within the same second gets "-2" after the stamp, the next "-3", up to "-99".
  for (int n = 2; fs::exists(file, ec) && n < 100; ++n)
    file = dir / (std::string("replay-") + stamp + "-" + std::to_string(n) + ".json");
  if (!Session().Write(file, error)) {
    Log::Warn("replay: the session could not be saved: " + (error ? *error : std::string()));
    return std::nullopt;
  }
  Log::Info("replay: the session was saved to " + file.string());
  // Only after a good save, so a failed one never costs an older replay.
  PruneSessions();
  return file;
}

int ReplayRecorder::PruneSessions() {
  std::vector<fs::path> saved;
  std::error_code ec;
  // A folder that does not exist sets ec, so the loop does not run and the result is 0.
  for (fs::directory_iterator it(SessionFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    // Kept apart from ec, which the loop tests: one entry whose type cannot be read must not end
    // the listing.
    std::error_code kind;
    // Only what SaveSession names; anything else a player put there is theirs.
    if (name.rfind("replay-", 0) == 0 && p.extension() == ".json" && it->is_regular_file(kind))
      saved.push_back(p);
  }
  if (saved.size() <= static_cast<std::size_t>(kSessionsKept)) return 0;
  // "replay-YYYYMMDD-HHMMSS[-N].json": the name orders by time, -N after the plain name of that second.
  auto key = [](const fs::path& p) {
    // "replay-" plus the stamp is 22 characters, and position 22 holds the dash before N.
    // Comparing the length of N before its text puts "2" ahead of "10", which plain text order
    // would not; the name without N has length 0 and comes first.
    std::string stem = p.stem().string();
    std::string second = stem.substr(0, std::min<std::size_t>(stem.size(), 22));
    std::string n = stem.size() > 23 ? stem.substr(23) : "";
    return std::make_tuple(second, n.size(), n);
  };
  std::sort(saved.begin(), saved.end(),
            [&](const fs::path& a, const fs::path& b) { return key(a) < key(b); });
  int removed = 0;
  // The list is sorted oldest first, so with 23 files the indexes 0 to 2 are removed and 20 stay.
  for (std::size_t i = 0; i + kSessionsKept < saved.size(); ++i)
    if (fs::remove(saved[i], ec)) ++removed;
  if (removed)
    Log::Infof("replay: removed {0} older saved replays, keeping the newest {1}", removed, kSessionsKept);
  return removed;
}

fs::path ReplayRecorder::SessionFolder() { return Paths::StateHome() / "replays"; }

int ReplayRecorder::RemoveStaleParts() {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(SessionFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // stem() takes off only the last extension: "a.json.part" gives "a.json", from which
    // RemoveStaleReplayPart builds the part's name again and checks that it is a regular file.
    if (p.extension() == ".part" && RemoveStaleReplayPart(p.parent_path() / p.stem())) ++removed;
  }
  if (removed) Log::Infof("replay: removed {0} half-written replays a stopped run left", removed);
  return removed;
}

// The frame counters are not cleared here; Listen sets them whenever a new log starts.
void ReplayRecorder::Reset() {
  token_.Reset();
  log_ = ReplayFile();
  recording_ = false;
  pinned_ = false;
  nextNetworkPoll_ = 0;
}

// --- Playing. ---

ReplayPlayer::ReplayPlayer(ReplayFile file) : file_(std::move(file)) {}

void ReplayPlayer::Prepare() {
  SettingsStore& store = SettingsStore::Get();
  // Emptied first, so a key the recording did not have cannot survive into the replay.
  store.DeleteAll();
  for (const auto& e : file_.store) {
    if (e.type == "int")
      store.SetInt(e.key, static_cast<int>(std::strtol(e.value.c_str(), nullptr, 10)));
    else if (e.type == "float")
      store.SetFloat(e.key, std::strtof(e.value.c_str(), nullptr));
    else
      store.SetString(e.key, e.value);
  }
  store.Flush();
  std::error_code ec;
  for (const auto& [name, text] : file_.files) {
    // Only the names this build carries, so a file cannot place anything elsewhere.
    bool known = false;
    for (const char* k : kReplayConfigFiles) known = known || name == k;
    if (!known) continue;
    const fs::path path = Paths::ConfigHome() / name;
    // A null entry means there was no readable file when recording began, so one found now is
    // removed.
    if (!text) {
      fs::remove(path, ec);
      continue;
    }
    CreatePrivateFolders(path.parent_path(), ec);
    std::string why;
    std::FILE* out = OpenForWrite(path, &why);
    bool ok = out && std::fwrite(text->data(), 1, text->size(), out) == text->size();
    // fclose stands before the && so the file is closed even after a short write. Its result
    // counts, as buffered text may fail to reach the disk only then.
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok) Log::Warn("replay: cannot write " + (why.empty() ? path.string() : why));
  }
  // A fixed offset stands in for the recorded zone; tzset makes the C library take up the new TZ.
  setenv("TZ", ZoneOfOffset(file_.utcOffset).c_str(), 1);
  tzset();
  DateTime::SetOverride(file_.startTime);
  // An explicit --online or --offline of the recording wins over the reachability found at its
  // start, as in ApplyReplayOptions.
  Network::SetOverride(file_.online.value_or(file_.network));
}

// delivering_ is up only for the length of this call; the gate set by KeepOutOtherInput reads it
// to tell the replay's inputs from a person's.
void ReplayPlayer::Deliver(const ReplayEvent& e) {
  Input& in = Input::Get();
  Node* root = Engine::Get().root();
  delivering_ = true;
  switch (e.kind) {
    case ReplayEvent::Kind::PointerDown:
      in.PointerDown(root, e.point);
      break;
    case ReplayEvent::Kind::PointerUp:
      in.PointerUp(root, e.point);
      break;
    case ReplayEvent::Kind::Key:
      // Parse has limited the number to the keys this build has, so the cast gives an existing
      // one.
      in.KeyDown(static_cast<Key>(e.key), e.flag ? root : nullptr);
      break;
    case ReplayEvent::Kind::Text:
      in.TextInput(e.text);
      break;
    case ReplayEvent::Kind::PointerMove:
      in.PointerMove(root, e.point);
      break;
    case ReplayEvent::Kind::Wheel:
      in.Wheel(root, e.point, e.notches);
      break;
    case ReplayEvent::Kind::Command:
      Driver::Get().HandleLine(e.command.dump());
      break;
    case ReplayEvent::Kind::Pause:
      Engine::Get().NotifyPause(e.flag);
      break;
    case ReplayEvent::Kind::Time:
      DateTime::SetOverride(e.time);
      break;
    case ReplayEvent::Kind::Network:
      Network::SetOverride(e.flag);
      break;
  }
  delivering_ = false;
}

// One index moving forward is enough because Parse refuses events whose frames go backwards.
// Several events of one frame are delivered in the order of the file.
void ReplayPlayer::DeliverDue() {
  while (nextEvent_ < file_.events.size() && file_.events[nextEvent_].frame <= frame_)
    Deliver(file_.events[nextEvent_++]);
}

// Once Done it returns 0 and delivers nothing; events at the very end are left to Finish.
float ReplayPlayer::StepOne() {
  if (Done()) return 0;
  DeliverDue();
  // With runs {1/60, 2} and {1/30, 1}, the third call finds runUsed_ at 2, moves to the next run
  // and steps 1/30.
  while (run_ < file_.frames.size() && runUsed_ >= file_.frames[run_].count) {
    ++run_;
    runUsed_ = 0;
  }
  const float dt = run_ < file_.frames.size() ? file_.frames[run_].dt : Engine::kFixedDt;
  ++runUsed_;
  // Stands between the events and the step, so loads those events filed are read before the frame
  // that would pump them.
  ReplayRecorder::Get().BeforeStep();
  Engine::Get().Step(dt);
  ++frame_;
  return dt;
}

// After the last step frame_ equals endFrame, so this hands over the events stamped with exactly
// that frame.
void ReplayPlayer::Finish() { DeliverDue(); }

void ReplayPlayer::PlayAll() {
  while (!Done()) StepOne();
  Finish();
}

bool ReplayPlayer::EndMatches(std::string* why) const {
  if (file_.truncated) {
    if (why) *why = "the recording was cut short, so its end state is not known";
    return false;
  }
  std::string differs;
  const auto now = SettingsStore::Get().All();
  if (now != file_.endStore) {
    // Pairs the recorded and the present value of each key. A key found on one side only keeps an
    // empty text on the other, so it is listed as differing too.
    std::map<std::string, std::pair<std::string, std::string>> diff;
    for (const auto& e : file_.endStore) diff[e.key].first = e.type + " " + e.value;
    for (const auto& e : now) diff[e.key].second = e.type + " " + e.value;
    std::string keys;
    for (const auto& [key, values] : diff)
      if (values.first != values.second) keys += (keys.empty() ? "" : ", ") + key;
    differs = "the stored settings " + keys;
  }
  const nlohmann::json states = EndStates();
  // Goes by the states the file holds: one it lacks is not compared, and one the driver no longer
  // gives counts as a difference.
  for (auto it = file_.endStates.begin(); it != file_.endStates.end(); ++it)
    if (!states.contains(it.key()) || states[it.key()] != it.value())
      differs += (differs.empty() ? "the state of " : "; the state of ") + it.key();
  if (differs.empty()) return true;
  if (why) *why = differs + " differ from the recording's end";
  return false;
}

// The gate keeps a pointer to this player, so it has to be taken off with false before the player
// is destroyed.
void ReplayPlayer::KeepOutOtherInput(bool keepOut) {
  if (keepOut)
    Input::Get().gate = [this](const InputRecord&) { return delivering_; };
  else
    Input::Get().gate = nullptr;
}

}  // namespace eng
