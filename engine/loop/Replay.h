#pragma once
// Replays: a session's start and every input with its frame, so the session can be played again and
// end in the same state.
//
//   tilemerge --record FILE            play in the window; the session is written to FILE at the end
//   tilemerge --replay FILE            play FILE back headless on the virtual clock, then exit
//   tilemerge --replay FILE --window   the same in a window, at the recorded pace; play goes on after
//   tilemerge --replay FILE --drive    ... then read driver commands (docs/DRIVER.md)
//
// What a replay holds, and how its file is written and read: ReplayFormat.h.
//
// Recording: every run records itself into memory from its start (ReplayRecorder::Get()); nothing is
// written unless asked: --record at the end of the run, or SaveSession (the settings page's button).
// The log stops growing past kMaxEvents events, kMaxFrameRuns frame lengths, or the frames and game
// time a replay may hold (ReplayFile::kMaxFrames, kMaxSeconds); a replay saved after that is marked
// cut short and cannot reach its end.
//
// What keeps a run replayable, done by the frame loops through BeforeStep: a frame starts only once
// the asynchronous loads filed before it are read, so each completion runs in the frame after its load
// was filed, on any machine; the window's frames last whole ticks of 1/60 s (App); the date-time moves
// with the frames from the recorded start, and the window keeps it and the network with the system's,
// recording each change.
//
// Safety: a replay never runs in the player's own settings: it gets a fresh temporary profile unless
// --profile names one, and starts there from the recorded settings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Owner.h"
#include "engine/loop/ReplayFormat.h"

namespace eng {

struct Options;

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
  // The folder SaveSession writes into, and the clean-up of the halves a killed run left in it (at the
  // start, once the profile is ours): the count removed.
  static std::filesystem::path SessionFolder();
  static int RemoveStaleParts();
  // The folder keeps the newest kSessionsKept replays (by name, which is the save's time); SaveSession
  // removes older ones, so a player who sends many reports never fills the disk.
  static constexpr int kSessionsKept = 20;
  static int PruneSessions();
  // Forgets everything and stops listening (tests).
  void Reset();

 private:
  void Add(ReplayEvent e);
  void Listen();
  ReplayFile log_;
  bool recording_ = false;
  bool pinned_ = false;
  long startFrame_ = 0;       // frames count from the log's start
  long frames_ = 0;           // the frames in the log
  double closedSeconds_ = 0;  // the game time of every run but the last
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
