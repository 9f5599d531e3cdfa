#pragma once
// The game's sound set: one sound per GameAudio id, in id order, and the list the sound manager reads.
//
//   for (const sfx::SoundDef& d : sfx::Sounds())
//     sfx::WriteWav(dir / (GameAudioName(d.id) + ".wav"s), sfx::ToPcm(sfx::RenderSound(d.id)));
//   std::ofstream(dir / "sounds.json") << sfx::SoundList().dump(2);
//
// RenderSound gives the finished sound: effects fade in over 4 ms and out over 15 ms, so they start and
// end in silence, and are brought to a common loudness (their loudest 50 ms at kEffectRms); the music
// is measured the same way and sits kMusicUnderEffectsDb under them, so it stays a bed the effects are
// heard over even at its loudest bar, and is left unfaded, being a loop. Every
// sound peaks at kPeakCeiling at most, leaving room for the Ogg encoder's overshoot. Rendering is
// deterministic: the same build gives the same samples every run.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio_text/GameAudio.h"
#include "tools/sfx/Synth.h"

namespace sfx {

constexpr double kPeakCeiling = 0.841;  // -1.5 dBFS
constexpr double kEffectRms = 0.158;    // -16 dBFS
constexpr double kMusicUnderEffectsDb = 9;
inline const double kMusicRms = kEffectRms * std::pow(10.0, -kMusicUnderEffectsDb / 20);  // -25 dBFS
constexpr double kLoudnessWindow = 0.05;

struct SoundDef {
  GameAudio id;
  SoundType soundType;
  bool autoPlay;
};
const std::vector<SoundDef>& Sounds();

// The file name a sound is stored under in data/Audio: every sound is compressed as Ogg Vorbis.
std::string ClipFile(const SoundDef& def);
Samples RenderSound(GameAudio id);
std::vector<std::int16_t> ToPcm(const Samples& s);
// The sound list the game loads, in id order, with clip paths relative to the data folder.
nlohmann::ordered_json SoundList();

double Peak(const Samples& s);
// RMS of the loudest window of the given length (the whole sound when shorter).
double LoudestRms(const Samples& s, double window);
double Rms(const Samples& s);

}  // namespace sfx
