/*
 * Turns a ReplayFile into JSON text and back, and moves that text to and from disk. ToJson and
 * Parse mirror each other: an event is an array of frame, kind name and the values of its kind,
 * which Reader::Event expects at the same positions, so a change of layout has to be made on both
 * sides. Parse checks size, syntax and build first, then reads the fields through one Reader that
 * keeps the first error, and last compares the frames and events with the recorded end. Load is a
 * bounded read followed by Parse, while Write fills a part file and renames it into place.
 */
#include "engine/loop/ReplayFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/util/FileRead.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// These words are part of the file format and Reader::Event compares against the same ones, so a
// change here needs one there. The switch has no default, which lets a compiler point out a kind
// that was left out.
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

// An entry becomes three strings, such as ["coins", "int", "5"]. The value stays text even for
// numbers; Prepare converts it by the type.
Json EntriesJson(const std::vector<SettingsStore::Entry>& entries) {
  Json a = Json::array();
  for (const auto& e : entries) a.push_back(Json::array({e.key, e.type, e.value}));
  return a;
}

// Reading, each field checked; the first bad one is the reason.
struct Reader {
  // Empty as long as every read has succeeded, so Parse can make many reads in a row and test it
  // once.
  std::string error;
  // Returns false so a check can end with "return Fail(...)". Later failures, often caused by the
  // first, do not replace its message.
  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  template <class T>
  bool Get(const nlohmann::json& j, const char* key, T& out, bool required = true) {
    // find gives end() on a value that is not an object as well, so that case is reported as a
    // missing key.
    auto it = j.find(key);
    // A missing optional field counts as success and leaves out with the default it had.
    if (it == j.end()) return required ? Fail(std::string("no \"") + key + "\"") : true;
    try {
      // get throws on a wrong kind but converts silently between numbers, 1.5 to an int as 1;
      // whole numbers therefore go through WholeField.
      out = it->get<T>();
    } catch (const std::exception&) {
      return Fail(std::string("\"") + key + "\" has the wrong kind of value");
    }
    return true;
  }
  // A whole number from lo to hi: a fraction, a float or one out of range is refused before it is
  // converted (a cast of 1e300 or 2^64-1 to a long has no meaning).
  template <class T>
  bool Whole(const nlohmann::json& v, std::int64_t lo, std::int64_t hi, T& out) {
    std::int64_t n = 0;
    // Tested first, because is_number_integer is true for unsigned values too. The comparison is
    // made unsigned, so 2^64-1 is refused instead of turning into -1 in the cast. hi must not be
    // negative, or its own cast would make it huge.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(hi)) return false;
      n = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
      n = v.get<std::int64_t>();
    } else {
      return false;
    }
    if (n < lo || n > hi) return false;
    // T has to be able to hold lo to hi. On refusal out is left unchanged, and no error is set, so
    // that callers can word their own.
    out = static_cast<T>(n);
    return true;
  }
  template <class T>
  bool WholeField(const nlohmann::json& j, const char* key, std::int64_t lo, std::int64_t hi, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return Fail(std::string("no \"") + key + "\"");
    if (!Whole(*it, lo, hi, out))
      return Fail(Log::Format("\"{0}\" is no whole number from {1} to {2}", key, lo, hi));
    return true;
  }
  // A finite number within max either way, read as a double before it becomes a float.
  static bool Finite(const nlohmann::json& v, double max, float& out) {
    // Whole numbers pass as well, so 5 is as good as 5.0. Like Whole it sets no error.
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > max) return false;
    out = static_cast<float>(d);
    return true;
  }
  bool Entries(const nlohmann::json& j, const char* key, std::vector<SettingsStore::Entry>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return Fail(std::string("no \"") + key + "\" list");
    for (const auto& e : *it) {
      if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_string() || !e[2].is_string())
        return Fail(std::string("a bad entry in \"") + key + "\"");
      SettingsStore::Entry entry{e[0].get<std::string>(), e[1].get<std::string>(), e[2].get<std::string>()};
      // The types Prepare tells apart; there a type it does not know would end up as a string, so
      // it is refused here.
      if (entry.type != "int" && entry.type != "float" && entry.type != "string")
        return Fail("a stored setting of unknown type " + entry.type);
      // Entries read before a bad one stay in out, which does no harm as Parse then gives up the
      // whole file.
      out.push_back(std::move(entry));
    }
    return true;
  }
  // Reads [frame, kind, values...]. Sizes are tested before an element is touched, since indexing
  // a const array past its end is undefined. Elements beyond those a kind needs are ignored.
  bool Event(const nlohmann::json& e, ReplayEvent& out) {
    if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_string())
      return Fail("a bad event");
    // Only the widest range is checked here; that the frames do not go backwards or pass the end
    // is checked at the end of Parse.
    if (!Whole(e[0], 0, ReplayFile::kMaxFrames, out.frame)) return Fail("an event at a frame out of range");
    const std::string kind = e[1].get<std::string>();
    auto num = [&](std::size_t i) { return e.size() > i && e[i].is_number(); };
    auto boolean = [&](std::size_t i) { return e.size() > i && e[i].is_boolean(); };
    // Reads elements i and i + 1 without a size check, so both must have passed num first.
    auto point = [&](std::size_t i, Vec2& p) {
      return Finite(e[i], ReplayFile::kMaxPoint, p.x) && Finite(e[i + 1], ReplayFile::kMaxPoint, p.y);
    };
    if (kind == "down" || kind == "up" || kind == "move" || kind == "wheel") {
      if (!num(2) || !num(3)) return Fail("a pointer event without its point");
      out.kind = kind == "down"   ? ReplayEvent::Kind::PointerDown
                 : kind == "up"   ? ReplayEvent::Kind::PointerUp
                 : kind == "move" ? ReplayEvent::Kind::PointerMove
                                  : ReplayEvent::Kind::Wheel;
      if (!point(2, out.point)) return Fail("a pointer event at a point out of range");
      // A wheel event carries two pairs: in [7, "wheel", 100, 200, 0, -1] the point is (100, 200)
      // and the notches are (0, -1). The notches share the limit of the points.
      if (out.kind == ReplayEvent::Kind::Wheel) {
        if (!num(4) || !num(5)) return Fail("a wheel event without its notches");
        if (!point(4, out.notches)) return Fail("a wheel event of notches out of range");
      }
    } else if (kind == "command") {
      // Only what a recording writes: a replay runs no other command (a screenshot, quitting).
      if (e.size() < 3 || !e[2].is_object() || !e[2].contains("cmd") || !e[2]["cmd"].is_string() ||
          !Driver::Replayed(e[2]["cmd"].get<std::string>()))
        return Fail("a command a replay does not run");
      out.kind = ReplayEvent::Kind::Command;
      out.command = e[2];
    } else if (kind == "key") {
      // Element 3 is the flag telling whether the key went to the root; boolean(3) also makes sure
      // it exists.
      if (e.size() < 3 || !e[2].is_number_integer() || !boolean(3))
        return Fail("a key event without its key");
      out.kind = ReplayEvent::Kind::Key;
      // Deliver casts this number to Key, so it must lie within the enum of this build.
      if (!Whole(e[2], 0, static_cast<int>(kLastKey), out.key)) return Fail("a key this build does not have");
      out.flag = e[3].get<bool>();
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
      if (!Whole(e[2], ReplayFile::kEarliestTime, ReplayFile::kLatestTime, out.time))
        return Fail("a time event out of range");
    } else {
      // Refused, not skipped: leaving out one input could make all later ones lead elsewhere.
      return Fail("an event of unknown kind " + kind);
    }
    return true;
  }
};

}  // namespace

