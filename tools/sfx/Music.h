#pragma once
// The background tune, raw (before the common loudness): 16 bars at 100 beats a minute, 38.4 s,
// made as one loop. It is mixed on a wrapping track: the chords, bass and plucks of the last bar ring
// on into the first exactly as across any other bar line, so the join has no gap. The loop is then
// turned to start on the zero crossing just before the first downbeat, so the first and last samples
// sit next to zero and starting the file from silence does not click.
#include "tools/sfx/Synth.h"

namespace sfx {

constexpr double kMusicBeat = 0.6;  // seconds
constexpr int kMusicBeatsPerBar = 4;
constexpr int kMusicBars = 16;
constexpr double kMusicLength = kMusicBeat * kMusicBeatsPerBar * kMusicBars;

Samples RenderMusic();

}  // namespace sfx
