#pragma once
// One sound effect, fire and forget, through the game's sound manager (made on first use):
//
//   PlaySound(GameAudio::ButtonClick);
//
// The effects switch, the sound list and the source's lifetime are the manager's
// (audio_text/SoundManager.h); when no manager can be made, nothing plays.
#include "audio_text/GameAudio.h"

void PlaySound(GameAudio id);
