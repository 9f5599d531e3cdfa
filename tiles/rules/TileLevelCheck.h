#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tiles/rules/TileRules.h"
#include "tiles/rules/TileSolver.h"

namespace game {

// The two tile image lists of data/Datas/tileSkins.json, by image name.
struct TileSkins {
  std::vector<std::string> normal;
  std::vector<std::string> majiang;
};
// Reads {"normal": {"images": [...]}, "majiang": {"images": [...]}}; keys in any letter case.
std::optional<TileSkins> ParseTileSkins(std::string_view text, std::string* error = nullptr);

// What tools/levelcheck proves about a shipped layout.
struct TileLevelReport {
  int tileCount = 0;
  int layerCount = 0;
  int typeCount = 0;
  std::vector<std::pair<std::string, int>> badCounts;  // types whose count is not a multiple of three
  std::vector<std::string> unknownTypes;               // not an image of both skins
  std::vector<std::string> geometry;                   // placement problems, one line each
  TileSolveResult solve;
  bool Passed() const {
    return badCounts.empty() && unknownTypes.empty() && geometry.empty() && solve.solved();
  }
};

struct TileLevelCheckOptions {
  bool geometry = true;  // footprints match placements and lie inside the board area
  TileSolveOptions solve;
};

TileLevelReport CheckTileLevel(const TileBoardRecord& board, const TileSkins& skins,
                               const TileLevelCheckOptions& options = {});

}  // namespace game
