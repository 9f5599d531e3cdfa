/*
 * Each event is logged to two places: LogEvent builds one JSON line, and Write puts a copy in a
 * memory list and appends the line to the log file. The memory copy comes first, so a disk failure
 * costs only the file line. TakeEvents, also reached through the driver command, empties the list
 * and leaves the file alone.
 */
#include "sdk/Analytics.h"

#include <cstdio>

#include "engine/driver/Driver.h"
#include "engine/util/DateTime.h"
#include "engine/util/FileRead.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"

namespace sdk {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kKeptEvents = 2000;
}  // namespace

Analytics& Analytics::Get() {
  static Analytics a;
  return a;
}

fs::path Analytics::File() { return eng::Paths::StateHome() / "analytics.jsonl"; }

void Analytics::LogEvent(const std::string& name) { LogEvent(name, {}); }

void Analytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // The variant's held type goes into the JSON as it is, so an Int of 3 stays 3 and does not
  // become 3.0. A name given twice keeps its place, with the later value.
  for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  nlohmann::ordered_json line;
  line["time"] = eng::DateTime::NowUtcSeconds();
  line["name"] = name;
  line["params"] = std::move(params);
  Write(line);
}

void Analytics::Write(const nlohmann::ordered_json& line) {
  nlohmann::ordered_json event;
  event["name"] = line["name"];
  event["params"] = line["params"];
  event["time"] = line["time"];
  taken_.push_back(std::move(event));
  // Nobody drains the list outside driven runs: keep only the newest.
  if (taken_.size() > kKeptEvents) taken_.erase(taken_.begin());

  const fs::path file = File();
  std::error_code ec;
  eng::CreatePrivateFolders(file.parent_path(), ec);
  std::string why;
  bool ok = false;
  if (std::FILE* out = eng::OpenForAppendRotating(file, kFileCap, &why)) {
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose stands before "&& ok" so the file is closed even after a short write. Its result
    // counts too, because buffered bytes may fail only at the close.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) why = file.string() + ": write error";
  }
  if (!ok && !warned_) {
    warned_ = true;
    eng::Log::Warnf("analytics: cannot write {0}; events are kept in memory only", why);
  }
}

nlohmann::ordered_json Analytics::TakeEvents() {
  nlohmann::ordered_json out = std::move(taken_);
  // A moved-from JSON value is null; the new array makes a second take with no events between
  // answer [] and not null.
  taken_ = nlohmann::ordered_json::array();
  return out;
}

void Analytics::RegisterDriverCommand() {
  eng::Driver::Get().Register("events", [](const nlohmann::json&) {
    eng::Driver::Json a;
    a["ok"] = true;
    a["events"] = Get().TakeEvents();
    return a;
  });
}

void Analytics::ResetForTests() {
  taken_ = nlohmann::ordered_json::array();
  warned_ = false;
}

}  // namespace sdk
