/*
 * Turns raw synthesised samples into finished sounds and describes them for the game. The table of
 * sounds, built once on first use, drives the JSON list, while rendering works from an id alone. A
 * render is measured first and then scaled by a single gain, and conversion to 16-bit is a
 * separate last step.
 */
#include "tools/sfx/SoundSet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/sfx/Effects.h"
#include "tools/sfx/Music.h"

namespace sfx {
namespace {

// Raised cosine ramps: the gain is 0 on the outermost sample and 0.5 halfway in. Lengths are
// capped at the sound's size, so an empty sound is left alone.
void FadeEnds(Samples& s, double in, double out) {
  std::size_t a = std::min(SampleCount(in), s.size()), b = std::min(SampleCount(out), s.size());
  for (std::size_t i = 0; i < a; ++i)
    s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / a));
  for (std::size_t i = 0; i < b; ++i)
    s[s.size() - 1 - i] *=
        static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / b));
}

// The smaller gain wins: with rms 0.1, peak 0.6 and target 0.158, loudness asks for 1.58 but the
// ceiling allows about 1.40. Silence is left unscaled.
void Level(Samples& s, double rms, double targetRms) {
  double peak = Peak(s);
  if (peak <= 0 || rms <= 0) return;
  auto gain = static_cast<float>(std::min(targetRms / rms, kPeakCeiling / peak));
  for (float& x : s) x *= gain;
}

}  // namespace

const std::vector<SoundDef>& Sounds() {
  static const std::vector<SoundDef> kSounds = [] {
    std::vector<SoundDef> v;
    // UnlockContainer must stay the last id, since one placed after it would not be listed.
    for (int i = 0; i <= static_cast<int>(GameAudio::UnlockContainer); ++i) {
      auto id = static_cast<GameAudio>(i);
      bool music = id == GameAudio::BGM;
      v.push_back({id, music ? SoundType::Music : SoundType::SoundEffect, music});
    }
    return v;
  }();
  return kSounds;
}

std::string ClipFile(const SoundDef& def) { return std::string(GameAudioName(def.id)) + ".ogg"; }

Samples RenderSound(GameAudio id) {
  if (id == GameAudio::BGM) {
    Samples s = RenderMusic();
    Level(s, LoudestRms(s, kLoudnessWindow), kMusicRms);
    return s;
  }
  Samples s = RenderEffect(id);
  // Fading comes before levelling so that the loudness is measured on the sound as it will be
  // heard.
  FadeEnds(s, 0.004, 0.015);
  Level(s, LoudestRms(s, kLoudnessWindow), kEffectRms);
  return s;
}

std::vector<std::int16_t> ToPcm(const Samples& s) {
  std::vector<std::int16_t> out(s.size());
  std::transform(s.begin(), s.end(), out.begin(), [](float x) {
    // Clamping first keeps the product within 16 bits: 1.7 becomes 32767 instead of overflowing.
    return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
  });
  return out;
}

nlohmann::ordered_json SoundList() {
  auto list = nlohmann::ordered_json::array();
  for (const SoundDef& d : Sounds()) {
    list.push_back({{"gameAudio", GameAudioName(d.id)},
                    {"audioClip", "Audio/" + ClipFile(d)},
                    {"soundType", SoundTypeName(d.soundType)},
                    {"autoPlay", d.autoPlay},
                    {"volume", 1}});
  }
  return list;
}

double Peak(const Samples& s) {
  double p = 0;
  for (float x : s) p = std::max(p, static_cast<double>(std::abs(x)));
  return p;
}

double LoudestRms(const Samples& s, double window) {
  std::size_t w = std::min(std::max<std::size_t>(1, SampleCount(window)), s.size());
  if (w == 0) return 0;
  double sum = 0, best = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A running sum of squares adds the newest sample and drops the one leaving the window, so the
    // cost does not grow with window length. Only full windows compete for the maximum.
    sum += static_cast<double>(s[i]) * s[i];
    if (i >= w) sum -= static_cast<double>(s[i - w]) * s[i - w];
    if (i + 1 >= w) best = std::max(best, sum);
  }
  return std::sqrt(std::max(0.0, best) / static_cast<double>(w));
}

double Rms(const Samples& s) {
  double sum = 0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace sfx
