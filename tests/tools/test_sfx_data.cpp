// The committed sounds in data/Audio: the list, the files it names, and what the files sound like
// once decoded as the game decodes them, as far as numbers tell (silent ends, headroom, common
// loudness, what the synth renders, rising combo blips, a long loop that sits under the effects).
#include <gtest/gtest.h>
// The static callbacks of the header go unused here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "audio_text/GameAudio.h"
#include "engine/audio/Audio.h"
#include "tools/sfx/Effects.h"
#include "tools/sfx/Music.h"
#include "tools/sfx/SoundSet.h"
#include "tools/sfx/Wav.h"

namespace fs = std::filesystem;

// Test names and failures show the id, not its bytes.
static void PrintTo(GameAudio id, std::ostream* os) { *os << GameAudioName(id); }

namespace {

const fs::path kData = TM_SOURCE_DATA_DIR;
const fs::path kAudio = kData / "Audio";
constexpr int kLastId = static_cast<int>(GameAudio::UnlockContainer);
constexpr double kFullScale = 32767;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A committed Ogg Vorbis file decoded: its rate, channels and samples (mixed to mono, full scale).
struct Decoded {
  int sampleRate = 0;
  int channels = 0;
  sfx::Samples samples;
};
Decoded DecodeOgg(const fs::path& file) {
  Decoded out;
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) {
    ADD_FAILURE() << "cannot open " << file;
    return out;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  out.sampleRate = static_cast<int>(info->rate);
  out.channels = info->channels;
  float** pcm = nullptr;
  int section = 0;
  for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;)
    for (long i = 0; i < n; ++i) {
      float sum = 0;
      for (int c = 0; c < out.channels; ++c) sum += pcm[c][i];
      out.samples.push_back(sum / static_cast<float>(out.channels));
    }
  ov_clear(&vf);
  return out;
}

fs::path ClipOf(GameAudio id) { return kAudio / (std::string(GameAudioName(id)) + ".ogg"); }

// An effect as the game plays it, in 16-bit steps like the synth's own output.
std::vector<std::int16_t> LoadEffect(GameAudio id) { return sfx::ToPcm(DecodeOgg(ClipOf(id)).samples); }

sfx::Samples ToFloat(const std::vector<std::int16_t>& pcm) {
  sfx::Samples s;
  for (std::int16_t x : pcm) s.push_back(static_cast<float>(x / kFullScale));
  return s;
}

double PeakOf(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to) {
  double p = 0;
  for (std::size_t i = from; i < to && i < pcm.size(); ++i) p = std::max(p, std::abs(pcm[i] / kFullScale));
  return p;
}

double Db(double v) { return 20 * std::log10(v); }

// Pitch from the sign changes of a stretch of the sound, ignoring exact zeros.
double ZeroCrossingPitch(const std::vector<std::int16_t>& pcm, double from, double to) {
  std::size_t a = sfx::SampleCount(from), b = std::min(sfx::SampleCount(to), pcm.size());
  int crossings = 0, lastSign = 0;
  for (std::size_t i = a; i < b; ++i) {
    int sign = (pcm[i] > 0) - (pcm[i] < 0);
    if (sign == 0) continue;
    if (lastSign != 0 && sign != lastSign) ++crossings;
    lastSign = sign;
  }
  return crossings / (2 * (to - from));
}

TEST(SoundList, NamesEveryIdInOrderWithAFileThatExists) {
  auto list = nlohmann::json::parse(ReadBytes(kAudio / "sounds.json"), nullptr, false);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kLastId + 1));
  for (int i = 0; i <= kLastId; ++i) {
    auto id = static_cast<GameAudio>(i);
    const auto& e = list[static_cast<std::size_t>(i)];
    SCOPED_TRACE(GameAudioName(id));
    EXPECT_EQ(e.value("gameAudio", ""), GameAudioName(id));
    std::string clip = e.value("audioClip", "");
    EXPECT_TRUE(fs::is_regular_file(kData / clip)) << clip;
    bool music = id == GameAudio::BGM;
    EXPECT_EQ(e.value("soundType", ""), music ? "Music" : "SoundEffect");
    EXPECT_EQ(e.value("autoPlay", !music), music);
    EXPECT_EQ(e.value("volume", 0.0), 1.0);
    // Every sound ships compressed: as WAV the effects alone were over a megabyte.
    EXPECT_EQ(fs::path(clip).extension(), ".ogg");
  }
  // What the tool would write today, so a change to the set cannot leave the list behind.
  EXPECT_EQ(list, nlohmann::json::parse(sfx::SoundList().dump()));
}

