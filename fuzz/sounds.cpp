// The sound list: every entry checked, clips looked up by key.
#include "FuzzSupport.h"
#include "audio_text/SoundManager.h"
#include "engine/util/Json.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  bool ok = false;
  auto j = eng::ParseOrNull(text, &ok);
  if (ok) (void)SoundManager::ReadSoundInfos(j, "Audio/sounds");
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
