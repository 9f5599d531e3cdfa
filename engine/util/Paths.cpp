/*
 * Works out where per-user files go and which folder holds the game data. The per-user folders
 * share one lookup that prefers the profile folder, then an absolute environment value, then the
 * home folder. The profile sits behind a mutex and callers get copies, so it has to be set before
 * paths are asked for. The data search first gathers its inputs into a struct, then tests them in
 * order for the marker file.
 */
#include "engine/util/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {

std::mutex& ProfileMutex() {
  static std::mutex mu;
  return mu;
}
std::optional<fs::path>& ProfileSlot() {
  static std::optional<fs::path> dir;
  return dir;
}

fs::path HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // No usable $HOME (services, some sandboxes): ask the password database.
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buf[4096];
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. pw_dir
  // points into buf, and the returned path copies it before buf goes away.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return result->pw_dir;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/tmp") : cwd;
}

// With XDG_CACHE_HOME=/x the cache folder is /x/tilemerge; with a profile at /p it is /p/cache,
// without the "tilemerge" part.
fs::path XdgDir(const char* var, const char* fallbackUnderHome, const char* profileSub) {
  {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    if (ProfileSlot()) return *ProfileSlot() / profileSub;
  }
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return fs::path(v) / "tilemerge";
  return HomeDir() / fallbackUnderHome / "tilemerge";
}

bool HasMarker(const fs::path& dir) {
  // With an error code, a missing or unreadable folder counts as having no marker instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(dir / Paths::kDataMarker, ec);
}

// weakly_canonical resolves links in the part that exists, so a missing folder still yields a full
// path for the error message. If it fails, "." and ".." are folded by text alone.
fs::path Clean(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path c = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : c;
}

}  // namespace

fs::path Paths::DataHome() { return XdgDir("XDG_DATA_HOME", ".local/share", "data"); }
fs::path Paths::ConfigHome() { return XdgDir("XDG_CONFIG_HOME", ".config", "config"); }
fs::path Paths::StateHome() { return XdgDir("XDG_STATE_HOME", ".local/state", "state"); }
fs::path Paths::CacheHome() { return XdgDir("XDG_CACHE_HOME", ".cache", "cache"); }

fs::path Paths::SettingsFile() {
  // ProfileDir returns a copy and has released the mutex by the time DataHome locks it again.
  if (auto profile = ProfileDir()) return *profile / "settings.sqlite";
  return DataHome() / "settings.sqlite";
}

fs::path Paths::LogFile() { return StateHome() / "tilemerge.log"; }

void Paths::SetProfileDir(const fs::path& dir) {
  std::optional<fs::path> value;
  if (!dir.empty()) {
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    value = (ec ? dir : abs).lexically_normal();
  }
  // The path work is done before locking. An empty dir leaves value unset, which turns the profile
  // off.
  std::lock_guard<std::mutex> lock(ProfileMutex());
  ProfileSlot() = std::move(value);
}

std::optional<fs::path> Paths::ProfileDir() {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return ProfileSlot();
}

fs::path Paths::ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::optional<fs::path> Paths::FindDataDir(const std::string& cliDataDir, const fs::path& exeDir,
                                           std::string* error) {
  DataSearch s;
  s.cliDataDir = cliDataDir;
  if (const char* env = std::getenv("TILEMERGE_DATA")) s.envDataDir = env;
#ifdef TM_INSTALL_DATA_DIR
  s.installDataDir = TM_INSTALL_DATA_DIR;
#endif
  s.exeDir = exeDir;
#ifdef TM_SOURCE_DATA_DIR
  s.sourceDataDir = TM_SOURCE_DATA_DIR;
#endif
  return FindDataDirIn(s, error);
}

std::optional<fs::path> Paths::FindDataDirIn(const DataSearch& s, std::string* error) {
  std::string tried;
  auto note = [&](const std::string& what, const fs::path& dir, const char* why) {
    tried += "\n  " + what + ": " + dir.string() + " (" + why + ")";
  };
  auto fail = [&](const std::string& head) -> std::optional<fs::path> {
    if (error) *error = head + "; places tried:" + tried;
    return std::nullopt;
  };
  // This only words the message; HasMarker alone decides whether a folder is accepted.
  auto whyNot = [](const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) ? "no tilemerge.data marker" : "not a folder";
  };

  // A folder the user named is the only one we may use.
  struct Explicit {
    const std::string& dir;
    const char* what;
  };
  // The first non-empty entry settles the search: a bad --data folder fails at once, even when
  // TILEMERGE_DATA names a good one.
  for (const Explicit& e : {Explicit{s.cliDataDir, "--data"}, Explicit{s.envDataDir, "TILEMERGE_DATA"}}) {
    if (e.dir.empty()) continue;
    fs::path dir = Clean(e.dir);
    if (HasMarker(dir)) return dir;
    note(e.what, dir, whyNot(dir));
    return fail(std::string("the data folder given by ") + e.what + " is not a TileMerge data folder");
  }

  std::vector<std::pair<std::string, fs::path>> candidates;
  if (!s.installDataDir.empty()) candidates.emplace_back("install prefix", s.installDataDir);
  if (!s.exeDir.empty()) {
    candidates.emplace_back("next to the executable", s.exeDir / "data");
    // For an exeDir of /opt/g/bin without links, Clean turns this into /opt/g/share/tilemerge.
    candidates.emplace_back("next to the executable", s.exeDir / ".." / "share" / "tilemerge");
  }
  if (!s.sourceDataDir.empty()) candidates.emplace_back("source tree", s.sourceDataDir);
  for (auto& [what, raw] : candidates) {
    fs::path dir = Clean(raw);
    if (HasMarker(dir)) return dir;
    // Unlike a folder the user named, a miss here is only noted and the next candidate is tried.
    note(what, dir, whyNot(dir));
  }
  return fail("no TileMerge data folder found (use --data DIR or set TILEMERGE_DATA)");
}

}  // namespace eng
