#pragma once
// Replays: a session's start and every input with its frame, so the session can be played again and
// end in the same state.
//
//   tilemerge --record FILE            play in the window; the session is written to FILE at the end
//   tilemerge --replay FILE            play FILE back headless on the virtual clock, then exit
//   tilemerge --replay FILE --window   the same in a window, at the recorded pace; play goes on after
//   tilemerge --replay FILE --drive    ... then read driver commands (docs/DRIVER.md)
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
// Recording: every run records itself into memory from its start (ReplayRecorder::Get()); nothing is
// written unless asked: --record at the end of the run, or SaveSession (the settings page's button).
// The log stops growing past kMaxEvents events or kMaxFrameRuns frame lengths; a replay saved after
// that is marked cut short and cannot reach its end.
//
// What keeps a run replayable, done by the frame loops through BeforeStep: a frame starts only once
// the asynchronous loads filed before it are read, so each completion runs in the frame after its load
// was filed, on any machine; the window's frames last whole ticks of 1/60 s (App); the date-time moves
// with the frames from the recorded start, and the window keeps it and the network with the system's,
// recording each change.
//
// Safety: a replay file is outside input. It is read field by field and bounded in size; one written
// by another build or in a format this build cannot read is refused with a plain message, since its
// rules may differ. Its driver commands are only those that change play (Driver::Replayed).
// A replay never runs in the player's own settings: it gets a fresh temporary profile unless
// --profile names one, and starts there from the recorded settings.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Owner.h"
#include "engine/store/SettingsStore.h"

namespace eng {

struct Options;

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

// Fills the options a replay ran with into o (seed, language, network, ads, cleared data), and makes
// the run headless unless a window was asked for. A file that cannot be read leaves o as it is; App
// then refuses it with the reason.
void ApplyReplayOptions(const std::string& file, Options& o);

// The session's own log. Listens to the engine from Begin on; main thread only.
class ReplayRecorder {
 public:
  static constexpr std::size_t kMaxEvents = 200'000;
  static constexpr std::size_t kMaxFrameRuns = 1'000'000;

  static ReplayRecorder& Get();
  // Starts the log: the options, the seed, the store as it is now and the config files. The date-time
  // is pinned to the start and moves with the frames; pinOutside (the window) also pins the network
  // and keeps both with the system's (BeforeStep), recording each change.
  void Begin(const Options& o, std::uint64_t seed, bool pinOutside);
  // Starts from a replay's own start instead (the session being replayed records itself the same).
  void BeginFrom(const ReplayFile& start);
  bool recording() const { return recording_; }
  // The frame loops call it before each step (see the header).
  void BeforeStep();
  // The log so far, its end being now.
  ReplayFile Session() const;
  // Writes the log into the state folder's "replays": the file written, or none with the reason.
  std::optional<std::filesystem::path> SaveSession(std::string* error) const;
  // Forgets everything and stops listening (tests).
  void Reset();

 private:
  void Add(ReplayEvent e);
  void Listen();
  ReplayFile log_;
  bool recording_ = false;
  bool pinned_ = false;
  long startFrame_ = 0;  // frames count from the log's start
  double nextNetworkPoll_ = 0;
  LifeToken token_;
};

// Plays a replay file into the engine, frame by frame.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(ReplayFile file);
  // The recorded start: the profile's settings and files, the clock, the zone, the network. The
  // store must be open in the replay's profile.
  void Prepare();
  bool Done() const { return frame_ >= file_.endFrame; }
  // Delivers the events due before the next frame, then steps it; the frame's length.
  float StepOne();
  // Every frame, then the events after the last one.
  void PlayAll();
  // Delivers the events recorded after the last frame (PlayAll does; a window calls it at the end).
  void Finish();
  // Whether the store and the boards ended as recorded; what differs in *why otherwise.
  bool EndMatches(std::string* why) const;
  // Only the replay's own inputs reach the game while it plays in a window.
  void KeepOutOtherInput(bool keepOut);
  const ReplayFile& file() const { return file_; }
  long frame() const { return frame_; }

 private:
  void Deliver(const ReplayEvent& e);
  void DeliverDue();
  ReplayFile file_;
  long frame_ = 0;
  std::size_t nextEvent_ = 0;
  std::size_t run_ = 0;
  long runUsed_ = 0;
  bool delivering_ = false;
};

}  // namespace eng
