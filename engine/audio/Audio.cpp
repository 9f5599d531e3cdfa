/*
 * Finds sound clips, measures their length and plays them on nodes through a replaceable backend.
 * Audio::Clip turns a key into a cached clip whose length comes from the backend's Load; the
 * silent backend gets it from the WAV and Ogg header readers here. AudioSource keeps its own clock
 * in Update and uses the backend just to make the clip heard. One process-wide state holds the
 * backend, its generation and the cache. A source stores the generation beside its handle, and the
 * two must still match before the handle goes back to the backend.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

struct AudioState {
  std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
  std::uint64_t generation = 1;
  // A null value is a remembered miss, so finding an entry does not mean there is a clip.
  std::unordered_map<std::string, AudioClipPtr> cache;
  // Set once the pause listener is added, so that a later SetBackend does not add a second one.
  bool followsPause = false;
};

// Never destroyed: sources on nodes that outlive main() still stop their sound through it.
AudioState& state() {
  static AudioState* s = new AudioState;
  return *s;
}

// The cast through unsigned char stops bytes of 0x80 and above from spreading their sign into the
// higher bits. The caller must have checked that four bytes exist from at.
std::uint32_t le32(std::string_view b, std::size_t at) {
  auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                            << 8);
}
std::uint64_t le64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(le32(b, at)) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

// None means the file did not open. An empty file gives an empty string, which ReadLength then
// rejects for lack of a known tag.
std::optional<std::string> readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// NaN would pass through std::clamp unchanged, since its comparisons are false, so it becomes
// silence first.
float clampVolume(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

}  // namespace

std::optional<double> SilentAudioBackend::Load(const std::filesystem::path& file) {
  return Audio::ReadLength(file);
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  auto& s = state();
  s.backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
  // A new backend may count its handles from the same numbers, so the number alone cannot tell
  // whose sound it is.
  ++s.generation;
  if (!s.followsPause) {
    s.followsPause = true;
    // The listener looks the backend up when the event fires, so it reaches the one installed at
    // that time and keeps no pointer to this one.
    Engine::Get().onApplicationPause.Add([](bool paused) { Audio::Backend().PauseAll(paused); });
  }
  Log::Info(std::string("sound: output ") + s.backend->Name());
}

AudioBackend& Audio::Backend() { return *state().backend; }
std::uint64_t Audio::BackendGeneration() { return state().generation; }

AudioClipPtr Audio::Clip(const std::string& key) {
  auto& s = state();
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  AudioClipPtr clip;
  if (!Resources::IsSafeKey(key)) {
    Log::Warn("sound: refused clip key outside the data folder: \"" + key + "\"");
  } else {
    auto& res = Resources::Get();
    std::optional<std::filesystem::path> file = res.Resolve(key);
    if (!file) file = res.Resolve(key + ".wav");
    if (!file) file = res.Resolve(key + ".ogg");
    if (!file)
      Log::Warn("sound: clip not found: " + key);
    else
      clip = LoadFile(key, *file);
  }
  s.cache[key] = clip;
  return clip;
}

AudioClipPtr Audio::LoadFile(const std::string& name, const std::filesystem::path& file) {
  auto length = Backend().Load(file);
  if (!length) {
    Log::Warn("sound: cannot read " + file.string());
    return nullptr;
  }
  return std::make_shared<const AudioClip>(AudioClip{name, file, *length});
}

AudioClipPtr Audio::MakeSilence(const std::string& name, double seconds) {
  return std::make_shared<const AudioClip>(AudioClip{name, {}, std::max(0.0, seconds)});
}

// Sources share ownership of their clip, so playing ones are not disturbed. Keys that missed
// before are looked up again on the next Clip call.
void Audio::ClearCache() { state().cache.clear(); }

std::optional<double> Audio::ReadLength(const std::filesystem::path& file) {
  auto bytes = readAll(file);
  if (!bytes) return std::nullopt;
  if (bytes->compare(0, 4, "RIFF") == 0) return WavLength(*bytes);
  if (bytes->compare(0, 4, "OggS") == 0) return OggLength(*bytes);
  return std::nullopt;
}

std::optional<double> Audio::WavLength(std::string_view b) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
  std::uint16_t format = 0, blockAlign = 0;
  std::uint32_t sampleRate = 0, byteRate = 0;
  std::optional<std::uint32_t> factSamples;
  std::optional<std::uint64_t> dataSize;
  bool haveFmt = false;
  std::uint64_t pos = 12;
  // The test guarantees a whole chunk header to read. Positions are 64-bit, so a chunk size near
  // the 32-bit maximum moves pos past the end instead of wrapping round.
  while (pos + 8 <= b.size()) {
    std::string_view id = b.substr(pos, 4);
    std::uint64_t size = le32(b, pos + 4);
    std::uint64_t body = pos + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) return std::nullopt;
      format = le16(b, body);
      sampleRate = le32(b, body + 4);
      byteRate = le32(b, body + 8);
      blockAlign = le16(b, body + 12);
      haveFmt = true;
    } else if (id == "fact" && size >= 4 && body + 4 <= b.size()) {
      factSamples = le32(b, body);
    } else if (id == "data") {
      // Streaming writers leave the size at its maximum: the data runs to the end of the file.
      dataSize = std::min<std::uint64_t>(size, b.size() - body);
      // Without a format chunk so far, the walk goes on past the data to look for one.
      if (haveFmt) break;
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  if (!haveFmt || !dataSize) return std::nullopt;
  constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
  // Compressed formats only give an average byte rate; their sample count is exact.
  if (format != kPcm && format != kFloat && format != kExtensible && factSamples && sampleRate > 0)
    return static_cast<double>(*factSamples) / sampleRate;
  // A zero rate would divide by zero below.
  if (byteRate == 0) return std::nullopt;
  std::uint64_t bytes = *dataSize;
  // A partial last frame does not count: 352803 bytes in blocks of 4 become 352800, which at
  // 176400 bytes per second is exactly 2 seconds.
  if (blockAlign > 0) bytes -= bytes % blockAlign;
  return static_cast<double>(bytes) / byteRate;
}

std::optional<double> Audio::OggLength(std::string_view b) {
  // Page header: "OggS", version, type, granule (8), serial (4), sequence (4), crc (4), segment count,
  // segment table.
  constexpr std::size_t kHeader = 27;
  if (b.size() < kHeader || b.substr(0, 4) != "OggS" || b[4] != 0) return std::nullopt;
  std::uint32_t serial = le32(b, 14);
  // Byte 26 counts the entries of the segment table, one byte long each, so with a single entry
  // the first packet starts at 28.
  std::size_t packet = kHeader + static_cast<unsigned char>(b[26]);
  double rate = 0, preSkip = 0;
  if (packet + 16 <= b.size() && b.substr(packet, 7) == "\x01vorbis") {
    rate = le32(b, packet + 12);
  } else if (packet + 16 <= b.size() && b.substr(packet, 8) == "OpusHead") {
    rate = 48000;  // Opus granules always count 48 kHz samples
    preSkip = le16(b, packet + 10);
  }
  if (rate <= 0) return std::nullopt;
  // The last page of our stream that ends a packet carries the total sample count.
  for (std::size_t i = b.size() >= kHeader ? b.size() - kHeader + 1 : 0; i-- > 0;) {
    // The scan runs backwards from the last place where a whole header fits, which keeps these
    // reads in bounds. The serial test passes over pages of other streams in the same file.
    if (b.compare(i, 4, "OggS") != 0 || b[i + 4] != 0 || le32(b, i + 14) != serial) continue;
    std::uint64_t granule = le64(b, i + 6);
    // All ones mark a page on which no packet ends, so an earlier page has to give the count.
    if (granule == ~std::uint64_t{0}) continue;
    // An Opus stream with granule 96312 and a pre-skip of 312 gives 96000 / 48000, or 2 seconds. A
    // pre-skip larger than the granule gives 0.
    return std::max(0.0, (static_cast<double>(granule) - preSkip) / rate);
  }
  return std::nullopt;
}

AudioSource::~AudioSource() { ReleaseSound(); }

void AudioSource::Play() {
  ReleaseSound();
  pos_ = delay_ = 0;
  state_ = State::Idle;
  if (!clip) {
    Log::Warn("sound: play without a clip on " +
              (node() ? node()->path() : std::string("a detached source")));
    return;
  }
  StartNow();
}

void AudioSource::PlayDelayed(float seconds) {
  // Written as a negation so that NaN also plays at once.
  if (!(seconds > 0)) return Play();
  ReleaseSound();
  pos_ = 0;
  state_ = State::Idle;
  if (!clip) {
    Log::Warn("sound: play without a clip on " +
              (node() ? node()->path() : std::string("a detached source")));
    return;
  }
  delay_ = seconds;
  state_ = State::Delayed;
}

void AudioSource::Stop() {
  ReleaseSound();
  state_ = State::Idle;
  pos_ = delay_ = 0;
}

void AudioSource::StartNow() {
  // Keeps the volume as set, not as clamped. Update compares it with the field, so a volume of 1.5
  // is not sent again on every frame.
  sentVolume_ = volume;
  generation_ = Audio::BackendGeneration();
  handle_ = Audio::Backend().Play(*clip, loop, clampVolume(volume));
  state_ = State::Playing;
}

void AudioSource::ReleaseSound() {
  // After a backend change the handle is just forgotten, as its number could now belong to a
  // different sound.
  if (handle_ && generation_ == Audio::BackendGeneration()) Audio::Backend().Stop(handle_);
  handle_ = 0;
}

void AudioSource::Update(float dt) {
  // With a delay of 0.5 and frames of 0.3, the second frame leaves -0.1: the sound starts and the
  // clock begins at 0.1. The code then goes on to the end test, so a clip shorter than that
  // overshoot stops in the same frame.
  if (state_ == State::Delayed) {
    delay_ -= dt;
    if (delay_ > 0) return;
    double over = -delay_;  // the part of this frame after the delay ran out
    delay_ = 0;
    if (!clip) return Stop();
    StartNow();
    pos_ = over;
  } else if (state_ == State::Playing) {
    pos_ += dt;
  } else {
    return;
  }
  // The clip field is public and may be cleared during play; its length is read below.
  if (!clip) return Stop();
  if (volume != sentVolume_) {
    sentVolume_ = volume;
    if (handle_ && generation_ == Audio::BackendGeneration())
      Audio::Backend().SetVolume(handle_, clampVolume(volume));
  }
  double length = clip->length;
  if (loop) {
    // Keeps the remainder so that loops do not drift: 2.3 seconds into a 2 second clip becomes
    // 0.3. The length test keeps fmod from dividing by zero.
    if (length > 0 && pos_ >= length) pos_ = std::fmod(pos_, length);
  } else if (pos_ >= length - 1e-6) {  // frame times are floats; a hair short counts as the end
    Stop();
  }
}

// Copies the settings but not the handle or the clock. A shared handle would let the copy's
// destructor stop the original's sound, so the copy starts idle.
std::unique_ptr<Component> AudioSource::Clone() const {
  auto c = std::make_unique<AudioSource>();
  c->enabled = enabled;
  c->clip = clip;
  c->loop = loop;
  c->volume = volume;
  return c;
}

}  // namespace eng
