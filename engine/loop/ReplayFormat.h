#pragma once
// The replay file: a session's start, its frames and inputs, and its end, as one JSON object.
//
//   std::string why;
//   auto replay = ReplayFile::Load(path, &why);   // none, with the reason, when it cannot be played
//   if (replay && !replay->Write(copy, &why)) ...  // written beside and renamed: never half a file,
//                                                  // never over what is not a regular file
//
// A replay holds the build and its format version, the random seed, the options that change play
// (language, network, ads off, cleared data), the date-time and UTC offset at the start, every stored
// setting and the outside services' files of the profile at the start, the length of every frame, and
// every input (pointer press, drag and release at canvas points, wheel notches, keys, typed text) and
// outside change (the pause notice, a jump of the wall clock, network reachability, the driver's "set"
// and "set_pref" commands) with the frame it came before. Its end
// holds the frame count, the stored settings and what the driver tells of the boards then
// (kReplayEndStates), which a replay is checked against.
//
// Safety: a replay file is outside input. It is read field by field and bounded in size; one written
// by another build or in a format this build cannot read is refused with a plain message, since its
// rules may differ. Its driver commands are only those that change play (Driver::Replayed).
// Every number is range-checked before use (the bounds below), its frames must add up to its end
// within kMaxFrames and kMaxSeconds, and its events come in frame order.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/store/SettingsStore.h"

namespace eng {

struct ReplayEvent {
  enum class Kind { PointerDown, PointerUp, Key, Text, Pause, Time, Network, PointerMove, Wheel, Command };
  long frame = 0;  // the frames stepped before it, from the session's start
  Kind kind = Kind::PointerDown;
  Vec2 point;              // PointerDown, PointerUp, PointerMove, Wheel
  Vec2 notches;            // Wheel
  int key = 0;             // Key: the Key's value in this build
  bool flag = false;       // Key: routed; Pause: paused; Network: reachable
  std::string text;        // Text
  std::int64_t time = 0;   // Time: UTC seconds
  nlohmann::json command;  // Command: a driver command that changes play (Driver::Replayed)
  bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFile {
  static constexpr const char* kFormat = "tilemerge-replay";
  // 2 added drags, the wheel and the driver's commands; a file of 1 lacks them and plays as it did.
  static constexpr int kVersion = 2, kOldestVersion = 1;
  static constexpr std::size_t kMaxBytes = 256u << 20;
  // A replay is one session played back in one go: at most an hour of game time and an hour of frames
  // at 60 a second. It bounds how long a file can keep the player stepping (a run of 2^62 empty frames
  // would never end) and keeps every sum of frames and seconds far from overflowing; the recorder stops
  // at the same bounds, so every file it writes loads.
  static constexpr long kMaxFrames = 216'000;
  static constexpr double kMaxSeconds =
      3601;  // an hour of frames of 1/60 s as floats sums a little over 3600
  // The date-times a replay may start at or jump to (years 1 to 9999), the UTC offsets it may carry
  // (under a day either way, as a zone's rule can say) and the canvas points and wheel notches it may hold.
  static constexpr std::int64_t kEarliestTime = -62'135'596'800, kLatestTime = 253'402'300'799;
  static constexpr long kMaxUtcOffset = 86'399;
  static constexpr double kMaxPoint = 1e6;

  int version = kVersion;
  std::string build = TM_VERSION;
  std::uint64_t seed = 0;
  std::string lang;            // the language the game was told or found
  std::optional<bool> online;  // --online / --offline
  bool noAds = false, clearData = false;
  bool network = true;         // reachability at the start when not forced
  std::int64_t startTime = 0;  // UTC seconds
  long utcOffset = 0;          // seconds east of UTC at the start
  std::vector<SettingsStore::Entry> store;
  // The profile's files of the outside services (config folder), none when absent.
  std::map<std::string, std::optional<std::string>> files;
  struct Run {
    float dt = 0;
    long count = 0;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> frames;
  std::vector<ReplayEvent> events;
  bool truncated = false;
  // The end: the frames stepped, the stored settings and the driver's states then.
  long endFrame = 0;
  std::vector<SettingsStore::Entry> endStore;
  nlohmann::json endStates = nlohmann::json::object();

  long FrameCount() const;
  nlohmann::ordered_json ToJson() const;
  // None, with the reason, for a file that is not a replay, is damaged, or comes from another build.
  static std::optional<ReplayFile> Parse(const std::string& text, std::string* error);
  static std::optional<ReplayFile> Load(const std::filesystem::path& file, std::string* error);
  bool Write(const std::filesystem::path& file, std::string* error) const;
};

// The files of the config folder a replay carries.
inline const char* const kReplayConfigFiles[] = {"remote-config.json", "attribution.json"};
// The driver states a replay's end holds: the triple-tile board and row, the merge board, the wallet.
inline const char* const kReplayEndStates[] = {"tiles", "merge", "wallet"};

// Whether a replay may be written to file: it is absent or a regular file. A folder, a device, a pipe
// or a link is refused (false, with the reason), since the rename that ends a write would replace it.
bool ReplayTargetWritable(const std::filesystem::path& file, std::string* why);
// The file a replay is written into before it is renamed to file.
std::filesystem::path ReplayPartOf(const std::filesystem::path& file);
// Removes the part of file a killed run left behind, when it is a regular file; whether one was.
bool RemoveStaleReplayPart(const std::filesystem::path& file);

// A regular file's bytes when it holds at most maxBytes; none when it is absent, larger or unreadable.
// The recorder reads the config files a replay carries with it too.
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace eng
