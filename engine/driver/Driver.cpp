/*
 * Turns lines of text into calls on registered handlers, and each result back into one line of
 * JSON. Run reads a line, HandleLine parses it and looks its name up in handlers_, and "state"
 * makes a second lookup in states_. The loop ends on "quit", on the engine's own quit request or
 * at the end of input; then the pause notice goes out before the settings are flushed.
 */
#include "engine/driver/Driver.h"

#include <iostream>

#include "engine/loop/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {

Driver& Driver::Get() {
  static Driver d;
  return d;
}

Driver::Driver() {
  Register("state", [this](const nlohmann::json& c) { return State(c); });
  Register("quit", [this](const nlohmann::json& c) { return Quit(c); });
  RegisterEngineCommands();
}

Driver::Json Driver::Error(const std::string& message) {
  Json a;
  a["ok"] = false;
  a["error"] = message;
  return a;
}

// The root's own name in front is optional: with a root named Canvas, "Canvas/A/b" and "A/b" both
// look up "A/b", and "Canvas" alone gives the root itself.
Node* Driver::Resolve(const std::string& path) {
  Node* root = Engine::Get().root();
  std::string rest = path;
  const std::string& rn = root->name();
  if (rest == rn) return root;
  if (rest.rfind(rn + "/", 0) == 0) rest = rest.substr(rn.size() + 1);
  return root->find(rest);
}

void Driver::Register(const std::string& name, Handler h) { handlers_[name] = std::move(h); }

void Driver::RegisterState(const std::string& of, StateFn fn) { states_[of] = std::move(fn); }

Driver::Json Driver::State(const nlohmann::json& c) const {
  if (!c.contains("of") || !c["of"].is_string()) return Error("state needs \"of\"");
  auto it = states_.find(c["of"].get<std::string>());
  // An empty function can be registered as well; calling it would throw, so it counts as no
  // answer.
  if (it == states_.end() || !it->second)
    return Error("state: nothing answers for " + c["of"].get<std::string>());
  return it->second();
}

Driver::Json Driver::Quit(const nlohmann::json&) {
  quit_ = true;
  Json a;
  a["ok"] = true;
  return a;
}

std::string Driver::HandleLine(const std::string& line) {
  Json answer;
  try {
    // Every line gets its answer, so a blank one must not leave the other side waiting.
    if (line.find_first_not_of(" \t\r") == std::string::npos)
      return Error("an empty line is no command").dump();
    bool parsed = false;
    std::string why;
    auto cmd = ParseOrNull(line, &parsed, &why);
    if (!parsed) {
      answer = Error("malformed JSON: " + why);
    } else if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) {
      answer = Error("a command is an object with a \"cmd\" string");
    } else {
      std::string name = cmd["cmd"].get<std::string>();
      if (Replayed(name)) onReplayed.Invoke(cmd);
      auto it = handlers_.find(name);
      answer = it == handlers_.end() ? Error("unknown command: " + name) : it->second(cmd);
    }
  } catch (const nlohmann::json::parse_error& e) {
    answer = Error(std::string("malformed JSON: ") + e.what());
  } catch (const std::exception& e) {
    answer = Error(std::string("command failed: ") + e.what());
  }
  // This dump stands outside the try, so invalid UTF-8 is replaced instead of throwing. The indent
  // of -1 keeps the answer on one line.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int Driver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  // Both quit flags are tested before getline, so a quit is never followed by another blocking
  // read.
  while (!quit_ && !Engine::Get().quitRequested() && std::getline(in, line)) {
    out << HandleLine(line) << '\n' << std::flush;
  }
  // Quitting, or the other side going away, always saves first; a save that fails is the exit code.
  Engine::Get().NotifyPause(true);
  if (SettingsStore::Get().Flush()) return 0;
  Log::Error("driver: the final save failed; the last changes are not on disk");
  return 1;
}

}  // namespace eng
