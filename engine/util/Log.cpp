/*
 * Funnels each log line through one mutex-guarded state object, shared by all threads. Write
 * builds "LEVEL: text", sends it to stderr if the level is high enough, appends it with a
 * timestamp to the open file, then stores it in a capped in-memory list. The file's size is
 * counted as lines are added, so Write can turn the file over before a line would pass the cap.
 * The mutex isn't recursive, so nothing may log while holding it.
 */
#include "engine/util/Log.h"

#include <sys/stat.h>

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
  std::filesystem::path filePath;
  std::uintmax_t fileBytes = 0;
  std::uintmax_t fileCap = Log::kDefaultFileCap;
  std::deque<std::string> lines;
  std::size_t cap = Log::kDefaultLineCap;
};

// Never destroyed: worker threads and static destructors may still log while the process exits.
LogState& State() {
  static LogState* s = new LogState();
  return *s;
}

// The caller holds the lock. A cap of 0 empties the list, even of the line just added.
void TrimToCap(LogState& s) {
  while (s.lines.size() > s.cap) s.lines.pop_front();
}

// Zero also stands for a failed fstat, and Write never turns over a file counted as 0 bytes.
std::uintmax_t SizeOf(std::FILE* f) {
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

void WriteLine(LogState& s, const char* stamp, std::size_t n, const std::string& line, std::uintmax_t bytes) {
  std::fwrite(stamp, 1, n, s.file);
  std::fwrite(line.data(), 1, line.size(), s.file);
  std::fputc('\n', s.file);
  // Flushed per line so a crash keeps the lines that led up to it.
  std::fflush(s.file);
  s.fileBytes += bytes;
}

// Called with the lock held, when the next line would take the file past its cap.
void Rotate(LogState& s) {
  std::fclose(s.file);
  // += extends the name instead of replacing its extension: "run.log" becomes "run.log.1".
  std::filesystem::path old = s.filePath;
  old += ".1";
  (void)std::rename(s.filePath.c_str(), old.c_str());
  s.file = OpenForAppend(s.filePath, nullptr);
  s.fileBytes = s.file ? SizeOf(s.file) : 0;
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
  // Reached only by a value cast from outside the enumerators.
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
    // Turned over before the line that would pass the cap, so the file in use always ends in the newest.
    const std::uintmax_t bytes = n + line.size() + 1;
    // With a cap of 100, a 29-byte line still fits after 71 bytes but turns the file over after
    // 72. An empty file takes even a line longer than the cap, since turning it over would gain
    // nothing.
    if (s.fileBytes > 0 && s.fileBytes + bytes > s.fileCap) Rotate(s);
    // Checked again because Rotate leaves file null when the reopen fails; later lines then skip
    // the file until OpenFile succeeds.
    if (s.file) WriteLine(s, stamp, n, line, bytes);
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
  if (path.has_parent_path()) CreatePrivateFolders(path.parent_path(), ec);
  std::string why;
  bool opened = false;
  {
    std::lock_guard<std::mutex> lock(State().mu);
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = OpenForAppendRotating(path, s.fileCap, &why);
    s.filePath = path;
    s.fileBytes = s.file ? SizeOf(s.file) : 0;
    opened = s.file != nullptr;
  }
  // Reported after the block has released the lock, because Error goes through Write, which takes
  // it again.
  if (!opened) Error("cannot open the log file " + why);
  return opened;
}

void Log::CloseFile() {
  std::lock_guard<std::mutex> lock(State().mu);
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

void Log::SetFileCap(std::uintmax_t bytes) {
  std::lock_guard<std::mutex> lock(State().mu);
  // Takes effect at the next Write; nothing is turned over here.
  State().fileCap = bytes;
}

std::uintmax_t Log::FileCap() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().fileCap;
}

std::vector<std::string> Log::TakeLines() {
  std::lock_guard<std::mutex> lock(State().mu);
  std::vector<std::string> out(std::make_move_iterator(State().lines.begin()),
                               std::make_move_iterator(State().lines.end()));
  // Moving from the strings leaves their emptied shells in the deque, so they are removed here.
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
      // At most nine digits are read, so index stays within 999999999 and cannot overflow.
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && j - i <= 9) {
        index = index * 10 + static_cast<std::size_t>(fmt[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < fmt.size() && fmt[j] == '}' && index < count) {
        out += args[index];
        // Resumes after the brace, so a "{1}" inside an argument's own text is not substituted.
        i = j + 1;
        continue;
      }
    }
    // Also takes the "{" of a failed placeholder: "{}" or "{7}" with two arguments comes out
    // unchanged, character by character.
    out += fmt[i++];
  }
  return out;
}

}  // namespace eng
