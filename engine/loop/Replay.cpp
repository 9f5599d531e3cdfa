/*
 * Records a session as a starting state, the lengths of its frames and the inputs between them,
 * and plays it back by restoring that state and feeding the engine the same frames and inputs. The
 * recorder fills a ReplayFile from engine, input and driver events; the file turns itself into
 * JSON and checks what it reads back; the player works through it. Playing needs Prepare first,
 * then StepOne until Done, then Finish, after which EndMatches can compare the outcome. Events
 * carry the number of frames stepped before them, and this count keeps both sides together.
 */
#include "engine/loop/Replay.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/res/Resources.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Reads the real clock, which DateTime::NowUtcSeconds may not do while an override is set;
// BeforeStep compares the two.
std::int64_t SystemUtcSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The offset is taken at the given moment, so daylight saving time is included. It is in seconds
// east of UTC, and 0 if the conversion fails.
long UtcOffsetAt(std::int64_t utc) {
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// A fixed zone of that offset, as POSIX spells it (the sign is west of UTC).
std::string ZoneOfOffset(long offset) {
  // An offset of 7200 (two hours east) gives west = -7200 and "<RPL>-02:00:00"; -12600 gives
  // "<RPL>+03:30:00".
  const long west = -offset, a = std::labs(west);
  char buf[48];
  std::snprintf(buf, sizeof buf, "<RPL>%c%02ld:%02ld:%02ld", west < 0 ? '-' : '+', a / 3600, a / 60 % 60,
                a % 60);
  return buf;
}

bool RealReachability() { return Network::AnyUsable(Network::ListInterfaces()); }

std::optional<std::string> ReadFile(const fs::path& file, std::size_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  // The size is checked before any reading, so an oversized file is never loaded into memory. The
  // callers get the same nullopt for a file that is absent, too large or unreadable.
  if (fs::file_size(file, ec) > maxBytes || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reader::Event compares against these same words, so a kind added or renamed here has to be
// changed there too.
const char* KindName(ReplayEvent::Kind k) {
  switch (k) {
    case ReplayEvent::Kind::PointerDown:
      return "down";
    case ReplayEvent::Kind::PointerUp:
      return "up";
    case ReplayEvent::Kind::Key:
      return "key";
    case ReplayEvent::Kind::Text:
      return "text";
    case ReplayEvent::Kind::Pause:
      return "pause";
    case ReplayEvent::Kind::Time:
      return "time";
    case ReplayEvent::Kind::Network:
      return "network";
    case ReplayEvent::Kind::PointerMove:
      return "move";
    case ReplayEvent::Kind::Wheel:
      return "wheel";
    case ReplayEvent::Kind::Command:
      return "command";
  }
  return "?";
}

// Each setting becomes [key, type, value] with all three as text, the shape Reader::Entries
// insists on.
Json EntriesJson(const std::vector<SettingsStore::Entry>& entries) {
  Json a = Json::array();
  for (const auto& e : entries) a.push_back(Json::array({e.key, e.type, e.value}));
  return a;
}

// Reading, each field checked; the first bad one is the reason.
struct Reader {
  // Empty as long as nothing has gone wrong.
  std::string error;
  // Keeps the first reason and ignores later ones, so Parse can read many fields in a row and look
  // at error once at the end. The result is false so that callers can return it directly.
  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  // An absent key is a failure only when required; otherwise it counts as success and out keeps
  // its default. The JSON library throws when a value does not convert to T, and that is turned
  // into a reason here.
  template <class T>
  bool Get(const nlohmann::json& j, const char* key, T& out, bool required = true) {
    auto it = j.find(key);
    if (it == j.end()) return required ? Fail(std::string("no \"") + key + "\"") : true;
    try {
      out = it->get<T>();
    } catch (const std::exception&) {
      return Fail(std::string("\"") + key + "\" has the wrong kind of value");
    }
    return true;
  }
  bool Entries(const nlohmann::json& j, const char* key, std::vector<SettingsStore::Entry>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return Fail(std::string("no \"") + key + "\" list");
    for (const auto& e : *it) {
      if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_string() || !e[2].is_string())
        return Fail(std::string("a bad entry in \"") + key + "\"");
      SettingsStore::Entry entry{e[0].get<std::string>(), e[1].get<std::string>(), e[2].get<std::string>()};
      // Prepare stores whatever is neither int nor float as a string, so an unknown type has to be
      // stopped here.
      if (entry.type != "int" && entry.type != "float" && entry.type != "string")
        return Fail("a stored setting of unknown type " + entry.type);
      out.push_back(std::move(entry));
    }
    return true;
  }
  // An event is a flat array: frame number, kind, then what the kind needs. A press might read
  // [12, "down", 270, 480], and a wheel event adds two more numbers for its notches. The order has
  // to match what ReplayFile::ToJson pushes.
  bool Event(const nlohmann::json& e, ReplayEvent& out) {
    if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_string())
      return Fail("a bad event");
    out.frame = e[0].get<long>();
    const std::string kind = e[1].get<std::string>();
    // Both helpers check the length before the type, so an array that is too short fails like one
    // with a wrong value.
    auto num = [&](std::size_t i) { return e.size() > i && e[i].is_number(); };
    auto boolean = [&](std::size_t i) { return e.size() > i && e[i].is_boolean(); };
    if (kind == "down" || kind == "up" || kind == "move" || kind == "wheel") {
      if (!num(2) || !num(3)) return Fail("a pointer event without its point");
      out.kind = kind == "down"   ? ReplayEvent::Kind::PointerDown
                 : kind == "up"   ? ReplayEvent::Kind::PointerUp
                 : kind == "move" ? ReplayEvent::Kind::PointerMove
                                  : ReplayEvent::Kind::Wheel;
      out.point = {e[2].get<float>(), e[3].get<float>()};
      if (out.kind == ReplayEvent::Kind::Wheel) {
        if (!num(4) || !num(5)) return Fail("a wheel event without its notches");
        out.notches = {e[4].get<float>(), e[5].get<float>()};
      }
    } else if (kind == "command") {
      // Only what a recording writes: a replay runs no other command (a screenshot, quitting).
      if (e.size() < 3 || !e[2].is_object() || !e[2].contains("cmd") || !e[2]["cmd"].is_string() ||
          !Driver::Replayed(e[2]["cmd"].get<std::string>()))
        return Fail("a command a replay does not run");
      out.kind = ReplayEvent::Kind::Command;
      out.command = e[2];
    } else if (kind == "key") {
      if (!e[2].is_number_integer() || !boolean(3)) return Fail("a key event without its key");
      out.kind = ReplayEvent::Kind::Key;
      out.key = e[2].get<int>();
      out.flag = e[3].get<bool>();
      // Deliver casts this number straight to Key, so anything outside the enum has to be refused
      // while reading.
      if (out.key < 0 || out.key > static_cast<int>(Key::Other))
        return Fail("a key this build does not have");
    } else if (kind == "text") {
      if (e.size() < 3 || !e[2].is_string()) return Fail("a text event without its text");
      out.kind = ReplayEvent::Kind::Text;
      out.text = e[2].get<std::string>();
    } else if (kind == "pause" || kind == "network") {
      if (!boolean(2)) return Fail("a " + kind + " event without its value");
      out.kind = kind == "pause" ? ReplayEvent::Kind::Pause : ReplayEvent::Kind::Network;
      out.flag = e[2].get<bool>();
    } else if (kind == "time") {
      if (e.size() < 3 || !e[2].is_number_integer()) return Fail("a time event without its time");
      out.kind = ReplayEvent::Kind::Time;
      out.time = e[2].get<std::int64_t>();
    } else {
      return Fail("an event of unknown kind " + kind);
    }
    return true;
  }
};

// What the driver tells of the boards now.
nlohmann::json EndStates() {
  nlohmann::json states = nlohmann::json::object();
  for (const char* name : kReplayEndStates) {
    nlohmann::json ask = {{"cmd", "state"}, {"of", name}};
    states[name] = nlohmann::json::parse(Driver::Get().HandleLine(ask.dump()), nullptr, false);
  }
  return states;
}

}  // namespace

