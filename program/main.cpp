/*
 * Starts the game from the command line: options are parsed, the engine and its devices are set
 * up, and the launcher hands over to the app's loop, whose result is the exit code. Bad options
 * exit with 2, a failed engine start with 1.
 */
#include <iostream>

#include "app/GameLauncher.h"
#include "engine/device/Device.h"
#include "engine/loop/App.h"
#include "engine/loop/Scenes.h"
#include "home/InGameScene.h"
#include "ui/widgets/SplashScreenSkip.h"
#ifdef TM_HAVE_SDL
#include "engine/sdl/AudioMixer.h"
#include "engine/sdl/Sdl.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = eng::ParseOptions(args, &error);
  if (!opts) {
    std::cerr << "tilemerge: " << error << "\nTry 'tilemerge --help' for more information.\n";
    return 2;
  }
  // Help and version are answered before App::Init, so they work where the engine could not start.
  if (opts->help) {
    std::cout << eng::HelpText("tilemerge");
    return 0;
  }
  if (opts->version) {
    std::cout << eng::VersionText();
    return 0;
  }
  if (!eng::App::Init(*opts, "tilemerge")) return 1;
  SplashScreenSkip::BeforeSplashScreen();
  eng::Device::Install(*opts);
#ifdef TM_HAVE_SDL
  eng::sdl::Install();
  eng::sdl::InstallAudio(eng::Device::HeadlessRun(*opts));
#endif
  // The build's scene list: the launcher enters the game scene by its name.
  eng::Scenes::Register("InGame", StartInGameScene);
  GameLauncher::Launch();
  return eng::App::Run(*opts);
}
