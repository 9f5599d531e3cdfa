#pragma once
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Options;

// Wiring of the device services for a run, and the driver's "set" command:
//   {"cmd":"set","what":W,"value":V} -> {"ok":true}
// dispatched on W to the setter registered for it ("network" is built in).
class Device {
 public:
  using Setter = std::function<bool(const nlohmann::json& value)>;  // false: bad value
  // Applies the options (--online/--offline, --lang, headless or driven runs open no web pages),
  // installs the quit-signal handlers and the driver command.
  static void Install(const Options& o);
  // Runs without a window: headless, driven, advancing or taking a screenshot.
  static bool HeadlessRun(const Options& o);
  // Adds the "set" command to the driver (idempotent; Install and RegisterSetter call it).
  static void RegisterDriverCommands();
  static void RegisterSetter(const std::string& what, Setter fn);
};

// Whether the device has a network connection.
class Network {
 public:
  struct Interface {
    unsigned flags = 0;      // IFF_* flags
    int family = 0;          // AF_INET, AF_INET6, or another family (link-layer entries)
    bool linkLocal = false;  // IPv6 fe80::/10
  };
  // An interface other than loopback is up and running with an IPv4 address or a routable IPv6 one
  // (in a browser: the browser says it is online), as the system said at most a second ago; the
  // override, when set, answers instead.
  static bool Reachable();
  // The same without the override: what the system says now.
  static bool SystemReachable();
  static void SetOverride(std::optional<bool> online);
  static std::optional<bool> Override();
  static bool AnyUsable(const std::vector<Interface>& interfaces);
  static std::vector<Interface> ListInterfaces();
};

class Vibration {
 public:
  // A desktop has no motor: a log line.
  static void Vibrate(int milliseconds = 50);
};

// Opens a web address in the desktop's browser.
class WebOpener {
 public:
  // Only http, https and file addresses without control characters; anything else is refused with a
  // warning. The address goes to xdg-open as one argument, never through a shell, and the call does not
  // wait for it. In headless mode (the default until the app says otherwise) it is only logged.
  // True when the address was accepted.
  static bool Open(const std::string& url);
  static bool IsAllowed(const std::string& url);
  static void SetHeadless(bool headless);
  static bool Headless();
  // Runs this program instead of xdg-open (empty: back to xdg-open).
  static void SetProgramForTests(const std::string& program);
  // Waits until every program started by Open has ended.
  static void WaitForTests();
};

class AppControl {
 public:
  // Ends the run at the end of this frame; the run loop then sends the pause notice, which saves.
  static void Quit();
  // SIGINT, SIGTERM and SIGHUP end the run the same way: the next frame asks to quit and standard input is
  // switched to /dev/null, so a driven run's blocking read ends too. A second signal kills at once.
  static void InstallSignalHandlers();
  // The quit signal received so far, 0 when none.
  static int SignalReceived();
  // Values of 0 or less mean the default, 60.
  static void SetTargetFrameRate(int fps);
};

class DeviceInfo {
 public:
  // A random UUID v4, made on first use and kept in the settings store under "device_unique_id".
  static std::string UniqueId();
  static bool IsUuid(const std::string& s);
  // The desktop's language as a BCP 47 tag ("zh-CN", "pt-BR", "sr-Latn-RS", "en"), or the --lang code.
  static std::string SystemLanguage();
  static void SetLanguageOverride(const std::string& code);  // empty clears
  // The language from the environment the way gettext reads it: LC_ALL, LC_MESSAGES, LANG, and
  // LANGUAGE's first entry unless the locale is C. getenv is injectable for tests.
  static std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv);
  // "zh_CN.UTF-8" -> "zh-CN"; "C", "POSIX" and empty -> "en".
  static std::string ParseLocale(const std::string& locale);
  // The platform's English name of a language tag, as the game's language detection expects it
  // ("Finnish", "Chinese Simplified", "Chinese Traditional"), or "Unknown".
  static std::string SystemLanguageName(const std::string& tag);
};

// Stand-in for the phone's runtime bridge: the default locale's display language, in that language
// ("English", "中文", "हिन्दी"), as the phone's runtime would answer it.
class RuntimeBridge {
 public:
  static std::string LocaleDisplayLanguage();
  // A language tag's display language; the bare language code when it has no name.
  static std::string DisplayLanguageOf(const std::string& tag);
};

}  // namespace eng
