/*
 * Names the ordinary tile types and turns pictures of layers into placed records that have no type
 * yet.
 */
#include "tiles/rules/TileDeal.h"

#include <cstdio>

namespace game {

std::string TileTypeName(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Tile%02d", i + 1);
  return buf;
}

std::vector<TileRecord> PlaceLayers(const std::vector<std::vector<std::string>>& layers, float tileWidth,
                                    float tileHeight) {
  std::vector<TileRecord> out;
  for (int layer = static_cast<int>(layers.size()) - 1; layer >= 0; --layer) {
    const auto& rows = layers[layer];
    if (rows.empty()) continue;
    // The first row sets the column count: cells beyond it in a longer row are ignored.
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    // Offsets run from the picture's middle: 4 columns of width 112 give centres at -168, -56, 56
    // and 168.
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc && c < static_cast<int>(rows[r].size()); ++c)
        if (rows[r][c] == '#')
          out.push_back(PlacedTile("", layer,
                                   (static_cast<float>(c) - static_cast<float>(nc - 1) / 2.f) * tileWidth,
                                   (static_cast<float>(nr - 1) / 2.f - static_cast<float>(r)) * tileHeight,
                                   tileWidth, tileHeight));
  }
  return out;
}

}  // namespace game