TEST(SoundList, AllSoundsTogetherStayUnderTwoMegabytesTheEffectsUnderAQuarter) {
  std::uintmax_t total = 0, effects = 0;
  for (const auto& f : fs::directory_iterator(kAudio)) {
    if (!f.is_regular_file()) continue;
    total += f.file_size();
    if (f.path().extension() != ".json" && f.path().stem() != GameAudioName(GameAudio::BGM))
      effects += f.file_size();
  }
  EXPECT_LT(total, 2'000'000u);
  EXPECT_LT(effects, 250'000u);
}

class EffectFile : public ::testing::TestWithParam<GameAudio> {};

TEST_P(EffectFile, StartsAndEndsInSilenceWithHeadroomAtTheCommonLoudness) {
  Decoded file = DecodeOgg(ClipOf(GetParam()));
  ASSERT_FALSE(file.samples.empty());
  EXPECT_EQ(file.sampleRate, sfx::kSampleRate);
  EXPECT_EQ(file.channels, 1);
  const std::vector<std::int16_t> pcm = sfx::ToPcm(file.samples);
  double seconds = static_cast<double>(pcm.size()) / file.sampleRate;
  EXPECT_GE(seconds, 0.05);
  EXPECT_LE(seconds, 1.5);

  // No click: the first and last samples sit at silence, and the sound rises and falls smoothly.
  // The synth's own ends are exact silence; the encoder's ringing before an attack stays 40 dB down.
  const std::vector<std::int16_t> rendered = sfx::ToPcm(sfx::RenderSound(GetParam()));
  EXPECT_LE(std::abs(rendered.front()), 16);
  EXPECT_LE(std::abs(rendered.back()), 16);
  EXPECT_LE(std::abs(pcm.front()), 328);
  EXPECT_LE(std::abs(pcm.back()), 328);
  EXPECT_LT(PeakOf(pcm, 0, sfx::SampleCount(0.001)), 0.1);
  EXPECT_LT(PeakOf(pcm, pcm.size() - sfx::SampleCount(0.005), pcm.size()), 0.02);

  double peak = PeakOf(pcm, 0, pcm.size());
  EXPECT_LT(Db(peak), -1.0);
  double loudest = Db(sfx::LoudestRms(ToFloat(pcm), sfx::kLoudnessWindow));
  EXPECT_NEAR(loudest, Db(sfx::kEffectRms), 3.0);
}

// The encoder keeps every sample (no padding, no cut), the level, and the wave itself closely enough
// that what it changes stays well under the sound; a stale file, another sound, would not.
TEST_P(EffectFile, IsWhatTheSynthRendersToday) {
  const sfx::Samples file = DecodeOgg(ClipOf(GetParam())).samples;
  const sfx::Samples now = sfx::RenderSound(GetParam());
  ASSERT_EQ(file.size(), now.size()) << "run tools/sfx/make_sounds.sh";
  // The game times a sound by its header, so that length is the sound's to the sample as well.
  EXPECT_DOUBLE_EQ(eng::Audio::ReadLength(ClipOf(GetParam())).value_or(0),
                   static_cast<double>(now.size()) / sfx::kSampleRate);
  double signal = 0, error = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    signal += static_cast<double>(now[i]) * now[i];
    error += static_cast<double>(file[i] - now[i]) * (file[i] - now[i]);
  }
  EXPECT_GT(10 * std::log10(signal / std::max(error, 1e-12)), 10.0) << "run tools/sfx/make_sounds.sh";
  EXPECT_NEAR(Db(sfx::LoudestRms(file, sfx::kLoudnessWindow)), Db(sfx::LoudestRms(now, sfx::kLoudnessWindow)),
              0.5)
      << "run tools/sfx/make_sounds.sh";
}

std::vector<GameAudio> Effects() {
  std::vector<GameAudio> v;
  for (int i = 0; i <= kLastId; ++i)
    if (static_cast<GameAudio>(i) != GameAudio::BGM) v.push_back(static_cast<GameAudio>(i));
  return v;
}

INSTANTIATE_TEST_SUITE_P(Sfx, EffectFile, ::testing::ValuesIn(Effects()),
                         [](const auto& info) { return std::string(GameAudioName(info.param)); });

TEST(ComboBlips, RiseInPitchStepByStep) {
  double previous = 0, previousMeasured = 0;
  for (int combo = 1; combo <= 5; ++combo) {
    SCOPED_TRACE(combo);
    double base = sfx::BatterBaseFrequency(combo);
    EXPECT_GT(base, previous);
    // The base note sounds alone for its first 60 ms.
    auto id = static_cast<GameAudio>(static_cast<int>(GameAudio::Batter1) + combo - 1);
    double measured = ZeroCrossingPitch(LoadEffect(id), 0.005, 0.055);
    EXPECT_NEAR(measured, base, base * 0.04);
    EXPECT_GT(measured, previousMeasured);
    previous = base;
    previousMeasured = measured;
  }
  EXPECT_EQ(sfx::BatterBaseFrequency(9), sfx::BatterBaseFrequency(5));
}

