// Driver lines, one command per line, on a small scene. Long advances and quitting are left out:
// they are bounded by design and only slow the search. Drags of any length are kept.
#include "engine/driver/Driver.h"

#include "FuzzSupport.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/loop/Engine.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"

namespace {
void Init() {
  eng::Device::RegisterDriverCommands();
  auto t = eng::Templates::FromJson("fuzz", nlohmann::json::parse(R"({
    "name": "Screen", "stretch": true,
    "children": [{"name": "btn_A", "size": [200, 100], "image": {}, "button": true,
                  "children": [{"name": "tx_A", "text": {"text": "Hello"}}]},
                 {"name": "btn_A", "pos": [0, 400], "size": [50, 50], "image": {}}]})"));
  eng::Templates::Instantiate(*t, eng::Engine::Get().root());
}
void Run(std::string_view text) {
  int lines = 0;
  while (!text.empty() && lines++ < 8) {
    auto end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    auto j = eng::ParseOrNull(line);
    if (j.is_object() && j.contains("cmd") && j["cmd"] == "quit") continue;
    // An advance is bounded at an hour of frames, too slow to search; a drag's minute is searched whole.
    if (j.is_object() && j.contains("cmd") && j["cmd"] == "advance" && j.contains("seconds") &&
        !(j["seconds"].is_number() && j["seconds"] <= 0.1))
      continue;
    std::string answer = eng::Driver::Get().HandleLine(line);
    bool ok = false;
    if (!eng::ParseOrNull(answer, &ok).is_object() || !ok) abort();  // every answer is one JSON object
  }
  eng::DateTime::ClearOverride();
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
