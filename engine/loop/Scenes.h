#pragma once
#include <functional>
#include <string>

namespace eng {

// Scenes by name, as a build lists them. The top of the program registers each scene's builder, so
// anything below may load a scene by name without knowing what is in it (the launcher loads "InGame").
class Scenes {
 public:
  using Builder = std::function<void()>;
  static void Register(const std::string& name, Builder build);
  static bool Has(const std::string& name);
  // Builds the scene now; false (logged) when no scene has that name.
  static bool Load(const std::string& name);
  static void ResetForTests();
};

}  // namespace eng
