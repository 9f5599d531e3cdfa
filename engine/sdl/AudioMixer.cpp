#include "engine/sdl/AudioMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

// The SDL_mixer functions the backend calls. On the desktop the library is loaded by the first sound,
// not with the program: it and the libraries it links (a synthesizer's dozen among them) took some
// 4 ms of every start before the first frame, for sound that plays a second later at the earliest.
// clang-format off
#define TM_MIXER_FUNCTIONS(X) \
  X(Init) X(Quit) X(OpenAudioDevice) X(CloseAudio) X(AllocateChannels) X(LoadWAV_RW) X(FreeChunk) \
  X(PlayChannelTimed) X(HaltChannel) X(Volume) X(Playing) X(Pause) X(Resume)
// clang-format on
struct MixerApi {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names the member, it is no expression.
#define TM_MIXER_FIELD(name) decltype(&Mix_##name) name = nullptr;
  TM_MIXER_FUNCTIONS(TM_MIXER_FIELD)
#undef TM_MIXER_FIELD
};

// Null (logged once) when the library cannot be had.
const MixerApi* Mixer() {
  static const std::optional<MixerApi> api = []() -> std::optional<MixerApi> {
    MixerApi a;
#ifdef __EMSCRIPTEN__
    // Linked in: a browser's build has no shared libraries.
#define TM_MIXER_LINKED(name) a.name = &Mix_##name;
    TM_MIXER_FUNCTIONS(TM_MIXER_LINKED)
#undef TM_MIXER_LINKED
#else
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      Log::Warn(std::string("sound: cannot load SDL_mixer: ") + dlerror());
      return std::nullopt;
    }
    bool all = true;
#define TM_MIXER_FOUND(name)                                             \
  a.name = reinterpret_cast<decltype(a.name)>(dlsym(lib, "Mix_" #name)); \
  all = all && a.name;
    TM_MIXER_FUNCTIONS(TM_MIXER_FOUND)
#undef TM_MIXER_FOUND
    if (!all) {
      Log::Warn("sound: this SDL_mixer lacks a function the game calls");
      return std::nullopt;  // the library stays loaded, as a linked SDL_mixer would
    }
#endif
    a.Init(MIX_INIT_OGG);
    return a;
  }();
  return api ? &*api : nullptr;
}
#undef TM_MIXER_FUNCTIONS

// Whether SDL has the audio driver SDL_AUDIODRIVER asks for (a name, or several with commas), or any
// when none is asked for. Starting the driver waits for the first sound; a misspelt name is known now.
bool DriverAvailable() {
  const int n = SDL_GetNumAudioDrivers();
  const char* asked = SDL_GetHint("SDL_AUDIODRIVER");
  if (!asked || !*asked) return n > 0;
  std::string names = asked;
  for (std::size_t at = 0; at <= names.size();) {
    std::size_t comma = std::min(names.find(',', at), names.size());
    const std::string name = names.substr(at, comma - at);
    for (int i = 0; i < n; ++i)
      if (SDL_strcasecmp(name.c_str(), SDL_GetAudioDriver(i)) == 0) return true;
    at = comma + 1;
  }
  return false;
}

bool openDevice(const MixerApi& mix) {
  return mix.OpenAudioDevice(kRate, kFormat, kOutChannels, 1024, nullptr, 0) == 0;
}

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
  // Null without an audio driver; why is a debug line, and the silent backend says the rest. The
  // mixer and the device wait for the first sound (Wake).
  static std::unique_ptr<MixerBackend> Open() {
    if (!DriverAvailable()) {
      Log::Debug("sound: no audio (SDL has no audio driver by the name asked for)");
      return nullptr;
    }
    auto b = std::unique_ptr<MixerBackend>(new MixerBackend);
    b->owner_.resize(kChannels, 0);
    // Checked once a frame: the device sleeps while nothing plays.
    Engine::Get().onFrame.Add([raw = b.get()](float) { raw->SleepWhenSilent(); }, b->life_);
    return b;
  }

  ~MixerBackend() override {
    if (mix_) {
      if (open_) mix_->HaltChannel(-1);
      for (auto& [file, chunk] : chunks_) mix_->FreeChunk(chunk);
      if (open_) mix_->CloseAudio();
      mix_->Quit();
    }
    if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* Name() const override { return "SDL_mixer"; }

  std::optional<double> Load(const std::filesystem::path& file) override {
    // The header's length keeps windowed timing identical to headless. A file with one is decoded
    // by its first Play: a scene lists every sound it may play, and decoding them all (Vorbis, some
    // 15 ms for the effects) would stall the frame it starts in.
    if (auto len = Audio::ReadLength(file)) return len;
    Mix_Chunk* chunk = Chunk(file);
    if (!chunk) return std::nullopt;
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
    mix_->Volume(ch, ToMixVolume(volume));
    if (mix_->PlayChannelTimed(ch, chunk, loop ? -1 : 0, -1) < 0) {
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
    if (int ch = ChannelOf(h); ch >= 0) mix_->HaltChannel(ch);
    handles_.erase(h);
  }

  void SetVolume(Handle h, float volume) override {
    if (int ch = ChannelOf(h); ch >= 0) mix_->Volume(ch, ToMixVolume(volume));
  }

  void PauseAll(bool paused) override {
    if (!open_) return;
    if (paused)
      mix_->Pause(-1);
    else
      mix_->Resume(-1);
  }

  // Closes the device once nothing has played for a while; the next sound opens it again at once.
  void SleepWhenSilent() {
    if (!open_) return;
    if (mix_->Playing(-1) > 0) {
      silentSince_ = 0;
      return;
    }
    Uint64 now = SDL_GetTicks64();
    if (!silentSince_) silentSince_ = now;
    if (now - silentSince_ < kSleepAfterMs) return;
    mix_->CloseAudio();
    open_ = false;
    silentSince_ = 0;
    handles_.clear();
    std::fill(owner_.begin(), owner_.end(), 0);
  }

 private:
  MixerBackend() = default;

  // The device open, and the mixer loaded for it the first time. A device that never opened is not
  // tried again; one that did and fails later is tried by every sound.
  bool Wake() {
    if (open_) return true;
    if (neverOpens_) return false;
    const bool first = !mix_;
    if (first && !Start()) {
      neverOpens_ = true;
      return false;
    }
    if (!openDevice(*mix_)) {
      // A machine with a driver and no device plays silently, as it did when the device was opened
      // at start-up; a device lost since is worth a warning.
      if (first)
        Log::Debug(std::string("sound: cannot open the audio device (") + Mix_GetError() + ")");
      else
        Log::Warn(std::string("sound: cannot open the audio device again (") + Mix_GetError() + ")");
      neverOpens_ = first;
      return false;
    }
    open_ = true;
    mix_->AllocateChannels(static_cast<int>(owner_.size()));
    return true;
  }

  // SDL's audio (the driver connects to the sound server, ALSA probes its cards) and the mixer.
  bool Start() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Debug(std::string("sound: no audio (") + SDL_GetError() + ")");
      return false;
    }
    audioUp_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info(std::string("sound: audio driver ") + (driver ? driver : "?"));
    mix_ = Mixer();
    return mix_ != nullptr;
  }

  static int ToMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
  }

  void Allocate(int n) {
    mix_->AllocateChannels(n);
    owner_.resize(static_cast<std::size_t>(n), 0);
  }

  // A channel still owned by the handle: a channel that finished may since play someone else's sound.
  int ChannelOf(Handle h) const {
    if (!open_) return -1;
    auto it = handles_.find(h);
    if (it == handles_.end()) return -1;
    return owner_[static_cast<std::size_t>(it->second)] == h && mix_->Playing(it->second) ? it->second : -1;
  }

  int FreeChannel() {
    for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
      if (!mix_->Playing(ch)) return ch;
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
    Mix_Chunk* chunk = mix_->LoadWAV_RW(SDL_RWFromFile(key.c_str(), "rb"), 1);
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

  const MixerApi* mix_ = nullptr;  // from the first Wake
  bool audioUp_ = false, neverOpens_ = false;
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
