#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Node.h"

namespace eng {

// A sound: its name (the resource key, "Sounds/click"), its file and its length.
struct AudioClip {
  std::string name;
  std::filesystem::path file;  // empty for clips made in code (silence of a given length)
  double length = 0;           // seconds
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Where sound goes. The core keeps time itself (AudioSource), so a backend only starts and stops
// sounds; the silent backend does nothing, which is how headless runs and tests play.
class AudioBackend {
 public:
  using Handle = std::uint64_t;  // 0: nothing is playing
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // Reads the clip's file (and may keep its decoded sound for Play). The length in seconds, or none
  // when the file is not a sound this backend can play.
  virtual std::optional<double> Load(const std::filesystem::path& file) = 0;
  // Starts the clip from its beginning; loops until stopped when loop is set.
  virtual Handle Play(const AudioClip& clip, bool loop, float volume) = 0;
  // Handles that already ended, or belong to another backend, are ignored.
  virtual void Stop(Handle h) = 0;
  virtual void SetVolume(Handle h, float volume) = 0;
  // The app went to the background (or came back): sound holds while the game does not run.
  virtual void PauseAll(bool paused) {}
};

class SilentAudioBackend : public AudioBackend {
 public:
  const char* Name() const override { return "silent"; }
  std::optional<double> Load(const std::filesystem::path& file) override;
  Handle Play(const AudioClip&, bool, float) override { return ++last_; }
  void Stop(Handle) override {}
  void SetVolume(Handle, float) override {}

 private:
  Handle last_ = 0;
};

class Audio {
 public:
  // Null installs the silent backend. Sources playing on the old backend keep their time but their
  // sound ends with it.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  static AudioBackend& Backend();
  // Changes with every SetBackend, so a source never stops a handle of a backend that is gone.
  static std::uint64_t BackendGeneration();

  // The clip of a resource key under the data folder: the key as given, then with ".wav" and ".ogg".
  // Loaded once and cached, misses too (one warning). None when missing or unreadable.
  static AudioClipPtr Clip(const std::string& key);
  // A clip from a file outside the resource keys (tools, tests). Not cached.
  static AudioClipPtr LoadFile(const std::string& name, const std::filesystem::path& file);
  // A clip that plays silence for the given length.
  static AudioClipPtr MakeSilence(const std::string& name, double seconds);
  static void ClearCache();

  // Length from the file's header: RIFF/WAVE (data size over byte rate) or Ogg Vorbis/Opus (last
  // page's granule position over the sample rate). None for anything else or a broken header.
  static std::optional<double> ReadLength(const std::filesystem::path& file);
  static std::optional<double> WavLength(std::string_view bytes);
  static std::optional<double> OggLength(std::string_view bytes);
};

// Plays a clip on its node, and stops with it. Time follows the engine's frame clock, so a headless
// run sees the same timing as a windowed one: a one-shot clip stops playing once its length has
// passed. A scheduled (delayed) source already counts as playing, as on the platform we mirror.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;
  float volume = 1.f;  // 0..1; a change reaches a playing sound on the next frame

  AudioSource() = default;
  ~AudioSource() override;
  // From the start of the clip; restarts a playing source.
  void Play();
  // Starts after the given seconds of frame time; 0 or less plays at once.
  void PlayDelayed(float seconds);
  void Stop();
  bool IsPlaying() const { return state_ != State::Idle; }
  bool IsDelayed() const { return state_ == State::Delayed; }
  // Seconds into the clip (0 while delayed or stopped).
  float time() const { return static_cast<float>(pos_); }

  void Update(float dt) override;
  bool WantsUpdate() const override { return state_ != State::Idle; }
  void OnDestroy() override { Stop(); }
  std::unique_ptr<Component> Clone() const override;

 private:
  enum class State { Idle, Delayed, Playing };
  void StartNow();
  void ReleaseSound();
  State state_ = State::Idle;
  double delay_ = 0, pos_ = 0;
  AudioBackend::Handle handle_ = 0;
  std::uint64_t generation_ = 0;
  float sentVolume_ = 1.f;
};

}  // namespace eng
