#pragma once
#include <functional>
#include <memory>

#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"

namespace eng {

using PresenterFactory = std::function<std::unique_ptr<Presenter>(const Options&)>;

// Start-up and the three ways to run: windowed, headless (advance, screenshot, exit) and driven.
class App {
 public:
  // Sets up paths, the log file, the settings store, the data folder and the random seed.
  // False (with the reason logged) when the game cannot start, for example without its data.
  static bool Init(const Options& o, const std::string& argv0);
  static int Run(const Options& o);
  static void SetPresenterFactory(PresenterFactory f);
  static const Options& options();
};

}  // namespace eng