// --- The file. ---

long ReplayFile::FrameCount() const {
  long n = 0;
  for (const Run& r : frames) n += r.count;
  return n;
}

// The keys written here are the ones Parse looks up. An ordered JSON type keeps them in the order
// of writing, with the identifying fields first.
nlohmann::ordered_json ReplayFile::ToJson() const {
  Json j;
  j["format"] = kFormat;
  j["version"] = version;
  j["build"] = build;
  j["seed"] = seed;
  j["options"] = {{"lang", lang},
                  {"online", online ? Json(*online) : Json(nullptr)},
                  {"noAds", noAds},
                  {"clearData", clearData}};
  j["network"] = network;
  j["startTime"] = startTime;
  j["utcOffset"] = utcOffset;
  j["store"] = EntriesJson(store);
  Json f = Json::object();
  // Null stands for a config file that did not exist at the start, which differs from an empty
  // one: Prepare removes the first and writes the second.
  for (const auto& [name, text] : files) f[name] = text ? Json(*text) : Json(nullptr);
  j["files"] = f;
  Json runs = Json::array();
  for (const Run& r : frames) runs.push_back(Json::array({r.dt, r.count}));
  j["frames"] = runs;
  Json ev = Json::array();
  for (const ReplayEvent& e : events) {
    Json a = Json::array({e.frame, KindName(e.kind)});
    // Frame and kind take positions 0 and 1, so the values pushed here start at position 2, where
    // Reader::Event expects them.
    switch (e.kind) {
      case ReplayEvent::Kind::PointerDown:
      case ReplayEvent::Kind::PointerUp:
      case ReplayEvent::Kind::PointerMove:
        a.push_back(e.point.x);
        a.push_back(e.point.y);
        break;
      case ReplayEvent::Kind::Wheel:
        a.push_back(e.point.x);
        a.push_back(e.point.y);
        a.push_back(e.notches.x);
        a.push_back(e.notches.y);
        break;
      case ReplayEvent::Kind::Command:
        a.push_back(Json(e.command));
        break;
      case ReplayEvent::Kind::Key:
        a.push_back(e.key);
        a.push_back(e.flag);
        break;
      case ReplayEvent::Kind::Text:
        a.push_back(e.text);
        break;
      case ReplayEvent::Kind::Pause:
      case ReplayEvent::Kind::Network:
        a.push_back(e.flag);
        break;
      case ReplayEvent::Kind::Time:
        a.push_back(e.time);
        break;
    }
    ev.push_back(a);
  }
  j["events"] = ev;
  j["truncated"] = truncated;
  j["end"] = {{"frame", endFrame}, {"store", EntriesJson(endStore)}, {"states", endStates}};
  return j;
}

