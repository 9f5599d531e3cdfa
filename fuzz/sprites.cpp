// The sprite catalogue, read from its file as the painter would on first use.
#include "engine/sdl/Sprites.h"

#include "FuzzSupport.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  fuzz::Write("Textures/sprites.json", text);
  auto& catalog = eng::sdl::SpriteCatalog::Get();
  catalog.Reload();
  if (catalog.size() > text.size()) abort();  // every entry came from the text
  (void)catalog.Find("tile_pig");
  (void)catalog.BorderOf("Textures/ui/panel");
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
