#pragma once

namespace eng::sdl {

// Installs the sound output: SDL_mixer on the default audio device (44.1 kHz stereo), or the silent
// backend for headless runs and when SDL has no audio driver (by the name SDL_AUDIODRIVER asks for).
// Safe to call more than once. The driver is started, the mixer loaded and the device opened by the
// first sound, so none of them costs the start-up anything; a driver or device that does not start
// then leaves the game silent. The device is closed after 2 s with nothing playing
// (so an idle game never wakes for sound) and opened again by the next sound, which starts in the
// same frame. A sound is decoded when it first plays.
void InstallAudio(bool headless);
// Back to the silent backend, closing the device; call before SDL_Quit.
void ShutdownAudio();

}  // namespace eng::sdl
