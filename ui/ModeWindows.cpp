/*
 * Keeps callbacks that higher layers register and lets pages call them without depending on those
 * layers. Modes and state providers are found by key, while the page services and wallet opener
 * are single slots. Registering again replaces the earlier entry, and an empty callback counts as
 * absent, which leads to a log line or a failure result instead of a call.
 */
#include "ui/ModeWindows.h"

#include <map>

#include "engine/driver/Driver.h"
#include "engine/util/Log.h"

namespace {

struct Mode {
  std::string windowName;
  ModeWindows::Opener open;
  std::function<void()> restart;
};

// Like the other stores below, this static is built on first use, so registration works even from
// another file's static initialiser.
std::map<GameMode, Mode>& modes() {
  static std::map<GameMode, Mode> m;
  return m;
}

ModeWindows::PageServices& services() {
  static ModeWindows::PageServices s;
  return s;
}

std::function<void()>& walletOpener() {
  static std::function<void()> f;
  return f;
}

std::map<std::string, ModeWindows::StateFn>& states() {
  static std::map<std::string, ModeWindows::StateFn> m;
  return m;
}

const char* modeName(GameMode mode) {
  switch (mode) {
    case GameMode::Mystery:
      return "Mystery";
    case GameMode::Classic:
      return "Classic";
    // None leaves the switch and shares the final return with values outside the enum.
    case GameMode::None:
      break;
  }
  return "None";
}

}  // namespace

void ModeWindows::Register(GameMode mode, std::string windowName, Opener open,
                           std::function<void()> restart) {
  modes()[mode] = {std::move(windowName), std::move(open), std::move(restart)};
}

// A mode registered with an empty opener is reported as absent, matching the test in Open.
bool ModeWindows::Has(GameMode mode) {
  auto it = modes().find(mode);
  return it != modes().end() && it->second.open;
}

std::shared_ptr<UIBaseWindow> ModeWindows::Open(GameMode mode) {
  auto it = modes().find(mode);
  if (it == modes().end() || !it->second.open) {
    eng::Log::Warnf("ModeWindows: the {0} mode has no window", modeName(mode));
    return nullptr;
  }
  return it->second.open();
}

// True means only that the callback ran; whether a window was opened is not reported.
bool ModeWindows::Restart(GameMode mode) {
  auto it = modes().find(mode);
  if (it == modes().end() || !it->second.restart) {
    eng::Log::Warnf("ModeWindows: the {0} mode cannot restart", modeName(mode));
    return false;
  }
  it->second.restart();
  return true;
}

// Compares the window's declared name with the registered ones, so the name given to Register must
// match TypeName exactly or the result is None.
GameMode ModeWindows::ModeOf(const UIBaseWindow* window) {
  if (!window) return GameMode::None;
  for (auto& [mode, m] : modes())
    if (m.windowName == window->TypeName()) return mode;
  return GameMode::None;
}

void ModeWindows::SetPageServices(PageServices s) { services() = std::move(s); }

void ModeWindows::ShowToast(const std::string& text) {
  if (services().showToast)
    services().showToast(text);
  else
    eng::Log::Infof("toast: {0}", text);
}

void ModeWindows::ShowLoading() {
  if (services().showLoading)
    services().showLoading();
  else
    eng::Log::Info("loading overlay: show");
}

void ModeWindows::HideLoading() {
  if (services().hideLoading)
    services().hideLoading();
  else
    eng::Log::Info("loading overlay: hide");
}

void ModeWindows::SetWalletOpener(std::function<void()> openWalletDelayed) {
  walletOpener() = std::move(openWalletDelayed);
}

void ModeWindows::OpenWalletDelayed() {
  // The first pair of parentheses fetches the stored function and the second runs it.
  if (walletOpener())
    walletOpener()();
  else
    eng::Log::Info("wallet overlay: open delayed");
}

void ModeWindows::RegisterState(const std::string& of, StateFn fn) {
  // The emptiness test must come before the insertion. It makes the driver command register once,
  // with the first provider; later providers only join the map.
  bool first = states().empty();
  states()[of] = std::move(fn);
  if (!first) return;
  eng::Driver::Get().Register("state", [](const nlohmann::json& c) {
    // The key is checked before it is read because indexing a const JSON object with a missing key
    // is undefined.
    if (!c.contains("of") || !c["of"].is_string()) return eng::Driver::Error("state needs \"of\"");
    // The lookup happens on each command, so providers added or replaced after the command was
    // registered are found.
    auto it = states().find(c["of"].get<std::string>());
    if (it == states().end())
      return eng::Driver::Error("state: nothing answers for " + c["of"].get<std::string>());
    return it->second();
  });
}

void ModeWindows::ResetForTests() {
  modes().clear();
  services() = {};
  walletOpener() = {};
}
