#include "tools/sfx/Effects.h"

#include <array>
#include <initializer_list>

#include "tools/sfx/Timbres.h"

namespace sfx {
namespace {

// One note of an arpeggio: when it starts, which note, how long it rings.
struct Step {
  double at;
  double note;
  double length;
};

// Plays the steps with one timbre; `make` turns a frequency and a length into the tone.
template <typename Make>
void Arpeggio(Track& t, std::initializer_list<Step> steps, float gain, Make make) {
  for (const Step& s : steps) t.Add(s.at, Render(make(Midi(s.note), s.length)), gain);
}

Samples ButtonClick() {
  Track t(0.08);
  // A rounded "tock": a short falling sine with a breath of noise on its edge.
  t.Add(0, Render(Tone{.freq = 950,
                       .toFreq = 700,
                       .glide = 0.03,
                       .length = 0.075,
                       .attack = 0.001,
                       .decay = 0.014,
                       .release = 0.02,
                       .partials = {{1, 1}, {2, 0.15, 0.43}}}));
  t.Add(0,
        Render(Hiss{.length = 0.02,
                    .attack = 0.0008,
                    .decay = 0.004,
                    .release = 0.008,
                    .fromHz = 2600,
                    .q = 1.2,
                    .seed = 11}),
        0.5f);
  return t.Take();
}

Samples composite() {
  Track t(0.95);
  // Three bars of a glockenspiel on a bright major triad, slightly spread, then a high glint.
  Arpeggio(t, {{0, 84, 0.9}, {0.035, 88, 0.87}, {0.07, 91, 0.85}}, 0.45f,
           [](double f, double len) { return Glock(f, len, 0.32); });
  t.Add(0.12, Render(Glock(Midi(96), 0.8, 0.2)), 0.2f);
  return t.Take();
}

Samples addAmount() {
  Track t(0.45);
  // The classic two-note coin: a short B5, then a ringing E6.
  t.Add(0, Render(Coin(Midi(83), 0.08, 0.05)), 0.6f);
  t.Add(0.07, Render(Coin(Midi(88), 0.38, 0.16)), 0.6f);
  return t.Take();
}

Samples ClosePop() {
  Track t(0.24);
  // A blip that falls away, with a soft whoosh darkening under it.
  t.Add(0, Render(Tone{.freq = 820,
                       .toFreq = 280,
                       .glide = 0.17,
                       .length = 0.22,
                       .attack = 0.004,
                       .decay = 0.07,
                       .release = 0.05,
                       .partials = {{1, 1}, {2, 0.12, 0.43}}}));
  t.Add(0,
        Render(Hiss{.length = 0.2,
                    .attack = 0.02,
                    .decay = 0.06,
                    .release = 0.05,
                    .fromHz = 3200,
                    .toHz = 600,
                    .q = 0.8,
                    .mode = FilterMode::Low,
                    .seed = 31}),
        0.35f);
  return t.Take();
}

// The four cheers: arpeggios that grow with the size of the clear, each with its own shape.
Samples Good() {
  Track t(0.6);
  // Up a major triad, the top note ringing.
  Arpeggio(t, {{0, 72, 0.2}, {0.075, 76, 0.2}, {0.15, 79, 0.45}}, 0.45f,
           [](double f, double len) { return Pluck(f, len, 0.16); });
  t.Add(0.15, Render(Pluck(Midi(91), 0.42, 0.1)), 0.12f);
  return t.Take();
}

Samples Cool() {
  Track t(0.78);
  // Up, back down and up past the start, each note sliding in from below.
  Arpeggio(t, {{0, 69, 0.18}, {0.07, 73, 0.18}, {0.14, 76, 0.18}, {0.21, 73, 0.18}, {0.28, 81, 0.5}}, 0.42f,
           [](double f, double len) { return Glide(f, len, 0.2); });
  return t.Take();
}

Samples Excellent() {
  Track t(1.0);
  // A run up two octaves of the triad landing on a ringing chord.
  Arpeggio(t, {{0, 72, 0.25}, {0.08, 76, 0.25}, {0.16, 79, 0.25}, {0.24, 84, 0.3}}, 0.4f,
           [](double f, double len) { return Pluck(f, len, 0.14); });
  Arpeggio(t, {{0.33, 79, 0.67}, {0.33, 84, 0.67}, {0.34, 88, 0.66}}, 0.28f,
           [](double f, double len) { return Glock(f, len, 0.28); });
  return t.Take();
}

Samples Amazing() {
  Samples s = [] {
    Track t(1.4);
    // A quick pentatonic climb, a full chord and sparkles high above it.
    Arpeggio(t,
             {{0, 72, 0.16},
              {0.05, 74, 0.16},
              {0.1, 76, 0.16},
              {0.15, 79, 0.16},
              {0.2, 81, 0.16},
              {0.25, 84, 0.16},
              {0.3, 86, 0.2}},
             0.38f, [](double f, double len) { return Pluck(f, len, 0.1); });
    Arpeggio(t, {{0.37, 72, 0.95}, {0.37, 76, 0.95}, {0.37, 79, 0.95}, {0.37, 84, 0.95}}, 0.16f,
             [](double f, double len) { return Brass(f, len, 0.4); });
    Arpeggio(t, {{0.42, 96, 0.6}, {0.5, 100, 0.55}, {0.58, 103, 0.5}, {0.66, 108, 0.45}}, 0.14f,
             [](double f, double len) { return Glock(f, len, 0.18); });
    return t.Take();
  }();
  Echo(s, 0.09, 0.22);
  return s;
}

Samples Batter(int combo) {
  Track t(0.3);
  // The same blip for every combo, a fifth hopping off the base note; only the base moves.
  double f = BatterBaseFrequency(combo);
  t.Add(0, Render(Blip(f, 0.1)), 0.5f);
  t.Add(0.06, Render(Blip(f * 1.5, 0.24)), 0.45f);
  return t.Take();
}

Samples ClassicLevelUp() {
  Track t(1.5);
  // Da-da-da-daaa up the triad, a held chord under the last note, sparkles on top.
  Arpeggio(t, {{0, 67, 0.13}, {0.12, 72, 0.13}, {0.24, 76, 0.13}}, 0.32f,
           [](double f, double len) { return Brass(f, len, 0.12); });
  Tone top = Brass(Midi(79), 1.1, 0.6);
  top.vibratoRate = 5.5;
  top.vibratoCents = 12;
  t.Add(0.36, Render(top), 0.32f);
  Arpeggio(t, {{0.36, 60, 1.1}, {0.36, 64, 1.1}, {0.36, 67, 1.1}}, 0.13f,
           [](double f, double len) { return Brass(f, len, 0.7); });
  t.Add(0.36, Render(Tone{.freq = Midi(48), .length = 0.6, .attack = 0.003, .decay = 0.15, .release = 0.1}),
        0.35f);
  Arpeggio(t, {{0.46, 84, 0.6}, {0.53, 88, 0.6}, {0.6, 91, 0.6}, {0.67, 96, 0.6}}, 0.12f,
           [](double f, double len) { return Glock(f, len, 0.2); });
  return t.Take();
}

Samples ClickPiece() {
  Track t(0.09);
  // A bubble pop: the pitch jumps up as it dies, with a tiny tick on top.
  t.Add(0, Render(Tone{.freq = 480,
                       .toFreq = 1150,
                       .glide = 0.03,
                       .length = 0.085,
                       .attack = 0.0015,
                       .decay = 0.022,
                       .release = 0.03}));
  t.Add(0,
        Render(Hiss{.length = 0.012,
                    .attack = 0.0005,
                    .decay = 0.002,
                    .release = 0.005,
                    .fromHz = 5200,
                    .q = 1.5,
                    .seed = 151}),
        0.35f);
  return t.Take();
}

Samples Compositing() {
  Track t(0.95);
  // A swoosh rising into a chime on a fourth: the pieces fly together, then click into one.
  t.Add(0,
        Render(Hiss{.length = 0.4,
                    .attack = 0.22,
                    .decay = 0,
                    .release = 0.12,
                    .fromHz = 350,
                    .toHz = 4200,
                    .q = 2.2,
                    .seed = 161}),
        0.9f);
  Arpeggio(t, {{0.3, 81, 0.65}, {0.32, 86, 0.63}}, 0.4f,
           [](double f, double len) { return Glock(f, len, 0.3); });
  return t.Take();
}

Samples Error() {
  Track t(0.32);
  // Two low, rounded bonks stepping down: "uh-uh", with nothing sharp about them.
  auto bonk = [](double f) {
    return Tone{.freq = f,
                .toFreq = f * 0.94,
                .glide = 0.1,
                .length = 0.18,
                .attack = 0.004,
                .decay = 0.06,
                .release = 0.06,
                .partials = {{1, 1}, {2, 0.3, 0.5}, {3, 0.12, 0.33}}};
  };
  t.Add(0, Render(bonk(Midi(55))), 0.6f);
  t.Add(0.12, Render(bonk(Midi(52))), 0.6f);
  return t.Take();
}

Samples Move() {
  Track t(0.22);
  // A slide: brushed noise sweeping up with a soft tone gliding along.
  t.Add(0,
        Render(Hiss{.length = 0.21,
                    .attack = 0.03,
                    .decay = 0.07,
                    .release = 0.06,
                    .fromHz = 1100,
                    .toHz = 2600,
                    .q = 1.4,
                    .seed = 181}),
        0.8f);
  t.Add(0,
        Render(Tone{.freq = 520,
                    .toFreq = 780,
                    .glide = 0.12,
                    .length = 0.18,
                    .attack = 0.01,
                    .decay = 0.06,
                    .release = 0.05}),
        0.3f);
  return t.Take();
}

Samples OrganizeBoard() {
  Track t(0.75);
  // A ripple of wooden ticks down and back up the scale over a rustle, with a little seeded jitter.
  Noise jitter(191);
  constexpr std::array<double, 9> kNotes{91, 88, 86, 84, 81, 84, 86, 88, 91};
  for (std::size_t i = 0; i < kNotes.size(); ++i) {
    double at = 0.055 * static_cast<double>(i) + jitter.Uniform(0, 0.012);
    t.Add(at, Render(Pluck(Midi(kNotes[i]), 0.12, 0.035)), 0.3f);
  }
  t.Add(0,
        Render(Hiss{.length = 0.6,
                    .attack = 0.08,
                    .decay = 0.25,
                    .release = 0.2,
                    .fromHz = 1800,
                    .toHz = 3000,
                    .q = 0.7,
                    .seed = 192}),
        0.25f);
  return t.Take();
}

Samples SendCard() {
  Track t(0.14);
  // The flick of a card: a bright swish that dulls as it flies, and the soft tap of it landing.
  t.Add(0,
        Render(Hiss{.length = 0.1,
                    .attack = 0.003,
                    .decay = 0.03,
                    .release = 0.04,
                    .fromHz = 5000,
                    .toHz = 2200,
                    .q = 0.9,
                    .seed = 201}),
        0.9f);
  t.Add(0.06,
        Render(Tone{.freq = 220,
                    .toFreq = 170,
                    .glide = 0.04,
                    .length = 0.07,
                    .attack = 0.002,
                    .decay = 0.018,
                    .release = 0.03}),
        0.35f);
  return t.Take();
}

Samples UnlockContainer() {
  Samples s = [] {
    Track t(1.05);
    // The latch: two clacks, the second higher, each a knock with a burst of noise in it.
    for (auto [at, f] : {std::pair{0.0, 420.0}, std::pair{0.065, 560.0}}) {
      t.Add(at,
            Render(Tone{.freq = f,
                        .length = 0.07,
                        .attack = 0.001,
                        .decay = 0.02,
                        .release = 0.03,
                        .partials = {{1, 1}, {2.3, 0.4, 0.5}}}),
            0.5f);
      t.Add(at,
            Render(Hiss{.length = 0.03,
                        .attack = 0.0008,
                        .decay = 0.007,
                        .release = 0.01,
                        .fromHz = 1900,
                        .q = 3,
                        .seed = static_cast<std::uint32_t>(211 + f)}),
            0.5f);
    }
    // Then the lid opens onto sparkles.
    Arpeggio(t, {{0.13, 88, 0.5}, {0.175, 91, 0.5}, {0.22, 95, 0.5}, {0.265, 98, 0.5}, {0.31, 100, 0.55}},
             0.16f, [](double f, double len) { return Glock(f, len, 0.16); });
    return t.Take();
  }();
  Echo(s, 0.11, 0.25);
  return s;
}

}  // namespace

double BatterBaseFrequency(int combo) {
  // Up the major pentatonic from C5, one step per combo; five or more stay on the top step.
  constexpr std::array<double, 5> kNotes{72, 74, 76, 79, 81};
  int i = combo < 1 ? 0 : combo > 5 ? 4 : combo - 1;
  return Midi(kNotes[static_cast<std::size_t>(i)]);
}

Samples RenderEffect(GameAudio id) {
  switch (id) {
    case GameAudio::ButtonClick:
      return ButtonClick();
    case GameAudio::composite:
      return composite();
    case GameAudio::addAmount:
      return addAmount();
    case GameAudio::ClosePop:
      return ClosePop();
    case GameAudio::Amazing:
      return Amazing();
    case GameAudio::Cool:
      return Cool();
    case GameAudio::Excellent:
      return Excellent();
    case GameAudio::Good:
      return Good();
    case GameAudio::Batter1:
    case GameAudio::Batter2:
    case GameAudio::Batter3:
    case GameAudio::Batter4:
    case GameAudio::Batter5:
      return Batter(static_cast<int>(id) - static_cast<int>(GameAudio::Batter1) + 1);
    case GameAudio::ClassicLevelUp:
      return ClassicLevelUp();
    case GameAudio::ClickPiece:
      return ClickPiece();
    case GameAudio::Compositing:
      return Compositing();
    case GameAudio::Error:
      return Error();
    case GameAudio::Move:
      return Move();
    case GameAudio::OrganizeBoard:
      return OrganizeBoard();
    case GameAudio::SendCard:
      return SendCard();
    case GameAudio::UnlockContainer:
      return UnlockContainer();
    case GameAudio::BGM:
      break;
  }
  return {};
}

}  // namespace sfx
