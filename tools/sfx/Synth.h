#pragma once
// The few building blocks every game sound is made of: tones (additive partials with an optional FM
// modulator and a pitch glide), filtered noise, an echo, and a track that places them in time.
//
//   sfx::Track t(0.4);
//   t.Add(0.00, sfx::Render(sfx::Tone{.freq = sfx::Midi(83), .length = 0.08, .decay = 0.05}));
//   t.Add(0.07, sfx::Render(sfx::Tone{.freq = sfx::Midi(88), .length = 0.33, .decay = 0.2}), 0.8f);
//
// Everything is deterministic: noise comes from a seeded generator turned into floats by hand, so a
// seed gives the same samples on every machine and every run. Every tone and noise voice rises from
// silence and falls back to it (attack and release), so a voice never clicks where it starts or ends.
// Samples are mono floats at kSampleRate, nominally within [-1, 1]; loudness is set later, per sound.
#include <cstdint>
#include <random>
#include <vector>

namespace sfx {

constexpr int kSampleRate = 44100;
using Samples = std::vector<float>;

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double Midi(double note);
std::size_t SampleCount(double seconds);

// White noise in [-1, 1].
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : gen_(seed) {}
  float Next();
  // A uniform value in [lo, hi), for seeded jitter of timing and pitch.
  double Uniform(double lo, double hi);

 private:
  std::mt19937 gen_;
};

struct Partial {
  double ratio = 1;  // of the tone's frequency
  double amp = 1;
  double decay = 0;  // this partial's fall time constant as a share of the tone's; 0 takes the tone's
};

struct Tone {
  double freq = 440;
  double toFreq = 0;  // glide target (0: none), reached exponentially after `glide` seconds
  double glide = 0;
  double length = 0.2;  // seconds, release included
  double attack = 0.005;
  double decay = 0;  // time constant of the fall after the attack; 0 holds the level
  double release = 0.02;
  std::vector<Partial> partials{{1, 1, 0}};
  // A sine modulator at freq * fmRatio bends the phase of every partial; its index falls with fmDecay.
  double fmRatio = 0, fmIndex = 0, fmDecay = 0;
  double vibratoRate = 0, vibratoCents = 0;  // vibrato that fades in over the first half of the tone
};
Samples Render(const Tone& tone);

enum class FilterMode { Low, Band, High };

// Noise through a resonant filter whose cutoff sweeps exponentially from fromHz to toHz over the length.
struct Hiss {
  double length = 0.1;
  double attack = 0.002;
  double decay = 0;  // 0 holds the level
  double release = 0.02;
  double fromHz = 2000, toHz = 0;  // toHz 0: no sweep
  double q = 1;
  FilterMode mode = FilterMode::Band;
  std::uint32_t seed = 1;
};
Samples Render(const Hiss& hiss);

// Feeds the signal back onto itself after `delay` seconds, scaled by feedback (< 1).
void Echo(Samples& s, double delay, double feedback);

// A fixed-length mono buffer that voices are mixed into. A wrapping track is a loop: what runs past
// its end continues at its start, so the end joins the start without a gap.
class Track {
 public:
  explicit Track(double seconds, bool wrap = false);
  void Add(double at, const Samples& voice, float gain = 1);
  const Samples& samples() const { return s_; }
  Samples Take() { return std::move(s_); }

 private:
  Samples s_;
  bool wrap_;
};

}  // namespace sfx
