// Command lines (arguments split at NUL or newline) and the web addresses the opener is handed.
#include "engine/loop/Options.h"

#include "FuzzSupport.h"
#include "engine/device/Device.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  std::vector<std::string> args;
  std::string cur;
  for (char c : text) {
    if (c == '\0' || c == '\n') {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  args.push_back(cur);
  std::string error;
  auto o = eng::ParseOptions(args, &error);
  if (o && o->advance && !(*o->advance >= 0 && *o->advance <= eng::kMaxAdvanceSeconds)) abort();
  if (!o && error.empty()) abort();
  (void)eng::WebOpener::IsAllowed(std::string(text));
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