// Gives the text only for status Ok. Other outcomes, such as a file over maxBytes, look alike to
// the caller, which is why a recorded config file is either its text or null.
std::optional<std::string> ReadFileUpTo(const fs::path& file, std::size_t maxBytes) {
  FileText t = ReadRegularFile(file, maxBytes);
  if (t.status != FileStatus::Ok) return std::nullopt;
  // The move is written out because a member of a local is not moved by a plain return.
  return std::move(t.text);
}

// Adds up the runs: {1/60, 2} and {1/30, 1} make 3 frames.
long ReplayFile::FrameCount() const {
  long n = 0;
  for (const Run& r : frames) n += r.count;
  return n;
}

nlohmann::ordered_json ReplayFile::ToJson() const {
  // The ordered JSON type keeps keys in the order they are set, so the format, version and build
  // stand at the head of the file.
  Json j;
  j["format"] = kFormat;
  j["version"] = version;
  j["build"] = build;
  j["seed"] = seed;
  // A null "online" means the option was not given, which is different from false; "network" below
  // holds the reachability found at the start.
  j["options"] = {{"lang", lang},
                  {"online", online ? Json(*online) : Json(nullptr)},
                  {"noAds", noAds},
                  {"clearData", clearData}};
  j["network"] = network;
  j["startTime"] = startTime;
  j["utcOffset"] = utcOffset;
  j["store"] = EntriesJson(store);
  Json f = Json::object();
  // Null stands for a file that was not there or not readable; an existing empty file is written
  // as "".
  for (const auto& [name, text] : files) f[name] = text ? Json(*text) : Json(nullptr);
  j["files"] = f;
  Json runs = Json::array();
  // A float becomes a double without loss and is written with enough digits to read back the same,
  // so a replay steps by exactly the recorded lengths.
  for (const Run& r : frames) runs.push_back(Json::array({r.dt, r.count}));
  j["frames"] = runs;
  Json ev = Json::array();
  for (const ReplayEvent& e : events) {
    // The frame and the kind come first for every event; what follows must keep the order
    // Reader::Event reads.
    Json a = Json::array({e.frame, KindName(e.kind)});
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
  // For a recording cut short the store and states here are empty, but the frame is still the sum
  // of its runs, so the file passes Parse.
  j["end"] = {{"frame", endFrame}, {"store", EntriesJson(endStore)}, {"states", endStates}};
  return j;
}

// The build is checked before the remaining fields, so a replay of another build is refused as
// such and not called damaged. Nothing partly read is returned.
std::optional<ReplayFile> ReplayFile::Parse(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ReplayFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Needed besides the limit in Load, as this can be called with text from elsewhere.
  if (text.size() > kMaxBytes) return fail("it is larger than a replay can be");
  bool parsed = false;
  std::string why;
  nlohmann::json j = ParseOrNull(text, &parsed, &why);
  if (parsed && !j.is_object()) return fail("it is not a replay (not a JSON object)");
  if (!parsed) return fail("it is not a replay (" + why + ")");
  // value() throws on anything but an object, so this has to stay below the object check.
  if (j.value("format", nlohmann::json()) != kFormat) return fail("it is not a replay of this game");
  ReplayFile r;
  Reader in;
  // The bound only makes sure the number is a plausible one; the versions this build plays are
  // compared below.
  in.WholeField(j, "version", 0, 1 << 20, r.version);
  in.Get(j, "build", r.build);
  if (!in.error.empty()) return fail(in.error);
  // Another build may play by other rules: its inputs would not lead where they led.
  if (r.version < kOldestVersion || r.version > kVersion || r.build != TM_VERSION)
    return fail(
        Log::Format("it was recorded by tilemerge {0} (replay format {1}); this is tilemerge {2} "
                    "(replay format {3}), which cannot play it",
                    r.build, r.version, TM_VERSION, kVersion));
  // Read by hand, because a seed may use all 64 bits while the limits of WholeField are signed.
  if (auto seed = j.find("seed");
      seed == j.end() ||
      !(seed->is_number_unsigned() || (seed->is_number_integer() && seed->get<std::int64_t>() >= 0)))
    in.Fail("\"seed\" is not a whole number from 0 to 2^64-1");
  else
    r.seed = seed->get<std::uint64_t>();
  nlohmann::json options;
  if (in.Get(j, "options", options) && options.is_object()) {
    in.Get(options, "lang", r.lang);
    // Missing and null both leave r.online empty, and the replay then falls back to the recorded
    // network. The value goes through a plain bool so that Get can refuse a wrong kind.
    if (auto it = options.find("online"); it != options.end() && !it->is_null()) {
      bool online = false;
      if (in.Get(options, "online", online)) r.online = online;
    }
    in.Get(options, "noAds", r.noAds);
    in.Get(options, "clearData", r.clearData);
  } else {
    // Takes effect when "options" exists but is no object; if Get has failed already, its message
    // stays.
    in.Fail("no \"options\" object");
  }
  in.Get(j, "network", r.network);
  in.WholeField(j, "startTime", ReplayFile::kEarliestTime, ReplayFile::kLatestTime, r.startTime);
  in.WholeField(j, "utcOffset", -ReplayFile::kMaxUtcOffset, ReplayFile::kMaxUtcOffset, r.utcOffset);
  in.Entries(j, "store", r.store);
  if (auto it = j.find("files"); it != j.end() && it->is_object()) {
    // Walks the names this build knows, not those in the file, so unknown names are dropped. A
    // missing name is treated like null, and Prepare removes that file.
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
    // Summed as the recorder sums them, so its own files reach the bounds exactly as it stopped.
    long frames = 0;
    // A double, adding dt times count for each run: {0.5, 4} followed by {0.25, 2} gives 2.5.
    double seconds = 0;
    for (const auto& run : *runs) {
      if (!run.is_array() || run.size() != 2 || !run[0].is_number() || !run[1].is_number_integer()) {
        in.Fail("a bad frame length");
        break;
      }
      Run one;
      // Finite allows max either way, so negative lengths need their own test. A length of 0 is
      // allowed, a count of 0 is not.
      if (!Reader::Finite(run[0], 10, one.dt) || one.dt < 0 ||
          !in.Whole(run[1], 1, ReplayFile::kMaxFrames, one.count)) {
        in.Fail("a frame length out of range");
        break;
      }
      // Cannot overflow: one count is at most kMaxFrames, and the sum is compared with that limit
      // after every run.
      frames += one.count;
      seconds += static_cast<double>(one.dt) * static_cast<double>(one.count);
      if (frames > ReplayFile::kMaxFrames || seconds > ReplayFile::kMaxSeconds) {
        in.Fail(Log::Format("its frames run longer than a replay can ({0} frames or {1} s of game time)",
                            ReplayFile::kMaxFrames, ReplayFile::kMaxSeconds));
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
      // Stops at the first bad event, as its reason is the one reported.
      if (!in.Event(e, one)) break;
      r.events.push_back(std::move(one));
    }
  }
  // The one optional field at this level: without it the replay counts as complete.
  in.Get(j, "truncated", r.truncated, false);
  nlohmann::json end;
  if (in.Get(j, "end", end) && end.is_object()) {
    in.WholeField(end, "frame", 0, ReplayFile::kMaxFrames, r.endFrame);
    in.Entries(end, "store", r.endStore);
    // States that are missing or no object are no error; EndMatches then has only the store to
    // compare.
    if (auto st = end.find("states"); st != end.end() && st->is_object()) r.endStates = *st;
  } else {
    in.Fail("no \"end\" object");
  }
  // The one test for all reads since the seed; the checks below need the fields to be good.
  if (!in.error.empty()) return fail("it is damaged: " + in.error);
  // The player runs until endFrame, so an end beyond the runs would be played with made-up fixed
  // steps and one before them would drop recorded frames.
  if (r.endFrame != r.FrameCount()) return fail("it is damaged: its frames do not add up to its end");
  // DeliverDue relies on this order. Frames 3, 3, 5 with an end of 5 pass, as equal frames and an
  // event at the end itself are allowed; 3, 2 does not.
  long last = 0;
  for (const ReplayEvent& e : r.events) {
    if (e.frame < last || e.frame > r.endFrame) return fail("it is damaged: its events are out of order");
    last = e.frame;
  }
  return r;
}

std::optional<ReplayFile> ReplayFile::Load(const fs::path& file, std::string* error) {
  auto text = ReadFileUpTo(file, kMaxBytes);
  if (!text) {
    if (error) *error = "it cannot be read";
    return std::nullopt;
  }
  return Parse(*text, error);
}

// Appends to the whole name, not in place of the extension: "a.json" gives "a.json.part".
// RemoveStaleParts depends on this when it strips the last extension.
fs::path ReplayPartOf(const fs::path& file) {
  fs::path part = file;
  part += ".part";
  return part;
}

bool ReplayTargetWritable(const fs::path& file, std::string* why) {
  std::error_code ec;
  // Does not follow links, so a link is refused even if it leads to a regular file.
  const fs::file_status st = fs::symlink_status(file, ec);
  // The type is tested before ec, since a target that does not exist yet is fine and must not be
  // taken for an error.
  if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return true;
  if (why) *why = file.string() + (ec ? ": " + ec.message() : " exists and is not a regular file");
  return false;
}

// True only if a part was really removed; false covers both nothing to remove and a removal that
// failed.
bool RemoveStaleReplayPart(const fs::path& file) {
  const fs::path part = ReplayPartOf(file);
  std::error_code ec;
  // Only a regular file: a link or a pipe of that name is someone else's.
  return fs::symlink_status(part, ec).type() == fs::file_type::regular && fs::remove(part, ec);
}

// Until the rename at the end the target is untouched, so a failure at an earlier step leaves a
// replay already there as it was.
bool ReplayFile::Write(const fs::path& file, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A rename replaces whatever has the name: a device, a folder or a link is never ours to replace.
  std::string why;
  if (!ReplayTargetWritable(file, &why)) return fail("cannot write " + why);
  // Written beside and renamed, so a reader never sees half a replay. A part a killed run left is
  // replaced; the part is made anew (O_EXCL), so it is never a link leading elsewhere.
  RemoveStaleReplayPart(file);
  const fs::path part = ReplayPartOf(file);
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return fail("cannot write " + part.string() + ": " + std::strerror(errno));
  // Stored settings, typed text or config files may hold bytes that are not UTF-8. With the
  // default handler dump would throw on them; here they are replaced, so the session can still be
  // saved.
  const std::string text = ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  std::size_t done = 0;
  int err = 0;
  // One write may take only part of the text, so the loop goes on from done.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted by a signal before anything was written: the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; it is reported as a full disk, and leaving the loop
      // keeps it from spinning.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A full disk or a lost folder may show only at the sync or the close.
  if (!err && ::fsync(fd) != 0) err = errno;
  // Closed whatever happened before, so the descriptor does not leak; its error counts only if
  // there is no earlier one.
  if (::close(fd) != 0 && !err) err = errno;
  std::error_code ec;
  if (err) {
    // Leaves no part behind for RemoveStaleParts to find.
    fs::remove(part, ec);
    return fail("cannot write " + part.string() + ": " + std::strerror(err));
  }
  // Comes after the sync and close, so the name never points to text that has not reached the
  // disk. Both names are in one folder, which lets the rename replace the target in one step.
  fs::rename(part, file, ec);
  if (ec) {
    fs::remove(part, ec);
    return fail("cannot write " + file.string() + ": " + ec.message());
  }
  return true;
}

}  // namespace eng
