#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Event.h"

namespace eng {

class Node;

// Automation driver: one JSON command per line in, one JSON answer per line out, in order. Time passes
// only through "advance". Later layers add commands with Register (for example "state", "screenshot").
class Driver {
 public:
  using Json = nlohmann::ordered_json;
  using Handler = std::function<Json(const nlohmann::json& cmd)>;

  static Driver& Get();
  void Register(const std::string& name, Handler h);
  // {"cmd":"state","of":OF} answers what the provider of OF gives; a later provider replaces one.
  using StateFn = std::function<Json()>;
  void RegisterState(const std::string& of, StateFn fn);
  // Answers one line; never throws.
  std::string HandleLine(const std::string& line);
  // Reads commands until "quit" or end of input. Returns the process exit code.
  int Run(std::istream& in, std::ostream& out);
  bool quitRequested() const { return quit_; }

  // Resolves a driver path ("Canvas/UILaunch/tx_Loading", "a/b#1") from the scene root.
  static Node* Resolve(const std::string& path);
  static Json Error(const std::string& message);

  // The commands that change play from outside the game's own input, which a recorded session keeps
  // so that its replay runs them again: "set" and "set_pref". Each is raised here, as it was read,
  // just before it runs.
  static bool Replayed(const std::string& cmd) { return cmd == "set" || cmd == "set_pref"; }
  Event<const nlohmann::json&> onReplayed;

 private:
  Driver();
  std::map<std::string, Handler> handlers_;
  std::map<std::string, StateFn> states_;
  bool quit_ = false;
};

}  // namespace eng
