#pragma once
// The recipes of the sound effects, raw: before the common loudness and the end fades are applied.
#include "audio_text/GameAudio.h"
#include "tools/sfx/Synth.h"

namespace sfx {

// Empty for ids that are not effects (the music).
Samples RenderEffect(GameAudio id);
// The base note of the combo blip for a combo count (1 to 5; more plays as 5), rising with the count.
double BatterBaseFrequency(int combo);

}  // namespace sfx
