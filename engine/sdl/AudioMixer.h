#pragma once

namespace eng::sdl {

// Installs the sound output: SDL_mixer on the default audio device (44.1 kHz stereo), or the silent
// backend for headless runs and when there is no audio driver. Safe to call more than once. The mixer
// is loaded and the device opened by the first sound, so neither costs the start-up anything; a device
// that does not open then leaves the game silent. The device is closed after 2 s with nothing playing
// (so an idle game never wakes for sound) and opened again by the next sound, which starts in the
// same frame. A sound is decoded when it first plays.
void InstallAudio(bool headless);
// Back to the silent backend, closing the device; call before SDL_Quit.
void ShutdownAudio();

}  // namespace eng::sdl
