#include "tools/sfx/Music.h"

#include <algorithm>
#include <array>

#include "tools/sfx/Timbres.h"

namespace sfx {
namespace {

constexpr double kBar = kMusicBeat * kMusicBeatsPerBar;

struct Chord {
  std::array<double, 3> tones;  // voiced around middle C
  double bass;
};

constexpr Chord kC{{60, 64, 67}, 48}, kG{{59, 62, 67}, 43}, kAm{{60, 64, 69}, 45}, kF{{60, 65, 69}, 41},
    kDm{{62, 65, 69}, 50};

// I-V-vi-IV twice, then a turn through vi and ii that hands back to the top on V.
constexpr std::array<Chord, kMusicBars> kProgression{kC,  kG, kAm, kF, kC,  kG, kF,  kG,
                                                     kAm, kF, kC,  kG, kAm, kF, kDm, kG};

struct MelodyNote {
  int bar;  // from 0
  double beat;
  double note;
  double beats;
};

// A simple tune over the second half of the first pass and the whole second one.
constexpr MelodyNote kMelody[] = {
    {4, 0, 76, 1},  {4, 1, 79, 1},  {4, 2, 81, 1},  {4, 3, 79, 1},  {5, 0, 74, 2},  {5, 2, 79, 1},
    {5, 3, 71, 1},  {6, 0, 69, 3},  {6, 3, 72, 1},  {7, 0, 74, 1},  {7, 1, 76, 1},  {7, 2, 74, 2},
    {8, 0, 72, 1},  {8, 1, 76, 1},  {8, 2, 81, 2},  {9, 0, 79, 1},  {9, 1, 77, 1},  {9, 2, 81, 2},
    {10, 0, 79, 1}, {10, 1, 76, 1}, {10, 2, 72, 2}, {11, 0, 74, 1}, {11, 1, 76, 1}, {11, 2, 79, 2},
    {12, 0, 81, 1}, {12, 1, 79, 1}, {12, 2, 76, 1}, {12, 3, 72, 1}, {13, 0, 77, 1}, {13, 1, 81, 1},
    {13, 2, 84, 2}, {14, 0, 81, 1}, {14, 1, 77, 1}, {14, 2, 74, 2}, {15, 0, 71, 1}, {15, 1, 74, 1.5},
};

// Arpeggio over the chord, in eighths: up, over the top and back.
constexpr std::array<int, 8> kArpPattern{0, 1, 2, 3, 2, 1, 2, 1};

const Instrument kPad{.attack = 0.6, .release = 0.9, .partials = {{1, 1}, {2, 0.35}, {3, 0.12}, {4, 0.05}}};
const Instrument kBass{
    .attack = 0.006, .release = 0.4, .partials = {{1, 1}, {2, 0.3, 0.43}, {3, 0.08, 0.21}}};
const Instrument kKeys{.attack = 0.004,
                       .release = 0.25,
                       .partials = {{1, 1}, {2, 0.18, 0.5}, {4, 0.05, 0.17}},
                       .fmRatio = 1,
                       .fmIndex = 0.9,
                       .fmDecay = 0.25};

// The pad holds its level and drifts a few cents, so the chords feel alive without moving.
Tone Pad(double freq, double length) {
  Tone t = Play(kPad, freq, length, 0);
  t.vibratoRate = 0.3;
  t.vibratoCents = 4;
  return t;
}

void AddPads(Track& t) {
  for (int bar = 0; bar < kMusicBars; ++bar) {
    // Each chord overlaps the next so the pad never breathes; the last one overlaps the first.
    for (double note : kProgression[bar].tones) {
      for (double cents : {-5.0, 5.0})
        t.Add(bar * kBar, Render(Pad(Midi(note + cents / 100), kBar + 0.6)), 0.05f);
    }
  }
}

void AddBass(Track& t) {
  for (int bar = 0; bar < kMusicBars; ++bar) {
    double root = kProgression[bar].bass;
    t.Add(bar * kBar, Render(Play(kBass, Midi(root), 2 * kMusicBeat + 0.2, 0.7)), 0.3f);
    t.Add(bar * kBar + 2 * kMusicBeat, Render(Play(kBass, Midi(root + 7), 2 * kMusicBeat + 0.2, 0.7)), 0.22f);
  }
}

void AddArpeggio(Track& t) {
  double eighth = kMusicBeat / 2;
  for (int bar = 0; bar < kMusicBars; ++bar) {
    const Chord& c = kProgression[bar];
    for (std::size_t i = 0; i < kArpPattern.size(); ++i) {
      int k = kArpPattern[i];
      double note = (k < 3 ? c.tones[static_cast<std::size_t>(k)] : c.tones[0] + 12) + 12;
      float gain = i % 2 == 0 ? 0.08f : 0.06f;
      t.Add(bar * kBar + static_cast<double>(i) * eighth, Render(Pluck(Midi(note), 0.5, 0.2)), gain);
    }
  }
}

void AddMelody(Track& t) {
  for (const MelodyNote& m : kMelody) {
    double length = m.beats * kMusicBeat + 0.3;
    t.Add(m.bar * kBar + m.beat * kMusicBeat, Render(Play(kKeys, Midi(m.note), length, 0.6)), 0.16f);
  }
}

void AddShaker(Track& t) {
  // Soft off-beat brushes keep the time without a drum kit.
  for (int i = 0; i < kMusicBars * kMusicBeatsPerBar; ++i) {
    double at = (i + 0.5) * kMusicBeat;
    t.Add(at,
          Render(Hiss{.length = 0.06,
                      .attack = 0.006,
                      .decay = 0.018,
                      .release = 0.02,
                      .fromHz = 7000,
                      .q = 0.7,
                      .mode = FilterMode::High,
                      .seed = 401 + static_cast<std::uint32_t>(i)}),
          i % 2 == 1 ? 0.045f : 0.03f);
  }
}

// Turns the loop so that it starts where the wave crosses zero just before the first downbeat: a
// player starting the file from silence then steps onto a sample next to zero.
void StartAtZeroCrossing(Samples& s) {
  std::size_t n = s.size(), limit = std::min(n - 1, SampleCount(0.01));
  for (std::size_t back = 0; back < limit; ++back) {
    std::size_t k = (n - back) % n, before = n - back - 1;
    if ((s[before] < 0) != (s[k] < 0) || s[k] == 0) {
      std::rotate(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), s.end());
      return;
    }
  }
}

}  // namespace

Samples RenderMusic() {
  Track t(kMusicLength, true);
  AddPads(t);
  AddBass(t);
  AddArpeggio(t);
  AddMelody(t);
  AddShaker(t);
  Samples s = t.Take();
  StartAtZeroCrossing(s);
  return s;
}

}  // namespace sfx
