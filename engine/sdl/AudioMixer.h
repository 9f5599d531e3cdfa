#pragma once

namespace eng::sdl {

// Installs the sound output: SDL_mixer on the default audio device (44.1 kHz stereo), or the silent
// backend for headless runs and when there is no audio device. Safe to call more than once.
void InstallAudio(bool headless);
// Back to the silent backend, closing the device; call before SDL_Quit.
void ShutdownAudio();

}  // namespace eng::sdl
