/*
 * Keeps a process-wide table from scene name to builder function; loading a scene looks its name
 * up and runs the builder before returning.
 */
#include "engine/loop/Scenes.h"

#include <map>

#include "engine/util/Log.h"

namespace eng {
namespace {
std::map<std::string, Scenes::Builder>& builders() {
  static std::map<std::string, Scenes::Builder> m;
  return m;
}
}  // namespace

void Scenes::Register(const std::string& name, Builder build) { builders()[name] = std::move(build); }

bool Scenes::Has(const std::string& name) {
  auto it = builders().find(name);
  // A name registered with an empty function counts as missing, so Load never calls an empty
  // builder.
  return it != builders().end() && it->second;
}

bool Scenes::Load(const std::string& name) {
  if (!Has(name)) {
    Log::Errorf("scenes: no scene named {0}", name);
    return false;
  }
  builders()[name]();
  return true;
}

void Scenes::ResetForTests() { builders().clear(); }

}  // namespace eng
