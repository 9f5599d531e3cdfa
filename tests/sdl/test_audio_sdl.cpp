#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/sdl/AudioMixer.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Mono 16-bit PCM at 44.1 kHz, a quiet square wave.
fs::path writeWav(const fs::path& dir, const std::string& name, std::uint32_t frames) {
  auto put = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string w = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of header plus two bytes a frame, so
  // 11025 frames give 22086.
  put(w, 36 + frames * 2, 4);
  w += "WAVEfmt ";
  put(w, 16, 4);
  put(w, 1, 2);
  put(w, 1, 2);
  put(w, 44100, 4);
  put(w, 88200, 4);
  put(w, 2, 2);
  put(w, 16, 2);
  w += "data";
  put(w, frames * 2, 4);
  for (std::uint32_t i = 0; i < frames; ++i) put(w, (i / 50) % 2 ? 0x0400 : 0xfc00, 2);
  fs::path p = dir / name;
  std::ofstream(p, std::ios::binary) << w;
  return p;
}

struct MixerFixture : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tm_mixer_XXXXXX").string();
    // mkdtemp writes the chosen name into the buffer it is given, so the path must be in a string
    // of its own.
    dir = mkdtemp(t.data());
  }
  void TearDown() override {
    sdl::ShutdownAudio();
    unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(dir);
  }
};

}  // namespace

TEST_F(MixerFixture, HeadlessOrWithoutADeviceTheOutputIsSilent) {
  sdl::InstallAudio(true);
  EXPECT_STREQ(Audio::Backend().Name(), "silent");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  sdl::InstallAudio(false);
  EXPECT_STREQ(Audio::Backend().Name(), "silent");
}

// The driver starts with the first sound, so the name asked for is checked against SDL's list.
TEST_F(MixerFixture, TheOutputIsTheMixerWhenSdlHasADriverAskedFor) {
  struct Case {
    const char* drivers;
    const char* output;
  } cases[] = {{"no-such-driver", "silent"},
               {"no-such-driver,dummy", "SDL_mixer"},
               {"DUMMY", "SDL_mixer"},
               {"no-such-driver,", "silent"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drivers);
    sdl::ShutdownAudio();
    setenv("SDL_AUDIODRIVER", c.drivers, 1);
    sdl::InstallAudio(false);
    EXPECT_STREQ(Audio::Backend().Name(), c.output);
  }
}

TEST_F(MixerFixture, PlaysStopsAndNeverStopsASoundThatReusedAChannel) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdl::InstallAudio(false);
  ASSERT_STREQ(Audio::Backend().Name(), "SDL_mixer");
  AudioClipPtr a = Audio::LoadFile("a", writeWav(dir, "a.wav", 11025));
  AudioClipPtr b = Audio::LoadFile("b", writeWav(dir, "b.wav", 4410));
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->length, 0.25, 1e-9);  // the header's length, as headless runs see it
  EXPECT_FALSE(Audio::LoadFile("missing", dir / "missing.wav"));

  AudioBackend& out = Audio::Backend();
  auto ha = out.Play(*a, true, 1.f);
  ASSERT_NE(ha, 0u);
  EXPECT_EQ(Mix_Playing(-1), 1);
  out.Stop(ha);
  EXPECT_EQ(Mix_Playing(-1), 0);

  auto hb = out.Play(*b, true, 0.5f);  // takes the channel a had
  ASSERT_NE(hb, 0u);
  EXPECT_NE(hb, ha);
  // ha is finished and its channel now belongs to hb; both calls must leave the loop playing.
  out.Stop(ha);
  out.SetVolume(ha, 0.f);
  EXPECT_EQ(Mix_Playing(-1), 1);
  int ch = -1;
  for (int i = 0; i < Mix_AllocateChannels(-1); ++i)
    if (Mix_Playing(i)) ch = i;
  ASSERT_GE(ch, 0);
  // SDL's volume runs to 128, so 0.5 reads back as 64 and 0.25 as 32.
  EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
  out.SetVolume(hb, 0.25f);
  EXPECT_EQ(Mix_Volume(ch, -1), 32);
  out.Stop(hb);

  // More sounds than the first channel allocation: the mixer grows instead of dropping them.
  for (int i = 0; i < 40; ++i) ASSERT_NE(out.Play(*a, true, 1.f), 0u) << i;
  EXPECT_EQ(Mix_Playing(-1), 40);
  EXPECT_EQ(out.Play(AudioClip{"silence", {}, 1.0}, false, 1.f), 0u);  // nothing to play
}

// The shipped sounds are Ogg Vorbis, played by the same mixer: a clip is timed by its header, and
// decoded when it first plays.
TEST_F(MixerFixture, PlaysTheShippedOggEffects) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdl::InstallAudio(false);
  ASSERT_STREQ(Audio::Backend().Name(), "SDL_mixer");
  const fs::path audio = fs::path(TM_SOURCE_DATA_DIR) / "Audio";
  for (const char* name : {"ButtonClick", "Batter5", "ClassicLevelUp"}) {
    SCOPED_TRACE(name);
    const fs::path file = audio / (std::string(name) + ".ogg");
    AudioClipPtr clip = Audio::LoadFile(name, file);
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->length, Audio::ReadLength(file).value_or(-1));
    auto h = Audio::Backend().Play(*clip, false, 1.f);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(Mix_Playing(-1), 1);
    Audio::Backend().Stop(h);
  }
}
