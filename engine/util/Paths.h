#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// Where the game keeps its files.
//
// Per-user folders follow the XDG base directories, each with a "tilemerge" subfolder:
//   DataHome   $XDG_DATA_HOME   or ~/.local/share  -> .../tilemerge   (settings store)
//   ConfigHome $XDG_CONFIG_HOME or ~/.config
//   StateHome  $XDG_STATE_HOME  or ~/.local/state  (log file)
//   CacheHome  $XDG_CACHE_HOME  or ~/.cache
// Empty or relative XDG values are ignored, as the XDG spec asks.
//
// Profile rule (--profile DIR): everything of the run lives under DIR, nothing under the XDG folders:
//   DataHome = DIR/data, ConfigHome = DIR/config, StateHome = DIR/state, CacheHome = DIR/cache,
//   SettingsFile = DIR/settings.sqlite (at the top of DIR, so a profile's saves are easy to find),
//   LogFile = DIR/state/tilemerge.log.
// Without a profile, SettingsFile = DataHome/settings.sqlite and LogFile = StateHome/tilemerge.log.
// None of these functions create folders; the store and the log create theirs on open.
//
// Game data folder (FindDataDir), first match wins:
//   1. --data DIR            2. $TILEMERGE_DATA          3. the install prefix's data folder
//   4. <exeDir>/data, then <exeDir>/../share/tilemerge   5. the source tree's data folder
// A folder only counts when it holds the marker file "tilemerge.data". A folder named explicitly
// (--data or $TILEMERGE_DATA) that lacks the marker is an error: we never silently run on other data.
// On failure *error lists every place tried.
class Paths {
 public:
  static constexpr const char* kDataMarker = "tilemerge.data";

  static std::filesystem::path DataHome();
  static std::filesystem::path ConfigHome();
  static std::filesystem::path StateHome();
  static std::filesystem::path CacheHome();
  static std::filesystem::path SettingsFile();
  static std::filesystem::path LogFile();

  // Made absolute when set, so a later change of the working folder does not move it. Empty clears.
  static void SetProfileDir(const std::filesystem::path& dir);
  static void ClearProfileDir() { SetProfileDir({}); }
  static std::optional<std::filesystem::path> ProfileDir();

  // Folder of the running binary (from /proc/self/exe); empty when it cannot be read.
  static std::filesystem::path ExecutableDir();

  static std::optional<std::filesystem::path> FindDataDir(const std::string& cliDataDir,
                                                          const std::filesystem::path& exeDir,
                                                          std::string* error);

  // The same search with every input spelled out; FindDataDir fills it from the command line, the
  // environment and the build. Empty fields are skipped.
  struct DataSearch {
    std::string cliDataDir;
    std::string envDataDir;
    std::filesystem::path installDataDir;
    std::filesystem::path exeDir;
    std::filesystem::path sourceDataDir;
  };
  static std::optional<std::filesystem::path> FindDataDirIn(const DataSearch& search, std::string* error);
};

}  // namespace eng
