// remote-config.json as the remote-configuration service hands it over: fetched, activated and
// applied to what the game acts on. Any file must leave the game running with sane settings.
#include <climits>
#include <memory>

#include "FuzzSupport.h"
#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "app/RemoteConfigManager.h"
#include "engine/loop/Engine.h"
#include "engine/util/Paths.h"
#include "sdk/RemoteServices.h"
#include "sdk/StandIns.h"

namespace {
void Init() { eng::Paths::SetProfileDir(fuzz::DataDir() / "profile"); }
void Run(std::string_view text) {
  fuzz::WriteAt(sdk::RemoteConfig::File(), text);
  GameContext::GetOrCreate();
  auto manager = std::make_unique<RemoteConfigManager>();
  manager->Init();
  eng::Engine::Get().Advance(1.2);  // the dependency check, the fetch and the activation
  for (const auto& [key, value] : sdk::RemoteConfig::DefaultInstance().AllValues()) {
    (void)value.StringValue();
    try {
      (void)value.LongValue();
    } catch (const std::invalid_argument&) {
    }
    try {
      (void)value.DoubleValue();
    } catch (const std::invalid_argument&) {
    }
    try {
      (void)value.BooleanValue();
    } catch (const std::invalid_argument&) {
    }
  }
  manager.reset();
  sdk::ResetStandInsForTests();
  GameLauncher::ResetForTests();
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
