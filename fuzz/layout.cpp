// Level layouts and the tile skin list: parsed, grouped into layers, covered.
#include "FuzzSupport.h"
#include "tiles/rules/TileLevelCheck.h"
#include "tiles/rules/TileRules.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  if (auto board = game::ParseTileBoard(text)) {
    auto layout = game::BuildLayout(board->checkerboardOfPieces);
    if (layout.tiles.size() != board->checkerboardOfPieces.size()) abort();
    for (const auto& r : board->checkerboardOfPieces) (void)game::TileRules::Footprint(r);
  }
  (void)game::ParseTileSkins(text);
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
