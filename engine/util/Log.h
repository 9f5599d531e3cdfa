#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/util/Compat.h"

namespace eng {

// The run's log. Every line goes to stderr when at or above the stderr level (warnings and errors
// unless set lower), to the log file once OpenFile() was called, and into a capped in-memory list
// that the automation driver drains with TakeLines(). Lines there read "LEVEL: text" (DEBUG, INFO,
// WARNING, ERROR). Safe to call from any thread; the async resource worker logs from its own thread.
//
// Formatting: Infof("打开{0} 失败", name) replaces "{N}" with the N-th argument; anything else in
// the text is kept as written (a "{N}" without an argument too).
enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Text form of one placeholder argument: strings as is, bools as true/false, numbers as their
// shortest round-trip text, paths without quotes, anything else through operator<<.
template <class T>
std::string ToLogText(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<D, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<D, char>) {
    return std::string(1, v);
  } else if constexpr (std::is_arithmetic_v<D>) {
    char buf[64];
    auto r = ToChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  } else if constexpr (std::is_same_v<D, std::filesystem::path>) {
    return v.string();
  } else {
    std::ostringstream os;
    os << v;
    return os.str();
  }
}

class Log {
 public:
  static constexpr std::size_t kDefaultLineCap = 5000;

  static void Write(LogLevel level, std::string_view text);
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warn(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  template <class... A>
  static std::string Format(std::string_view fmt, const A&... args) {
    const std::string texts[] = {std::string(), ToLogText(args)...};
    return Substitute(fmt, texts + 1, sizeof...(A));
  }
  template <class... A>
  static void Debugf(std::string_view fmt, const A&... a) {
    Write(LogLevel::Debug, Format(fmt, a...));
  }
  template <class... A>
  static void Infof(std::string_view fmt, const A&... a) {
    Write(LogLevel::Info, Format(fmt, a...));
  }
  template <class... A>
  static void Warnf(std::string_view fmt, const A&... a) {
    Write(LogLevel::Warning, Format(fmt, a...));
  }
  template <class... A>
  static void Errorf(std::string_view fmt, const A&... a) {
    Write(LogLevel::Error, Format(fmt, a...));
  }

  // stderr shows lines at or above this level: Warning by default, so the terminal shows what needs
  // the player's eye while the file keeps every line; --verbose lowers it to Debug.
  static void SetStderrLevel(LogLevel level);
  static LogLevel StderrLevel();
  // Appends to the file (folders are created, 0700), each line with a local timestamp. False when the
  // file cannot be opened; logging goes on without it. Opening another file closes the previous one.
  // A file that reaches FileCap() bytes, at the open or while written, becomes NAME.1 (replacing the
  // older one) and a fresh file begins: a long-lived profile keeps two files at most.
  static bool OpenFile(const std::filesystem::path& path);
  static void CloseFile();
  static constexpr std::uintmax_t kDefaultFileCap = 2 << 20;
  static void SetFileCap(std::uintmax_t bytes);
  static std::uintmax_t FileCap();

  // Every line since the last call, oldest first; keeps only the newest LineCap() lines.
  static std::vector<std::string> TakeLines();
  // The same without draining (for tests).
  static std::vector<std::string> Lines();
  static void SetLineCap(std::size_t cap);
  static std::size_t LineCap();

  static const char* LevelName(LogLevel level);

 private:
  static std::string Substitute(std::string_view fmt, const std::string* args, std::size_t count);
};

}  // namespace eng
