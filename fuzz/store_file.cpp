// The settings database file itself, damaged in any way: opened (and salvaged), written, closed.
#include "FuzzSupport.h"
#include "engine/store/SettingsStore.h"

namespace {
std::string file;
void Init() { file = (fuzz::DataDir() / "profile" / "settings.sqlite").string(); }
void Run(std::string_view bytes) {
  std::error_code ec;
  std::filesystem::remove_all(fuzz::DataDir() / "profile", ec);
  fuzz::Write("profile/settings.sqlite", bytes);
  {
    eng::SettingsStore s;
    s.Open(file, false);
    auto all = s.All();
    s.SetInt("after", static_cast<int>(all.size()));
    s.Flush();
    s.Close();
    eng::SettingsStore again;
    if (!again.Open(file, false) || again.GetInt("after", -1) != static_cast<int>(all.size())) abort();
  }
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
