/*
 * Exercises audio playback on the virtual clock and the reading of clip lengths from WAV and Ogg
 * headers. Playback tests install a backend that records its calls, advance the engine by small
 * steps and compare the record with what the source reports. Length tests build files byte by byte
 * in memory, so a header can hold precisely the odd value under test. The last test writes such
 * files to a temporary data folder and loads them by key.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/util/Log.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Remembers what the core asked of the output.
struct RecordingBackend : SilentAudioBackend {
  struct Call {
    std::string what;  // "play", "stop", "volume"
    Handle handle;
    float volume;
  };
  std::vector<Call> calls;
  // The first Play returns 101 and each later one a higher number, so a restarted sound never
  // shares a handle with the one it replaced.
  Handle next = 100;
  const char* Name() const override { return "recording"; }
  Handle Play(const AudioClip&, bool, float v) override {
    calls.push_back({"play", ++next, v});
    return next;
  }
  void Stop(Handle h) override { calls.push_back({"stop", h, 0}); }
  void SetVolume(Handle h, float v) override { calls.push_back({"volume", h, v}); }
  void PauseAll(bool paused) override { calls.push_back({paused ? "pause" : "resume", 0, 0}); }
  int count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.what == what; }));
  }
};

struct AudioFixture : ::testing::Test {
  // Borrowed: Audio owns the backend, so the pointer must be reset whenever a test installs
  // another one.
  RecordingBackend* out = nullptr;
  void SetUp() override {
    auto b = std::make_unique<RecordingBackend>();
    out = b.get();
    Audio::SetBackend(std::move(b));
  }
  void TearDown() override {
    // The scene goes first, so that a source still playing sends its stop while the recorder is
    // installed.
    Engine::Get().ClearScene();
    Audio::SetBackend(nullptr);
  }
  AudioSource* source(double length, bool loop = false) {
    Node* n = Engine::Get().root()->createChild("sound");
    auto* s = n->add<AudioSource>();
    s->clip = Audio::MakeSilence("Sounds/test", length);
    s->loop = loop;
    return s;
  }
};

// Low byte first, as RIFF and Ogg store their fields, whatever the host's order: 0x1234 becomes 34
// 12.
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}
void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

// The defaults describe one second of 16-bit stereo PCM: 44100 frames at 44100 Hz.
struct WavSpec {
  unsigned format = 1, channels = 2, rate = 44100, bits = 16;
  std::uint32_t frames = 44100;
  std::string before;                          // raw chunks between "fmt " and "data"
  std::optional<std::uint32_t> dataSizeField;  // what the header claims, when not the truth
};

WavSpec spec(unsigned format, unsigned channels, unsigned rate, unsigned bits, std::uint32_t frames) {
  WavSpec w;
  w.format = format;
  w.channels = channels;
  w.rate = rate;
  w.bits = bits;
  w.frames = frames;
  return w;
}

std::string makeWav(const WavSpec& w) {
  // Bytes per frame: 2 channels of 16 bits give 4. One channel of 4 bits truncates to 0, which
  // leaves that file with no data bytes and a zero byte rate, so its length can only come from the
  // "fact" chunk.
  unsigned block = w.channels * w.bits / 8;
  std::string fmt;
  put16(fmt, w.format);
  put16(fmt, w.channels);
  put32(fmt, w.rate);
  put32(fmt, w.rate * block);
  put16(fmt, block);
  put16(fmt, w.bits);
  std::string body = "WAVE";
  body += "fmt ";
  put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  body += w.before;
  body += "data";
  std::uint32_t bytes = w.frames * block;
  put32(body, w.dataSizeField.value_or(bytes));
  body += std::string(bytes, '\0');
  std::string file = "RIFF";
  // The RIFF size counts everything after itself, from "WAVE" on. It stays true even when
  // dataSizeField makes the data chunk claim another size.
  put32(file, static_cast<std::uint32_t>(body.size()));
  return file + body;
}

// The size field holds the unpadded length: "odd" is announced as 3 bytes but takes 4, and a
// reader has to skip the extra one to find the next chunk.
std::string chunk(const std::string& id, const std::string& payload) {
  std::string c = id;
  put32(c, static_cast<std::uint32_t>(payload.size()));
  c += payload;
  if (payload.size() % 2) c += '\0';
  return c;
}

// Puts one whole packet on one page. The packet must stay under 255 bytes, since a length entry of
// 255 would mean that it continues. In type, 2 marks the first page of a stream and 4 the last.
std::string oggPage(std::uint64_t granule, std::uint32_t serial, unsigned type, const std::string& packet) {
  std::string p = "OggS";
  p += '\0';
  p += static_cast<char>(type);
  put64(p, granule);
  put32(p, serial);
  put32(p, 0);  // sequence
  put32(p, 0);  // checksum: not read
  p += static_cast<char>(1);
  p += static_cast<char>(packet.size());
  return p + packet;
}

// The rate lands at offset 12 (7 bytes of signature, 4 of version, 1 of channels), and the zeros
// fill the header up to its 30 bytes.
std::string vorbisHead(std::uint32_t rate) {
  std::string h = "\x01vorbis";
  put32(h, 0);
  h += static_cast<char>(2);
  put32(h, rate);
  h += std::string(14, '\0');
  return h;
}

std::string opusHead(unsigned preSkip) {
  std::string h = "OpusHead";
  h += static_cast<char>(1);
  h += static_cast<char>(2);
  put16(h, preSkip);
  put32(h, 44100);  // the encoder's input rate: informative only
  h += std::string(3, '\0');
  return h;
}

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable string and not a path's constant
    // text.
    std::string t = (fs::temp_directory_path() / "tm_audio_XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

TEST_F(AudioFixture, OneShotStopsOnceItsLengthHasPassed) {
  AudioSource* s = source(0.5);
  s->Play();
  ASSERT_EQ(out->count("play"), 1);
  // The two steps straddle the 0.5 s length: at 0.49 the clip still sounds, at 0.51 it is over.
  Engine::Get().Advance(0.49);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->time(), 0.49, 1e-3);
  Engine::Get().Advance(0.02);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(s->time(), 0);
  ASSERT_EQ(out->count("stop"), 1);
  EXPECT_EQ(out->calls.back().handle, out->calls.front().handle);
}

TEST_F(AudioFixture, DelayedPlayCountsAsPlayingAndStartsTheSoundAfterTheDelay) {
  AudioSource* s = source(0.5);
  s->PlayDelayed(0.3f);
  EXPECT_TRUE(s->IsPlaying());  // a scheduled source must not look finished to its owner
  EXPECT_TRUE(s->IsDelayed());
  Engine::Get().Advance(0.29);
  EXPECT_EQ(out->count("play"), 0);
  EXPECT_EQ(s->time(), 0);
  Engine::Get().Advance(0.02);
  EXPECT_EQ(out->count("play"), 1);
  EXPECT_FALSE(s->IsDelayed());
  EXPECT_NEAR(s->time(), 0.01, 1e-3);  // the rest of the frame after the delay counts
  // Time played since the delay ended is 0.01 + 0.47 = 0.48, just short of the length; the next
  // 0.03 takes it to 0.51.
  Engine::Get().Advance(0.47);
  EXPECT_TRUE(s->IsPlaying());
  Engine::Get().Advance(0.03);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioFixture, LoopKeepsPlayingAndWrapsItsTime) {
  AudioSource* s = source(0.5, true);
  s->Play();
  // Four whole rounds of 0.5 s and 0.2 s of the fifth.
  Engine::Get().Advance(2.2);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->time(), 0.2, 1e-3);
  EXPECT_EQ(out->count("play"), 1);  // the backend loops; the core never restarts it
  EXPECT_EQ(out->count("stop"), 0);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(out->count("stop"), 1);
}

TEST_F(AudioFixture, DestroyingTheNodeStopsItsSoundAndCancelsADelayedOne) {
  AudioSource* playing = source(5);
  AudioSource* delayed = source(5);
  playing->Play();
  delayed->PlayDelayed(0.1f);
  Node::Destroy(playing->node());
  Node::Destroy(delayed->node());
  ASSERT_EQ(out->count("stop"), 1);  // at once, not at the end of the frame
  EXPECT_EQ(out->calls.back().handle, out->calls.front().handle);
  // Goes past the 0.1 s at which the delayed source was due, so an unchanged play count shows that
  // its start was dropped.
  Engine::Get().Advance(0.5);
  EXPECT_EQ(out->count("play"), 1);
  EXPECT_EQ(out->count("stop"), 1);  // freeing the memory later does not stop twice
}

TEST_F(AudioFixture, PlayRestartsVolumeFollowsAndAMissingClipPlaysNothing) {
  AudioSource* s = source(1);
  s->volume = 2.f;  // clamped
  s->Play();
  Engine::Get().Advance(0.5);
  s->Play();
  // A restart stops the old handle before it plays again, so the record reads play, stop, play and
  // two copies never overlap.
  ASSERT_EQ(out->calls.size(), 3u);
  EXPECT_EQ(out->calls[0].volume, 1.f);
  EXPECT_EQ(out->calls[1].what, "stop");
  EXPECT_EQ(out->calls[1].handle, out->calls[0].handle);
  EXPECT_EQ(out->calls[2].what, "play");
  EXPECT_EQ(s->time(), 0);

  s->volume = 0.25f;
  Engine::Get().Step(Engine::kFixedDt);
  ASSERT_EQ(out->calls.back().what, "volume");
  EXPECT_EQ(out->calls.back().handle, out->calls[2].handle);
  EXPECT_EQ(out->calls.back().volume, 0.25f);
  Engine::Get().Step(Engine::kFixedDt);
  EXPECT_EQ(out->count("volume"), 1);  // sent once per change

  AudioSource* none = source(1);
  none->clip = nullptr;
  // Drops earlier lines, so that the two counted below are one from Play and one from PlayDelayed.
  Log::TakeLines();
  none->Play();
  none->PlayDelayed(1);
  EXPECT_FALSE(none->IsPlaying());
  EXPECT_EQ(Log::TakeLines().size(), 2u);
}

TEST_F(AudioFixture, AHandleOfAReplacedBackendIsNeverStoppedOnTheNewOne) {
  AudioSource* s = source(1);
  s->Play();
  auto b = std::make_unique<RecordingBackend>();
  RecordingBackend* second = b.get();
  Audio::SetBackend(std::move(b));
  out = second;
  s->Stop();
  // Both recorders number from 101, so a stale stop would name a handle that looks valid here. The
  // empty record shows that the source gave up its old handle with the old backend.
  EXPECT_TRUE(second->calls.empty());
  s->Play();
  EXPECT_EQ(second->count("play"), 1);
}

TEST_F(AudioFixture, ThePauseNoticeHoldsAndResumesTheOutput) {
  Engine::Get().NotifyPause(true);
  Engine::Get().NotifyPause(false);
  ASSERT_EQ(out->calls.size(), 2u);
  EXPECT_EQ(out->calls[0].what, "pause");
  EXPECT_EQ(out->calls[1].what, "resume");
}

TEST(AudioClipLength, WavHeaderCases) {
  struct Case {
    const char* name;
    WavSpec spec;
    std::optional<double> length;
  };
  // 11025 frames at 22050 Hz last 0.5 s.
  WavSpec mono8 = spec(1, 1, 22050, 8, 11025);
  WavSpec withList;
  withList.before = chunk("LIST", "odd");  // odd size: padded to even before "data"
  withList.frames = 4410;
  WavSpec streaming;  // size left at its maximum by a writer that could not seek back
  streaming.frames = 22050;
  // The claimed size runs far past the end of the file, so the length has to come from the bytes
  // present: 22050 frames, 0.5 s.
  streaming.dataSizeField = 0xFFFFFFFFu;
  WavSpec floats = spec(3, 1, 48000, 32, 96000);
  WavSpec adpcm = spec(2, 1, 8000, 4, 100);
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  adpcm.before = chunk("fact", std::string("\x40\x1f\0\0", 4));  // 8000 samples: exactly 1 s
  WavSpec noRate;
  // The byte rate becomes 0 too, and the answer must be no length instead of a division by zero.
  noRate.rate = 0;
  const Case cases[] = {
      {"stereo 16-bit", WavSpec{}, 1.0},
      {"mono 8-bit", mono8, 0.5},
      {"LIST chunk", withList, 0.1},
      {"streaming size", streaming, 0.5},
      {"float", floats, 2.0},
      {"fact for compressed", adpcm, 1.0},
      {"zero byte rate", noRate, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto len = Audio::WavLength(makeWav(c.spec));
    ASSERT_EQ(len.has_value(), c.length.has_value());
    if (len) {
      EXPECT_NEAR(*len, *c.length, 1e-9);
    }
  }
  std::string good = makeWav(WavSpec{});
  // The "fmt " payload covers bytes 20 to 35, so this cut keeps 10 of its 16 bytes, while the cut
  // at 36 below ends just before "data".
  EXPECT_FALSE(Audio::WavLength(good.substr(0, 30)));  // cut inside "fmt "
  EXPECT_FALSE(Audio::WavLength(std::string("RIFF\0\0\0\0WAVEdata", 16)));
  std::string noData = good.substr(0, 36);  // header and fmt only
  EXPECT_FALSE(Audio::WavLength(noData));
  std::string notWave = good;
  notWave.replace(8, 4, "AVI ");
  EXPECT_FALSE(Audio::WavLength(notWave));
}

TEST(AudioClipLength, OggLastGranuleOverTheRate) {
  const std::uint32_t s = 0x1234;
  // The length is 88200 / 44100 = 2 s. The two pages after that one must be passed over, although
  // they come later and carry larger granules.
  std::string vorbis = oggPage(0, s, 2, vorbisHead(44100)) + oggPage(44100, s, 0, "a") +
                       oggPage(88200, s, 0, "b") +
                       oggPage(~std::uint64_t{0}, s, 0, "c")  // no packet ends here: no count
                       + oggPage(999999, s + 1, 4, "x");      // another stream's page
  auto len = Audio::OggLength(vorbis);
  ASSERT_TRUE(len);
  EXPECT_DOUBLE_EQ(*len, 2.0);

  // Opus granules count at 48 kHz whatever the input rate, and the pre-skip is taken off: (144312
  // - 312) / 48000 = 3 s.
  std::string opus = oggPage(0, s, 2, opusHead(312)) + oggPage(3 * 48000 + 312, s, 4, "a");
  len = Audio::OggLength(opus);
  ASSERT_TRUE(len);
  EXPECT_DOUBLE_EQ(*len, 3.0);

  // An unknown codec, a zero rate and a page cut after its first four bytes each give no length.
  EXPECT_FALSE(Audio::OggLength(oggPage(0, s, 2, "\x01notvorbis-at-all")));
  EXPECT_FALSE(Audio::OggLength(oggPage(0, s, 2, vorbisHead(0)) + oggPage(100, s, 4, "a")));
  EXPECT_FALSE(Audio::OggLength("OggS"));
}

TEST_F(AudioFixture, ClipsLoadByKeyFromTheDataFolderWithTheirHeaderLength) {
  TempDir dir;
  WavSpec quarter;
  quarter.frames = 11025;
  writeFile(dir.path / "Sounds" / "click.wav", makeWav(quarter));
  writeFile(dir.path / "Sounds" / "broken.wav", "RIFF....WAVEjunk");
  fs::path before = Resources::Get().DataDir();
  Resources::Get().SetDataDir(dir.path);
  // Clips are cached by key and not by folder, so the cache is emptied after each change of the
  // data folder.
  Audio::ClearCache();

  AudioClipPtr click = Audio::Clip("Sounds/click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->name, "Sounds/click");
  EXPECT_NEAR(click->length, 0.25, 1e-9);
  EXPECT_EQ(Audio::Clip("Sounds/click"), click);  // cached
  Log::TakeLines();
  EXPECT_FALSE(Audio::Clip("Sounds/missing"));
  EXPECT_FALSE(Audio::Clip("Sounds/missing"));
  EXPECT_FALSE(Audio::Clip("Sounds/broken"));
  EXPECT_FALSE(Audio::Clip("../outside"));
  EXPECT_EQ(Log::TakeLines().size(), 3u);  // one warning per key, misses cached too

  Resources::Get().SetDataDir(before);
  Audio::ClearCache();
}
