// attribution.json as the attribution service answers from it: the install's data and the deferred
// deeplink, read after connecting. Any file must answer, and answer text.
#include "sdk/Attribution.h"

#include "FuzzSupport.h"
#include "engine/loop/Engine.h"
#include "engine/util/Paths.h"
#include "sdk/StandIns.h"

namespace {
void Init() { eng::Paths::SetProfileDir(fuzz::DataDir() / "profile"); }
void Run(std::string_view text) {
  fuzz::WriteAt(sdk::Attribution::File(), text);
  auto& a = sdk::Attribution::GetInstance("0123456789ABCDEFGHIJKLMNOPQRSTUV");
  a.Connect();
  a.OptIn();
  int answers = 0;
  a.GetAttributionInfo([&](const sdk::Attribution::Data&) { ++answers; });
  a.GetDeferredDeeplink([&](const sdk::Attribution::Data&) { ++answers; });
  eng::Engine::Get().Advance(2.0);
  if (answers != 2) abort();  // whatever the file holds, both questions are answered
  sdk::ResetStandInsForTests();
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
