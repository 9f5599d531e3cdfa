#include "engine/sdl/AudioMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"

namespace eng::sdl {
namespace {

constexpr int kChannels = 32;
constexpr int kMaxChannels = 256;
// The device's format, fixed: SDL converts to whatever the hardware takes, so the decoded sounds
// stay valid when the device is closed and opened again.
constexpr int kRate = 44100, kOutChannels = 2;
constexpr Uint16 kFormat = MIX_DEFAULT_FORMAT;
// How long the device stays open after the last sound: a closed device wakes the process never, an
// open one some 40 times a second.
constexpr Uint64 kSleepAfterMs = 2000;

bool openDevice() { return Mix_OpenAudioDevice(kRate, kFormat, kOutChannels, 1024, nullptr, 0) == 0; }

// ALSA prints every failed probe of a missing sound card straight to stderr, a dozen lines each; SDL's
// own error says it in one. The library is the one SDL loads, so its handler is ours. (An SDL without
// ALSA, a browser's, has nothing to quieten.)
#if defined(SDL_AUDIO_DRIVER_ALSA)
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietAlsa() {
#if defined(SDL_AUDIO_DRIVER_ALSA)
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
      set(&DropAlsaMessage);
    return true;  // kept loaded, so the handler stays
  }();
  (void)done;
#endif
}

class MixerBackend : public AudioBackend {
 public:
  // Null without a sound device; why is a debug line, and the silent backend says the rest.
  static std::unique_ptr<MixerBackend> Open() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Debug(std::string("sound: no audio (") + SDL_GetError() + ")");
      return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (!openDevice()) {
      Log::Debug(std::string("sound: cannot open the audio device (") + Mix_GetError() + ")");
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    auto b = std::unique_ptr<MixerBackend>(new MixerBackend);
    b->Allocate(kChannels);
    b->open_ = true;
    // Checked once a frame: the device sleeps while nothing plays.
    Engine::Get().onFrame.Add([raw = b.get()](float) { raw->SleepWhenSilent(); }, b->life_);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info(std::string("sound: audio driver ") + (driver ? driver : "?"));
    return b;
  }

  ~MixerBackend() override {
    if (open_) Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks_) Mix_FreeChunk(chunk);
    if (open_) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* Name() const override { return "SDL_mixer"; }

  std::optional<double> Load(const std::filesystem::path& file) override {
    Mix_Chunk* chunk = Chunk(file);
    if (!chunk) return std::nullopt;
    // The header's length keeps windowed timing identical to headless; decoded length otherwise.
    if (auto len = Audio::ReadLength(file)) return len;
    return DecodedLength(chunk);
  }

  Handle Play(const AudioClip& clip, bool loop, float volume) override {
    if (clip.file.empty()) return 0;  // a silence clip
    Mix_Chunk* chunk = Chunk(clip.file);
    if (!chunk || !Wake()) return 0;
    int ch = FreeChannel();
    if (ch < 0) {
      Log::Warn("sound: all " + std::to_string(owner_.size()) + " channels busy; dropped " + clip.name);
      return 0;
    }
    // Set the volume before the sound starts, so it never begins loud.
    Mix_Volume(ch, ToMixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
      Log::Warn("sound: cannot play " + clip.name + ": " + Mix_GetError());
      return 0;
    }
    Handle h = ++last_;
    if (owner_[ch]) handles_.erase(owner_[ch]);
    owner_[ch] = h;
    handles_[h] = ch;
    return h;
  }

  void Stop(Handle h) override {
    if (int ch = ChannelOf(h); ch >= 0) Mix_HaltChannel(ch);
    handles_.erase(h);
  }

  void SetVolume(Handle h, float volume) override {
    if (int ch = ChannelOf(h); ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
  }

  void PauseAll(bool paused) override {
    if (!open_) return;
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }

  // Closes the device once nothing has played for a while; the next sound opens it again at once.
  void SleepWhenSilent() {
    if (!open_) return;
    if (Mix_Playing(-1) > 0) {
      silentSince_ = 0;
      return;
    }
    Uint64 now = SDL_GetTicks64();
    if (!silentSince_) silentSince_ = now;
    if (now - silentSince_ < kSleepAfterMs) return;
    Mix_CloseAudio();
    open_ = false;
    silentSince_ = 0;
    handles_.clear();
    std::fill(owner_.begin(), owner_.end(), 0);
  }

 private:
  MixerBackend() = default;

  bool Wake() {
    if (open_) return true;
    if (!openDevice()) {
      Log::Warn(std::string("sound: cannot open the audio device again (") + Mix_GetError() + ")");
      return false;
    }
    open_ = true;
    Mix_AllocateChannels(static_cast<int>(owner_.size()));
    return true;
  }

  static int ToMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
  }

  void Allocate(int n) {
    Mix_AllocateChannels(n);
    owner_.resize(static_cast<std::size_t>(n), 0);
  }

  // A channel still owned by the handle: a channel that finished may since play someone else's sound.
  int ChannelOf(Handle h) const {
    if (!open_) return -1;
    auto it = handles_.find(h);
    if (it == handles_.end()) return -1;
    return owner_[static_cast<std::size_t>(it->second)] == h && Mix_Playing(it->second) ? it->second : -1;
  }

  int FreeChannel() {
    for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
      if (!Mix_Playing(ch)) return ch;
    if (owner_.size() >= kMaxChannels) return -1;
    int first = static_cast<int>(owner_.size());
    Allocate(std::min<int>(first * 2, kMaxChannels));
    return first;
  }

  Mix_Chunk* Chunk(const std::filesystem::path& file) {
    std::string key = file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    // Decoding converts to the device's format, so it needs the device.
    if (!Wake()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
    if (!chunk) {
      Log::Warn("sound: cannot decode " + key + ": " + Mix_GetError());
      return nullptr;
    }
    chunks_[key] = chunk;
    return chunk;
  }

  static std::optional<double> DecodedLength(const Mix_Chunk* chunk) {
    double frameBytes = kOutChannels * (SDL_AUDIO_BITSIZE(kFormat) / 8.0);
    return chunk->alen / (frameBytes * kRate);
  }

  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::vector<Handle> owner_;  // per channel: the handle that played on it last
  std::unordered_map<Handle, int> handles_;
  Handle last_ = 0;
  bool open_ = false;
  Uint64 silentSince_ = 0;
  LifeToken life_;
};

bool mixerInstalled = false;

}  // namespace

void InstallAudio(bool headless) {
  if (headless) {
    ShutdownAudio();
    return;
  }
  if (mixerInstalled) return;
  auto b = MixerBackend::Open();
  mixerInstalled = b != nullptr;
  Audio::SetBackend(std::move(b));  // null: silent
}

void ShutdownAudio() {
  if (!mixerInstalled && std::string(Audio::Backend().Name()) == "silent") return;
  mixerInstalled = false;
  Audio::SetBackend(nullptr);
}

}  // namespace eng::sdl
