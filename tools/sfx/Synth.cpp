/*
 * Computes voices one sample at a time and mixes them by addition. Each Render fills a buffer of
 * the requested length and shapes it with Envelope: a Tone sums sines, a Hiss pushes seeded noise
 * through the filter. Track::Add lays those buffers at their start times, and Echo works in place
 * on a buffer. Generator, filter memory and phases are local to a Render call, so a voice does not
 * depend on what was rendered before it.
 */
#include "tools/sfx/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfx {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Raised-cosine rise over the attack, exponential fall, raised-cosine fade over the release.
double Envelope(double t, double length, double attack, double decay, double release) {
  double g = 1;
  if (attack > 0 && t < attack) g *= 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
  if (decay > 0 && t > attack) g *= std::exp(-(t - attack) / decay);
  double left = length - t;
  // The factors multiply, so a voice too short for its attack and release gets both at once
  // instead of a jump between them.
  if (release > 0 && left < release)
    g *= 0.5 - 0.5 * std::cos(std::numbers::pi * std::max(0.0, left) / release);
  return g;
}

double Falloff(double t, double decay) { return decay > 0 ? std::exp(-t / decay) : 1.0; }

// Topology-preserving state-variable filter: stable while its cutoff moves every sample.
class Svf {
 public:
  float Step(float x, double hz, double q, FilterMode mode) {
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 0.45 of
    // it, 19845 Hz.
    double g = std::tan(std::numbers::pi * std::min(hz, 0.45 * kSampleRate) / kSampleRate);
    double k = 1 / q;
    double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double v3 = x - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (mode) {
      case FilterMode::Low:
        return static_cast<float>(v2);
      case FilterMode::Band:
        return static_cast<float>(v1);
      case FilterMode::High:
        break;
    }
    return static_cast<float>(x - k * v1 - v2);
  }

 private:
  double ic1_ = 0, ic2_ = 0;
};

}  // namespace

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

std::size_t SampleCount(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kSampleRate));
}

float Noise::Next() {
  // 24 random bits, so the value does not depend on the library's distribution code.
  return static_cast<float>((gen_() >> 8) * (2.0 / 16777216.0) - 1.0);
}

double Noise::Uniform(double lo, double hi) { return lo + (hi - lo) * ((gen_() >> 8) / 16777216.0); }

Samples Render(const Tone& tone) {
  Samples out(SampleCount(tone.length));
  std::vector<double> phase(tone.partials.size(), 0.0);
  double modPhase = 0;
  double ratio = tone.toFreq > 0 ? tone.toFreq / tone.freq : 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    double f = tone.freq;
    // Equal times give equal pitch ratios: 950 to 700 Hz over 0.03 s passes about 815 Hz at 0.015
    // s. With no glide time the target applies from the first sample.
    if (ratio != 1) f *= std::pow(ratio, tone.glide > 0 ? std::min(1.0, t / tone.glide) : 1.0);
    if (tone.vibratoRate > 0) {
      double depth = tone.vibratoCents * std::min(1.0, 2 * t / tone.length);
      f *= std::pow(2.0, depth / 1200 * std::sin(kTwoPi * tone.vibratoRate * t));
    }
    double mod = 0;
    if (tone.fmRatio > 0) {
      mod = tone.fmIndex * Falloff(t, tone.fmDecay) * std::sin(modPhase);
      modPhase += kTwoPi * f * tone.fmRatio / kSampleRate;
    }
    double after = std::max(0.0, t - tone.attack);
    double sum = 0;
    for (std::size_t k = 0; k < tone.partials.size(); ++k) {
      const Partial& p = tone.partials[k];
      double fk = f * p.ratio;
      // Partials near the top of the band fade out instead of folding back as noise.
      double band = std::clamp((0.45 * kSampleRate - fk) / (0.05 * kSampleRate), 0.0, 1.0);
      // If the tone's decay is 0, the product is 0 whatever the partial's share, and Falloff holds
      // the level.
      sum +=
          p.amp * band * Falloff(after, tone.decay * (p.decay > 0 ? p.decay : 1)) * std::sin(phase[k] + mod);
      // Phase is accumulated rather than computed from t, so the wave stays continuous while glide
      // and vibrato change the frequency.
      phase[k] += kTwoPi * fk / kSampleRate;
    }
    // Decay is passed as 0 because each partial has already had its own fall.
    out[i] = static_cast<float>(sum * Envelope(t, tone.length, tone.attack, 0, tone.release));
  }
  return out;
}

Samples Render(const Hiss& hiss) {
  Samples out(SampleCount(hiss.length));
  Noise noise(hiss.seed);
  Svf filter;
  double ratio = hiss.toHz > 0 ? hiss.toHz / hiss.fromHz : 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    double hz = hiss.fromHz * std::pow(ratio, t / hiss.length);
    float y = filter.Step(noise.Next(), hz, hiss.q, hiss.mode);
    out[i] = static_cast<float>(y * Envelope(t, hiss.length, hiss.attack, hiss.decay, hiss.release));
  }
  return out;
}

void Echo(Samples& s, double delay, double feedback) {
  std::size_t d = SampleCount(delay);
  if (d == 0) return;
  // Must run forwards: s[i - d] already holds earlier echoes, so feedback 0.25 repeats at 0.25,
  // then 0.0625. The buffer does not grow, so later repeats are cut off.
  for (std::size_t i = d; i < s.size(); ++i) s[i] += static_cast<float>(feedback) * s[i - d];
}

Track::Track(double seconds, bool wrap) : s_(SampleCount(seconds)), wrap_(wrap) {}

// Adds onto what is there, so voices may overlap and come in any order. In a track of 10 samples,
// a voice of 4 starting at 8 loses its last two, or puts them on 0 and 1 if the track wraps.
void Track::Add(double at, const Samples& voice, float gain) {
  if (s_.empty()) return;
  std::size_t start = SampleCount(at);
  for (std::size_t i = 0; i < voice.size(); ++i) {
    std::size_t j = start + i;
    if (j >= s_.size()) {
      if (!wrap_) break;
      j %= s_.size();
    }
    s_[j] += gain * voice[i];
  }
}

}  // namespace sfx
