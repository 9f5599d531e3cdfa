// A language table and its unbroken words, read as the language manager reads them at start-up.
#include "FuzzSupport.h"
#include "audio_text/LanguageManager.h"
#include "engine/device/Device.h"

namespace {
LanguageManager* manager = nullptr;
std::unique_ptr<eng::Node> holder;

void Init() {
  eng::DeviceInfo::SetLanguageOverride("en");
  holder = std::make_unique<eng::Node>("Language");
  manager = holder->add<LanguageManager>();
}
void Run(std::string_view text) {
  fuzz::Write("Langs/en/content.json", text);
  fuzz::Write("Langs/en/words.json", text);
  manager->InitLanguage();
  (void)LanguageManager::GetText("Play", "Play");
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
