/*
 * Turns a JSON resource into typed settings that fall back to a default instead of failing. The
 * constructors leave an object in json_, Find looks a field up there, and the typed readers test
 * the kind before they convert and report a bad value through Bad. ServicesSettings keeps one
 * parsed result behind a mutex and hands out copies of it.
 */
#include "sdk/SettingsFile.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "engine/res/Resources.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace sdk {

SettingsFile::SettingsFile(const std::string& resourceKey) : where_(resourceKey) {
  auto& res = eng::Resources::Get();
  if (!res.Exists(resourceKey)) {
    json_ = nlohmann::json::object();
    return;
  }
  auto j = res.LoadJson(resourceKey);
  if (!j || !j->is_object()) {
    eng::Log::Warnf("{0}: not a JSON object; every setting takes its default", resourceKey);
    json_ = nlohmann::json::object();
    return;
  }
  json_ = std::move(*j);
}

SettingsFile ServicesSettings() {
  // Read again only when the file is another one: another data folder, or rewritten (as a developer
  // tuning the stand-ins does); a look at its size and time costs far less than a parse.
  struct Stamp {
    std::uint64_t dir = 0;
    std::optional<std::filesystem::path> path;
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static std::mutex m;
  static std::optional<SettingsFile> cached;
  static Stamp readAt;
  const std::string key = "settings/services";
  auto& res = eng::Resources::Get();
  // The stamp is taken before the parse below. If the file is rewritten in between, the older
  // stamp is stored, so the next call sees a difference and reads again.
  Stamp now{res.DataDirVersion(), res.Resolve(key + ".json")};
  if (now.path) {
    // With an error code these two calls do not throw when the file vanishes after Resolve; they
    // return failure values that are compared like any other stamp.
    std::error_code ec;
    now.time = std::filesystem::last_write_time(*now.path, ec);
    now.size = std::filesystem::file_size(*now.path, ec);
  }
  std::lock_guard lock(m);
  if (!cached || !(readAt == now)) {
    cached.emplace(key);
    readAt = now;
  }
  // The copy is made while the lock is still held, so a later reload by another thread cannot
  // change what this caller got.
  return *cached;
}

SettingsFile SettingsFile::Section(const std::string& name) const {
  const nlohmann::json* v = Find(name);
  if (v && !v->is_object()) {
    Bad(name, "is not an object");
    v = nullptr;
  }
  // The name is appended to where_, so a warning about a nested field also tells its section.
  return SettingsFile(where_ + ": " + name, v ? *v : nlohmann::json::object());
}

// An explicit null counts as a missing field and takes the default without a warning. The pointer
// leads into json_ and lasts no longer than this object.
const nlohmann::json* SettingsFile::Find(const std::string& field) const {
  const nlohmann::json* v = eng::FindCI(json_, field);
  return v && !v->is_null() ? v : nullptr;
}

void SettingsFile::Bad(const std::string& field, const std::string& why) const {
  eng::Log::Warnf("{0}: \"{1}\" {2}; it takes its default", where_, field, why);
}

double SettingsFile::Number(const std::string& field, double def, double min, double max) const {
  const nlohmann::json* v = Find(field);
  if (!v) return def;
  // The kind is tested first because get<double>() throws on a string or an object. Both bounds
  // are inclusive; def itself is not checked against them.
  if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min ||
      v->get<double>() > max) {
    Bad(field, eng::Log::Format("must be a number from {0} to {1}", min, max));
    return def;
  }
  return v->get<double>();
}

std::pair<double, double> SettingsFile::Range(const std::string& field, std::pair<double, double> def,
                                              double min, double max) const {
  const nlohmann::json* v = Find(field);
  if (!v) return def;
  auto inside = [&](const nlohmann::json& x) {
    return x.is_number() && std::isfinite(x.get<double>()) && x.get<double>() >= min &&
           x.get<double>() <= max;
  };
  // A plain 3 becomes {3, 3}. [2, 5] is taken as it is, while [5, 2] or one end out of bounds
  // discards the whole pair.
  if (inside(*v)) return {v->get<double>(), v->get<double>()};
  if (v->is_array() && v->size() == 2 && inside((*v)[0]) && inside((*v)[1]) &&
      (*v)[0].get<double>() <= (*v)[1].get<double>())
    return {(*v)[0].get<double>(), (*v)[1].get<double>()};
  Bad(field, eng::Log::Format("must be [low, high] from {0} to {1}", min, max));
  return def;
}

bool SettingsFile::Bool(const std::string& field, bool def) const {
  const nlohmann::json* v = Find(field);
  if (!v) return def;
  if (!v->is_boolean()) {
    Bad(field, "must be true or false");
    return def;
  }
  return v->get<bool>();
}

std::string SettingsFile::String(const std::string& field, const std::string& def) const {
  const nlohmann::json* v = Find(field);
  if (!v) return def;
  if (!v->is_string()) {
    Bad(field, "must be a string");
    return def;
  }
  return v->get<std::string>();
}

}  // namespace sdk
