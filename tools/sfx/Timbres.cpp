/*
 * Builds Tone descriptions from fixed instrument recipes; no samples are rendered here. Each named
 * function hands its recipe to Play, which copies the recipe's fields into a new Tone and adds the
 * caller's pitch, length and decay. The recipes are constants that hold vectors and are built
 * during start-up, so call these functions only once main is running.
 */
#include "tools/sfx/Timbres.h"

namespace sfx {
namespace {

const Instrument kGlock{.attack = 0.001,
                        .release = 0.08,
                        .partials = {{1, 1}, {2.76, 0.35, 0.4}, {5.4, 0.14, 0.2}, {8.93, 0.06, 0.1}}};
const Instrument kPluck{
    .attack = 0.002, .release = 0.05, .partials = {{1, 1}, {2, 0.35, 0.5}, {3, 0.14, 0.33}, {4, 0.06, 0.25}}};
const Instrument kCoin{.attack = 0.001,
                       .release = 0.03,
                       .partials = {{1, 1}, {2, 0.3, 0.6}, {3, 0.2, 0.4}, {4, 0.08, 0.3}},
                       .fmRatio = 1,
                       .fmIndex = 0.6,
                       .fmDecay = 0.04};
// 0.944 is about 2^(-1/12), one semitone below the pitch: a 440 Hz note starts near 415.4 Hz.
const Instrument kGlide{.attack = 0.004,
                        .release = 0.06,
                        .partials = {{1, 1}, {3, 0.11, 0.5}, {5, 0.04, 0.3}},
                        .slideFrom = 0.944};
const Instrument kBlip{
    .attack = 0.002, .release = 0.04, .partials = {{1, 1}, {3, 0.2, 0.57}, {5, 0.06, 0.29}}};

// The level 1 / (0.6 n² + 0.4) is exactly 1 for the fundamental, then about 0.36 for n = 2 and
// 0.03 for n = 7.
Instrument MakeBrass() {
  Instrument b{.attack = 0.018, .release = 0.12, .partials = {}};
  // A falling harmonic series, like a saw through a gentle low-pass.
  for (int n = 1; n <= 7; ++n) b.partials.push_back({static_cast<double>(n), 1.0 / (n * n * 0.6 + 0.4)});
  return b;
}
const Instrument kBrass = MakeBrass();

}  // namespace

Tone Play(const Instrument& in, double freq, double length, double decay) {
  Tone t{.freq = freq * in.slideFrom,
         .length = length,
         .attack = in.attack,
         .decay = decay,
         .release = in.release,
         .partials = in.partials,
         .fmRatio = in.fmRatio,
         .fmIndex = in.fmIndex,
         .fmDecay = in.fmDecay};
  // A ratio of 1 means no slide, so toFreq and glide keep the Tone defaults.
  if (in.slideFrom != 1) {
    t.toFreq = freq;
    t.glide = 0.018;
  }
  return t;
}

Tone Glock(double freq, double length, double decay) { return Play(kGlock, freq, length, decay); }
Tone Pluck(double freq, double length, double decay) { return Play(kPluck, freq, length, decay); }
Tone Coin(double freq, double length, double decay) { return Play(kCoin, freq, length, decay); }
Tone Glide(double freq, double length, double decay) { return Play(kGlide, freq, length, decay); }
Tone Brass(double freq, double length, double decay) { return Play(kBrass, freq, length, decay); }
Tone Blip(double freq, double length) { return Play(kBlip, freq, length, 0.07); }

}  // namespace sfx