std::optional<ReplayFile> ReplayFile::Parse(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ReplayFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Checked here as well as in Load, since Parse can be handed text that did not come through
  // Load.
  if (text.size() > kMaxBytes) return fail("it is larger than a replay can be");
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("it is not a replay (not a JSON object)");
  if (j.value("format", std::string()) != kFormat) return fail("it is not a replay of this game");
  ReplayFile r;
  Reader in;
  in.Get(j, "version", r.version);
  in.Get(j, "build", r.build);
  // Version and build are settled before the other fields are read. Otherwise a recording in
  // another format could be reported as damaged instead of as belonging to another build.
  if (!in.error.empty()) return fail(in.error);
  // Another build may play by other rules: its inputs would not lead where they led.
  if (r.version < kOldestVersion || r.version > kVersion || r.build != TM_VERSION)
    return fail(
        Log::Format("it was recorded by tilemerge {0} (replay format {1}); this is tilemerge {2} "
                    "(replay format {3}), which cannot play it",
                    r.build, r.version, TM_VERSION, kVersion));
  in.Get(j, "seed", r.seed);
  nlohmann::json options;
  if (in.Get(j, "options", options) && options.is_object()) {
    in.Get(options, "lang", r.lang);
    // Null or no key means that reachability was not forced, and r.online stays unset. Reading
    // null as a bool would count as an error, so it is tested first.
    if (auto it = options.find("online"); it != options.end() && !it->is_null()) {
      bool online = false;
      if (in.Get(options, "online", online)) r.online = online;
    }
    in.Get(options, "noAds", r.noAds);
    in.Get(options, "clearData", r.clearData);
  } else {
    in.Fail("no \"options\" object");
  }
  in.Get(j, "network", r.network);
  in.Get(j, "startTime", r.startTime);
  in.Get(j, "utcOffset", r.utcOffset);
  in.Entries(j, "store", r.store);
  if (auto it = j.find("files"); it != j.end() && it->is_object()) {
    // Goes through the names this build knows rather than those in the file, so other names are
    // ignored. A known name that is absent is treated like null.
    for (const char* name : kReplayConfigFiles) {
      auto f = it->find(name);
      if (f == it->end() || f->is_null())
        r.files[name] = std::nullopt;
      else if (f->is_string())
        r.files[name] = f->get<std::string>();
      else
        in.Fail(std::string("the file ") + name + " is not text");
    }
  } else {
    in.Fail("no \"files\" object");
  }
  auto runs = j.find("frames");
  if (runs == j.end() || !runs->is_array()) {
    in.Fail("no \"frames\" list");
  } else {
    for (const auto& run : *runs) {
      if (!run.is_array() || run.size() != 2 || !run[0].is_number() || !run[1].is_number_integer()) {
        in.Fail("a bad frame length");
        break;
      }
      Run one{run[0].get<float>(), run[1].get<long>()};
      // The finite test comes first because NaN would pass both comparisons of the length.
      if (!std::isfinite(one.dt) || one.dt < 0 || one.dt > 10.f || one.count <= 0) {
        in.Fail("a frame length out of range");
        break;
      }
      r.frames.push_back(one);
    }
  }
  auto events = j.find("events");
  if (events == j.end() || !events->is_array()) {
    in.Fail("no \"events\" list");
  } else {
    for (const auto& e : *events) {
      ReplayEvent one;
      if (!in.Event(e, one)) break;
      r.events.push_back(std::move(one));
    }
  }
  // The one field read as optional: without it the default stays.
  in.Get(j, "truncated", r.truncated, false);
  nlohmann::json end;
  if (in.Get(j, "end", end) && end.is_object()) {
    in.Get(end, "frame", r.endFrame);
    in.Entries(end, "store", r.endStore);
    // The states may be absent, in which case EndMatches has only the settings to compare.
    if (auto st = end.find("states"); st != end.end() && st->is_object()) r.endStates = *st;
  } else {
    in.Fail("no \"end\" object");
  }
  // Whatever the reader objected to since the version check surfaces here, as the first reason
  // only.
  if (!in.error.empty()) return fail("it is damaged: " + in.error);
  // With runs of 300 and 2 frames the recorded end has to be 302. StepOne takes its lengths from
  // these runs, so a mismatch would put the end in the wrong place.
  if (r.endFrame != r.FrameCount()) return fail("it is damaged: its frames do not add up to its end");
  // Several events may share a frame, and an event may sit on the end frame itself, where Finish
  // delivers it. Going backwards is refused because DeliverDue stops at the first event that is
  // not due yet.
  long last = 0;
  for (const ReplayEvent& e : r.events) {
    if (e.frame < last || e.frame > r.endFrame) return fail("it is damaged: its events are out of order");
    last = e.frame;
  }
  return r;
}

