#pragma once
// The automation driver (`--drive`): one JSON command per line in, one JSON answer per line out, in
// order. docs/DRIVER.md lists the commands and their answers.
//
//   // In the floor the command belongs to, once while it starts up:
//   eng::Driver::Get().Register("hint", [](const nlohmann::json& cmd) {
//     if (!cmd.contains("level") || !cmd["level"].is_number_integer())
//       return eng::Driver::Error("hint needs \"level\"");
//     ...
//     eng::Driver::Json a;
//     a["ok"] = true;
//     return a;
//   });
//   // {"cmd":"state","of":"wallet"} answers what this gives:
//   eng::Driver::Get().RegisterState("wallet", [] { return WalletState(); });
//
// Commands are handlers in one table by name. The engine registers its own (EngineCommands.cpp; "state"
// and "quit" in Driver.cpp, "set" in device/, "screenshot" and "draw" in sdl/, the "replay" state in loop/);
// every other floor registers the commands and the state answers that belong to it from its own code,
// so the driver knows no game. A later registration of a name replaces the earlier one; a command whose
// floor is not linked (the SDL layer in tests) is an unknown command.
//
// Timing: a handler runs as soon as its line is read, between two frames. The input it gives (a tap, a
// key) is routed at once, as the next frame's input would be; the clock stands still unless the handler
// steps it in whole frames (advance, drag over seconds, draw). "set" and "set_pref" raise onReplayed
// just before they run, so that a recording keeps them at that frame.
//
// Failures: a handler answers Error("what was wrong") for missing or bad arguments, before it changes
// anything. A blank line, malformed JSON, anything but an object with a "cmd" string, or a name no one
// registered is answered {"ok":false,"error":...} by the driver itself; an exception out of a handler
// is caught and answered so too ("command failed: ..."). Every line gets exactly one answer and the
// driver reads on.
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Event.h"

namespace eng {

class Node;

class Driver {
 public:
  using Json = nlohmann::ordered_json;
  using Handler = std::function<Json(const nlohmann::json& cmd)>;
  using StateFn = std::function<Json()>;

  static Driver& Get();
  void Register(const std::string& name, Handler h);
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
  Json State(const nlohmann::json& cmd) const;
  Json Quit(const nlohmann::json& cmd);
  // The engine's commands that need no more than its core: advance, tap, find, prefs... (EngineCommands.cpp).
  void RegisterEngineCommands();

  std::map<std::string, Handler> handlers_;
  std::map<std::string, StateFn> states_;
  bool quit_ = false;
};

}  // namespace eng
