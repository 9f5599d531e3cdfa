#include "engine/util/Log.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>

#include "engine/util/FileRead.h"

namespace eng {
namespace {

struct LogState {
  std::mutex mu;
  LogLevel stderrLevel = LogLevel::Warning;
  std::FILE* file = nullptr;
  std::deque<std::string> lines;
  std::size_t cap = Log::kDefaultLineCap;
};

// Never destroyed: worker threads and static destructors may still log while the process exits.
LogState& State() {
  static LogState* s = new LogState();
  return *s;
}

void TrimToCap(LogState& s) {
  while (s.lines.size() > s.cap) s.lines.pop_front();
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warning:
      return "WARNING";
    case LogLevel::Error:
      return "ERROR";
  }
  return "INFO";
}

void Log::Write(LogLevel level, std::string_view text) {
  std::string line = LevelName(level);
  line += ": ";
  line += text;
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (level >= s.stderrLevel) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &tm);
    std::fwrite(stamp, 1, n, s.file);
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fputc('\n', s.file);
    // Flushed per line so a crash keeps the lines that led up to it.
    std::fflush(s.file);
  }
  s.lines.push_back(std::move(line));
  TrimToCap(s);
}

void Log::SetStderrLevel(LogLevel level) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().stderrLevel = level;
}

LogLevel Log::StderrLevel() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().stderrLevel;
}

bool Log::OpenFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::string why;
  std::FILE* f = OpenForAppend(path, &why);
  {
    std::lock_guard<std::mutex> lock(State().mu);
    if (State().file) std::fclose(State().file);
    State().file = f;
  }
  if (!f) Error("cannot open the log file " + why);
  return f != nullptr;
}

void Log::CloseFile() {
  std::lock_guard<std::mutex> lock(State().mu);
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

std::vector<std::string> Log::TakeLines() {
  std::lock_guard<std::mutex> lock(State().mu);
  std::vector<std::string> out(std::make_move_iterator(State().lines.begin()),
                               std::make_move_iterator(State().lines.end()));
  State().lines.clear();
  return out;
}

std::vector<std::string> Log::Lines() {
  std::lock_guard<std::mutex> lock(State().mu);
  return {State().lines.begin(), State().lines.end()};
}

void Log::SetLineCap(std::size_t cap) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().cap = cap;
  TrimToCap(State());
}

std::size_t Log::LineCap() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().cap;
}

std::string Log::Substitute(std::string_view fmt, const std::string* args, std::size_t count) {
  std::string out;
  out.reserve(fmt.size());
  std::size_t i = 0;
  while (i < fmt.size()) {
    if (fmt[i] == '{') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && j - i <= 9) {
        index = index * 10 + static_cast<std::size_t>(fmt[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < fmt.size() && fmt[j] == '}' && index < count) {
        out += args[index];
        i = j + 1;
        continue;
      }
    }
    out += fmt[i++];
  }
  return out;
}

}  // namespace eng
