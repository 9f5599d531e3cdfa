#pragma once
// The instruments the sounds are played on. An instrument is a fixed recipe (attack, release, partials,
// FM shine); playing it gives a tone of a frequency and length whose fundamental falls with the given
// time constant, each partial falling with its own share of it (higher ones faster, as on real
// instruments). The game's sounds share these, so they sound like one set.
#include <vector>

#include "tools/sfx/Synth.h"

namespace sfx {

struct Instrument {
  double attack = 0.002;
  double release = 0.05;
  std::vector<Partial> partials;  // decay: share of the played decay
  double slideFrom = 1;           // the tone starts at this ratio of its pitch and glides onto it
  double fmRatio = 0, fmIndex = 0, fmDecay = 0;
};
Tone Play(const Instrument& instrument, double freq, double length, double decay);

// A struck metal bar: inharmonic partials, bright and ringing.
Tone Glock(double freq, double length, double decay);
// A soft plucked string or mallet: harmonic, the overtones dying first.
Tone Pluck(double freq, double length, double decay);
// A small coin: bright harmonics with a touch of FM shine.
Tone Coin(double freq, double length, double decay);
// A round, hollow tone that slides up a semitone into its pitch.
Tone Glide(double freq, double length, double decay);
// A soft brass-like tone with a slower attack, for fanfares and chords.
Tone Brass(double freq, double length, double decay);
// A short, rounded square-ish blip.
Tone Blip(double freq, double length);

}  // namespace sfx
