#pragma once
// Asks the platform to drop its splash screen, from a worker thread, as the game starts. A phone shows
// one before the first frame; the desktop shows none, so the worker only says so in the log.
//
//   SplashScreenSkip::BeforeSplashScreen();  // first thing after the log is open
#include <string>

class SplashScreenSkip {
 public:
  static constexpr const char* kNothingToSkip = "splash: the desktop shows no splash screen; nothing to skip";

  // Starts the worker; a second call while one runs does nothing.
  static void BeforeSplashScreen();
  // Waits for the worker (tests, and before the process ends).
  static void Wait();
};
