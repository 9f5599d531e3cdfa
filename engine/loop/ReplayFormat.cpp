#include "engine/loop/ReplayFormat.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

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

Json EntriesJson(const std::vector<SettingsStore::Entry>& entries) {
  Json a = Json::array();
  for (const auto& e : entries) a.push_back(Json::array({e.key, e.type, e.value}));
  return a;
}

// Reading, each field checked; the first bad one is the reason.
struct Reader {
  std::string error;
  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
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
      if (entry.type != "int" && entry.type != "float" && entry.type != "string")
        return Fail("a stored setting of unknown type " + entry.type);
      out.push_back(std::move(entry));
    }
    return true;
  }
  bool Event(const nlohmann::json& e, ReplayEvent& out) {
    if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_string())
      return Fail("a bad event");
    out.frame = e[0].get<long>();
    const std::string kind = e[1].get<std::string>();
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

}  // namespace

std::optional<std::string> ReadFileUpTo(const fs::path& file, std::size_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  if (fs::file_size(file, ec) > maxBytes || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

long ReplayFile::FrameCount() const {
  long n = 0;
  for (const Run& r : frames) n += r.count;
  return n;
}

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
  for (const auto& [name, text] : files) f[name] = text ? Json(*text) : Json(nullptr);
  j["files"] = f;
  Json runs = Json::array();
  for (const Run& r : frames) runs.push_back(Json::array({r.dt, r.count}));
  j["frames"] = runs;
  Json ev = Json::array();
  for (const ReplayEvent& e : events) {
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
  j["end"] = {{"frame", endFrame}, {"store", EntriesJson(endStore)}, {"states", endStates}};
  return j;
}

std::optional<ReplayFile> ReplayFile::Parse(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ReplayFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (text.size() > kMaxBytes) return fail("it is larger than a replay can be");
  bool parsed = false;
  std::string why;
  nlohmann::json j = ParseOrNull(text, &parsed, &why);
  if (parsed && !j.is_object()) return fail("it is not a replay (not a JSON object)");
  if (!parsed) return fail("it is not a replay (" + why + ")");
  if (j.value("format", nlohmann::json()) != kFormat) return fail("it is not a replay of this game");
  ReplayFile r;
  Reader in;
  in.Get(j, "version", r.version);
  in.Get(j, "build", r.build);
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
  in.Get(j, "truncated", r.truncated, false);
  nlohmann::json end;
  if (in.Get(j, "end", end) && end.is_object()) {
    in.Get(end, "frame", r.endFrame);
    in.Entries(end, "store", r.endStore);
    if (auto st = end.find("states"); st != end.end() && st->is_object()) r.endStates = *st;
  } else {
    in.Fail("no \"end\" object");
  }
  if (!in.error.empty()) return fail("it is damaged: " + in.error);
  if (r.endFrame != r.FrameCount()) return fail("it is damaged: its frames do not add up to its end");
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

bool ReplayFile::Write(const fs::path& file, std::string* error) const {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Written beside and renamed, so a reader never sees half a replay.
  fs::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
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
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace eng