TEST(Music, LoopsForHalfAMinuteAndJoinsItselfWithoutAGap) {
  auto length = eng::Audio::ReadLength(kAudio / "BGM.ogg");
  ASSERT_TRUE(length);
  EXPECT_GE(*length, 30.0);
  // The encoder neither padded nor cut the loop: a gap at the join would be heard every pass.
  EXPECT_NEAR(*length, sfx::kMusicLength, 0.001);

  sfx::Samples s = sfx::RenderSound(GameAudio::BGM);
  ASSERT_EQ(s.size(), sfx::SampleCount(sfx::kMusicLength));
  // The join is one small step of a wave, and starting from silence steps onto a sample near zero.
  EXPECT_LT(std::abs(s.front()), 0.01);
  EXPECT_LT(std::abs(s.back()), 0.01);
  EXPECT_LT(std::abs(s.back() - s.front()), 0.01);
  // The music does not fade into the join: its last and first half seconds play at the usual level.
  std::size_t half = sfx::SampleCount(0.5);
  double rms = sfx::Rms(s);
  EXPECT_GT(sfx::Rms(sfx::Samples(s.end() - static_cast<std::ptrdiff_t>(half), s.end())), rms / 3);
  EXPECT_GT(sfx::Rms(sfx::Samples(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(half))), rms / 3);
  EXPECT_LT(Db(sfx::Peak(s)), -1.0);
}

// The music is a bed under the effects: its loudest 50 ms sit 8 to 10 dB under the loudest effect's,
// in the files the game plays, so a tap or a credit is heard over any bar of the tune.
TEST(Music, SitsEightToTenDecibelsUnderTheLoudestEffect) {
  double loudestEffect = 0;
  for (GameAudio id : Effects())
    loudestEffect = std::max(loudestEffect, sfx::LoudestRms(ToFloat(LoadEffect(id)), sfx::kLoudnessWindow));
  const sfx::Samples music = DecodeOgg(kAudio / "BGM.ogg").samples;
  ASSERT_GT(music.size(), sfx::SampleCount(30.0));
  const double gap = Db(loudestEffect) - Db(sfx::LoudestRms(music, sfx::kLoudnessWindow));
  EXPECT_GE(gap, 8.0);
  EXPECT_LE(gap, 10.0);
  // The committed file is the tune the synth renders today, at the same level.
  const double rendered = sfx::LoudestRms(sfx::RenderSound(GameAudio::BGM), sfx::kLoudnessWindow);
  EXPECT_NEAR(Db(sfx::LoudestRms(music, sfx::kLoudnessWindow)), Db(rendered), 0.5)
      << "run tools/sfx/make_sounds.sh";
}

TEST(Wav, WritesAndReadsBackTheSamples) {
  fs::path file = fs::path(TM_BINARY_DIR) / "sfx_roundtrip.wav";
  std::vector<std::int16_t> pcm{0, 1, -1, 32767, -32768, 1234};
  ASSERT_TRUE(sfx::WriteWav(file, pcm, 22050));
  auto wav = sfx::ParseWav(ReadBytes(file));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 22050);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->samples, pcm);
  EXPECT_DOUBLE_EQ(eng::Audio::ReadLength(file).value_or(0), 6.0 / 22050);
  fs::remove(file);
}

TEST(Wav, RefusesWhatIsNotSixteenBitPcm) {
  fs::path file = fs::path(TM_BINARY_DIR) / "sfx_bad.wav";
  ASSERT_TRUE(sfx::WriteWav(file, {1, 2, 3, 4}, 44100));
  const std::string good = ReadBytes(file);
  fs::remove(file);
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in the header", good.substr(0, 20)},
      {"not RIFF", with(0, "RIFX")},
      {"float samples", with(20, std::string("\x03\x00", 2))},
      {"8-bit samples", with(34, std::string("\x08\x00", 2))},
      {"no channels", with(22, std::string("\x00\x00", 2))},
      {"data longer than the file", with(40, std::string("\xff\x00\x00\x00", 4))},
      {"data before its format", with(12, "data")},
  };
  for (const Case& c : cases) EXPECT_FALSE(sfx::ParseWav(c.bytes)) << c.what;
}

}  // namespace
