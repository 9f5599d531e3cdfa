// A replay file as --replay reads it: parsed, copied the way playing it copies its values, and written
// back as the recorder writes one. Any file must be read or refused with a reason.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "engine/loop/ReplayFormat.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  std::string why;
  auto replay = eng::ReplayFile::Parse(std::string(text), &why);
  if (!replay) {
    if (why.empty()) abort();  // a refusal always says why
    return;
  }
  const eng::ReplayFile copy = *replay;
  (void)copy.ToJson().dump();
  if (!copy.Write(fuzz::DataDir() / "replay.json", &why)) return;
  if (!eng::ReplayFile::Load(fuzz::DataDir() / "replay.json", &why)) abort();  // what it writes it reads
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