std::optional<ReplayFile> ReplayFile::Load(const fs::path& file, std::string* error) {
  auto text = ReadFile(file, kMaxBytes);
  if (!text) {
    if (error) *error = "it cannot be read";
    return std::nullopt;
  }
  return Parse(*text, error);
}

bool ReplayFile::Write(const fs::path& file, std::string* error) const {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Written beside and renamed, so a reader never sees half a replay.
  fs::path part = file;
  // The extension is appended, not replaced, so "a.json" is written as "a.json.part" in the same
  // folder, where a rename can put it in place.
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // Text that is not valid UTF-8, such as the contents of a config file, would make dump throw;
    // with this handler the bad bytes become replacement characters.
    out << ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + part.string();
      fs::remove(part, ec);
      return false;
    }
  }
  fs::rename(part, file, ec);
  if (ec) {
    // The message is built before the remove below, which reuses ec and would overwrite the
    // reason.
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

// Called at the end of ParseOptions, so the recorded values replace those from the command line.
// Headless is set before the file is loaded and therefore holds even when loading fails; the other
// options then stay as given.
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

// Takes down the starting state and then begins to listen. The order matters: the UTC offset is
// worked out from startTime, and the clock is pinned to that same value.
void ReplayRecorder::Begin(const Options& o, std::uint64_t seed, bool pinOutside) {
  Reset();
  log_.seed = seed;
  // With no language given, the system's language is written down, so that a replay on a machine
  // with another language still plays in this one.
  log_.lang = o.lang.empty() ? DeviceInfo::SystemLanguage() : o.lang;
  log_.online = o.online;
  log_.noAds = o.noAds;
  log_.clearData = o.clearData;
  log_.startTime = DateTime::NowUtcSeconds();
  log_.utcOffset = UtcOffsetAt(log_.startTime);
  log_.network = o.online.value_or(RealReachability());
  // The device's id is drawn from the system's randomness the first time it is asked for: drawn now,
  // it is part of the start instead of a difference at the end.
  DeviceInfo::UniqueId();
  log_.store = SettingsStore::Get().All();
  for (const char* name : kReplayConfigFiles)
    log_.files[name] = ReadFile(Paths::ConfigHome() / name, 1u << 20);
  // The game's clock follows the frames from here on, as it will in the replay; the window keeps it
  // with the wall clock (BeforeStep).
  if (!DateTime::HasOverride()) DateTime::SetOverride(log_.startTime);
  pinned_ = pinOutside;
  if (pinned_ && !o.online) Network::SetOverride(log_.network);
  // Comes last, so nothing done while the start is being captured lands in the log as an event.
  Listen();
}

// Begins a new recording that has a replay's starting state, for a session that replays and then
// goes on. Seed, options, settings and files are kept, while frames and events are emptied to be
// logged afresh. Reset leaves pinned_ false, so BeforeStep consults neither the wall clock nor the
// network.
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

void ReplayRecorder::Listen() {
  recording_ = true;
  // Event frames are counted from here, so the log starts at 0 however many frames the engine has
  // already run.
  startFrame_ = Engine::Get().frameCount();
  Engine& e = Engine::Get();
  // All the subscriptions below share token_, which Reset gives up before a new log starts.
  e.onFrame.Add(
      [this](float dt) {
        if (!recording_) return;
        auto& runs = log_.frames;
        // Equal lengths in a row share one entry: 300 frames of 1/60 s and one of 0.02 s take two
        // entries. The comparison is exact on purpose, since a replay has to step with the very
        // same floats.
        if (!runs.empty() && runs.back().dt == dt) {
          ++runs.back().count;
        } else if (runs.size() < kMaxFrameRuns) {
          runs.push_back({dt, 1});
        } else {
          log_.truncated = true;
          recording_ = false;
          Log::Warn("replay: the session log is full; it is not recorded further");
        }
      },
      token_);
  e.onApplicationPause.Add(
      [this](bool paused) {
        // Listens to the engine's own notice, so a pause is logged wherever NotifyPause was called
        // from.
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
        // All fields are copied whatever the kind; ToJson later writes only those the kind uses.
        ev.point = r.point;
        ev.notches = r.notches;
        ev.key = static_cast<int>(r.key);
        // For a key this says whether it was routed through the scene. Deliver passes the root or
        // null to KeyDown accordingly.
        ev.flag = r.routed;
        ev.text = r.text;
        Add(ev);
      },
      token_);
  Driver::Get().onReplayed.Add(
      [this](const nlohmann::json& cmd) {
        ReplayEvent ev;
        ev.kind = ReplayEvent::Kind::Command;
        ev.command = cmd;
        Add(ev);
      },
      token_);
}

void ReplayRecorder::Add(ReplayEvent e) {
  if (!recording_) return;
  // A full event list ends the whole recording, frames included, because frames without their
  // inputs would play a different game.
  if (log_.events.size() >= kMaxEvents) {
    log_.truncated = true;
    recording_ = false;
    Log::Warn("replay: the session log is full; it is not recorded further");
    return;
  }
  // If recording began at engine frame 120, an event at frame 150 gets 30: thirty steps came
  // before it, and the player delivers it before the thirty-first.
  e.frame = Engine::Get().frameCount() - startFrame_;
  log_.events.push_back(std::move(e));
}

// Has to run right before each Step, in recording and playing alike. An event added here carries
// the number of the step about to run, so the replay applies it before that same step.
void ReplayRecorder::BeforeStep() {
  // Every load filed so far is read before the frame pumps the finished ones.
  Resources& res = Resources::Get();
  // Without the wait, the frame in which a load completes would depend on how fast files are read,
  // and a replay could drift from its recording.
  if (res.PendingAsync() > 0) res.WaitIdleForTests();
  if (!pinned_ || !recording_) return;
  // A jump of the wall clock (a suspend, a clock set by hand) moves the game's clock with it.
  const std::int64_t now = SystemUtcSeconds();
  // A gap of up to two seconds is left alone, so ordinary drift between frames and wall clock logs
  // nothing; a gap of three seconds sets the clock.
  if (std::llabs(now - DateTime::NowUtcSeconds()) > 2) {
    DateTime::SetOverride(now);
    ReplayEvent ev;
    ev.kind = ReplayEvent::Kind::Time;
    ev.time = now;
    Add(ev);
  }
  // Reachability is asked of the system once a second, as the game would see it change.
  const double t = Engine::Get().time();
  // The second is measured on the engine's clock. When reachability was forced by an option there
  // is nothing to poll.
  if (!log_.online && t >= nextNetworkPoll_) {
    nextNetworkPoll_ = t + 1.0;
    const bool up = RealReachability();
    if (Network::Override() != up) {
      Network::SetOverride(up);
      ReplayEvent ev;
      ev.kind = ReplayEvent::Kind::Network;
      ev.flag = up;
      Add(ev);
    }
  }
}

// Works on a copy, so recording can go on afterwards. The end is whatever the settings and boards
// are at the time of the call.
ReplayFile ReplayRecorder::Session() const {
  ReplayFile f = log_;
  f.endFrame = f.FrameCount();
  f.endStore = SettingsStore::Get().All();
  f.endStates = EndStates();
  // A log that stopped growing has fewer frames than the run: its end is where it stopped.
  if (f.truncated) {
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
  const fs::path dir = Paths::StateHome() / "replays";
  fs::path file = dir / (std::string("replay-") + stamp + ".json");
  std::error_code ec;
  // A second save within the same second gets "-2" after the stamp, the next one "-3", and so on
  // up to "-99".
  for (int n = 2; fs::exists(file, ec) && n < 100; ++n)
    file = dir / (std::string("replay-") + stamp + "-" + std::to_string(n) + ".json");
  if (!Session().Write(file, error)) {
    Log::Warn("replay: the session could not be saved: " + (error ? *error : std::string()));
    return std::nullopt;
  }
  Log::Info("replay: the session was saved to " + file.string());
  return file;
}

// Gives up the subscriptions before the log is replaced. Setting nextNetworkPoll_ to 0 makes the
// next pinned session poll reachability at its first step.
void ReplayRecorder::Reset() {
  token_.Reset();
  log_ = ReplayFile();
  recording_ = false;
  pinned_ = false;
  nextNetworkPoll_ = 0;
}

// --- Playing. ---

ReplayPlayer::ReplayPlayer(ReplayFile file) : file_(std::move(file)) {}

// Puts the recorded start in place: settings, config files, time zone, clock and reachability. The
// settings now stored and the config files it replaces are lost, so the profile in use has to be
// one that may be overwritten.
void ReplayPlayer::Prepare() {
  SettingsStore& store = SettingsStore::Get();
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
    // The file did not exist when recording began; one left over here would give the replay a
    // different start.
    if (!text) {
      fs::remove(path, ec);
      continue;
    }
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *text;
  }
  // A zone with a fixed offset knows no daylight saving, so local time keeps the starting offset
  // for the whole replay. The C library picks the new TZ up through tzset.
  setenv("TZ", ZoneOfOffset(file_.utcOffset).c_str(), 1);
  tzset();
  DateTime::SetOverride(file_.startTime);
  Network::SetOverride(file_.online.value_or(file_.network));
}

// Hands an event to the entry point for its kind.
void ReplayPlayer::Deliver(const ReplayEvent& e) {
  Input& in = Input::Get();
  Node* root = Engine::Get().root();
  // Raised only while the event is being handed over; the gate set by KeepOutOtherInput lets input
  // through during that time and refuses it otherwise.
  delivering_ = true;
  switch (e.kind) {
    case ReplayEvent::Kind::PointerDown:
      in.PointerDown(root, e.point);
      break;
    case ReplayEvent::Kind::PointerUp:
      in.PointerUp(root, e.point);
      break;
    case ReplayEvent::Kind::Key:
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

void ReplayPlayer::DeliverDue() {
  // The index moves on before Deliver runs, so a delivery that came back here would not repeat the
  // event. Everything up to the current frame goes out in file order.
  while (nextEvent_ < file_.events.size() && file_.events[nextEvent_].frame <= frame_)
    Deliver(file_.events[nextEvent_++]);
}

// Plays one recorded frame and returns its length, or 0 when there is nothing left. Events come
// before the step, as they did in the recording.
float ReplayPlayer::StepOne() {
  if (Done()) return 0;
  DeliverDue();
  // With runs of 2 frames and 1 frame, the first two steps use the first length; at the third,
  // runUsed_ is 2 and the second run takes over.
  while (run_ < file_.frames.size() && runUsed_ >= file_.frames[run_].count) {
    ++run_;
    runUsed_ = 0;
  }
  const float dt = run_ < file_.frames.size() ? file_.frames[run_].dt : Engine::kFixedDt;
  ++runUsed_;
  ReplayRecorder::Get().BeforeStep();
  Engine::Get().Step(dt);
  ++frame_;
  return dt;
}

// Events stamped with the end frame arrived after the last step, and no further StepOne would
// deliver them.
void ReplayPlayer::Finish() { DeliverDue(); }

void ReplayPlayer::PlayAll() {
  while (!Done()) StepOne();
  Finish();
}

// Compares the present settings and board states with the recorded end, so it makes sense only
// after Finish. The reason names what differs, not the values.
bool ReplayPlayer::EndMatches(std::string* why) const {
  if (file_.truncated) {
    if (why) *why = "the recording was cut short, so its end state is not known";
    return false;
  }
  std::string differs;
  const auto now = SettingsStore::Get().All();
  if (now != file_.endStore) {
    // Holds the recorded value first and the present one second. A key found on one side only
    // leaves the other text empty, so it is listed as different too.
    std::map<std::string, std::pair<std::string, std::string>> diff;
    for (const auto& e : file_.endStore) diff[e.key].first = e.type + " " + e.value;
    for (const auto& e : now) diff[e.key].second = e.type + " " + e.value;
    std::string keys;
    for (const auto& [key, values] : diff)
      if (values.first != values.second) keys += (keys.empty() ? "" : ", ") + key;
    differs = "the stored settings " + keys;
  }
  const nlohmann::json states = EndStates();
  // Goes by the states in the recording; one that only the present game reports is not compared.
  for (auto it = file_.endStates.begin(); it != file_.endStates.end(); ++it)
    if (!states.contains(it.key()) || states[it.key()] != it.value())
      differs += (differs.empty() ? "the state of " : "; the state of ") + it.key();
  if (differs.empty()) return true;
  if (why) *why = differs + " differ from the recording's end";
  return false;
}

// The gate holds a pointer to this player, so it has to be lifted with false before the player is
// destroyed.
void ReplayPlayer::KeepOutOtherInput(bool keepOut) {
  if (keepOut)
    Input::Get().gate = [this](const InputRecord&) { return delivering_; };
  else
    Input::Get().gate = nullptr;
}

}  // namespace eng
