/*
 * Checks one board record against the two skins and gathers its findings in a report instead of
 * stopping at the first. Counts and type names come from the records as read, the optional
 * geometry pass compares each rectangle with its placement, the board area and its layer
 * neighbours, and last the layout is built and handed to the solver. The solver runs whatever the
 * earlier passes found, so one report can hold several kinds of finding.
 */
#include "tiles/rules/TileLevelCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/util/Json.h"

namespace game {
namespace {

// Empty when the skin's key is absent. CheckTileLevel wants an ordinary type in both lists, so one
// empty list makes each ordinary type unknown.
std::vector<std::string> SkinImages(const nlohmann::json& root, std::string_view skin) {
  std::vector<std::string> images;
  if (const nlohmann::json* s = eng::FindCI(root, skin)) eng::JsonReadCI(*s, "images", images);
  return images;
}

std::string Describe(int record, const TileRecord& r) {
  std::ostringstream out;
  out << "record " << record << " (" << r.type << ", layer " << r.layerIndex << ", at " << r.initPositionX
      << "," << r.initPositionY << ")";
  return out.str();
}

}  // namespace

std::optional<TileSkins> ParseTileSkins(std::string_view text, std::string* error) {
  bool parsed = false, deep = false;
  std::string why;
  nlohmann::json j = eng::ParseUnloggedOrNull(text, &parsed, &why, &deep);
  if (!parsed || !j.is_object()) {
    if (error) *error = deep ? why : "not a JSON object";
    return std::nullopt;
  }
  return TileSkins{SkinImages(j, "normal"), SkinImages(j, "majiang")};
}

TileLevelReport CheckTileLevel(const TileBoardRecord& board, const TileSkins& skins,
                               const TileLevelCheckOptions& options) {
  const std::vector<TileRecord>& records = board.checkerboardOfPieces;
  TileLevelReport rep;
  rep.tileCount = static_cast<int>(records.size());

  std::map<std::string, int> counts;
  for (const TileRecord& r : records) ++counts[r.type];
  rep.typeCount = static_cast<int>(counts.size());
  auto inSkin = [](const std::vector<std::string>& images, const std::string& name) {
    return std::find(images.begin(), images.end(), name) != images.end();
  };
  for (const auto& [type, count] : counts) {
    // Tiles leave the row only in triples, so a type with 4 tiles would have 4 % 3 = 1 left over
    // and the board could not be cleared.
    if (count % kMatchCount != 0) rep.badCounts.emplace_back(type, count);
    if (!TileRules::IsSpecialType(type) && !(inSkin(skins.normal, type) && inSkin(skins.majiang, type)))
      rep.unknownTypes.push_back(type);
  }

  if (options.geometry) {
    // The covering test and the drawing agree only while the footprint is the drawn rectangle.
    const float halfW = kBoardWidth / 2, halfH = kBoardHeight / 2, eps = 0.5f;
    for (int i = 0; i < rep.tileCount; ++i) {
      const TileRecord& r = records[i];
      // A 102 x 114 tile placed at (0, 90) must have X = -51 and Y = 33, give or take half a
      // pixel.
      if (std::fabs(r.x - (r.initPositionX - r.width / 2)) > eps ||
          std::fabs(r.y - (r.initPositionY - r.height / 2)) > eps)
        rep.geometry.push_back(Describe(i, r) + ": footprint is not centred on the placement");
      if (r.initPositionX - r.width / 2 < -halfW - eps || r.initPositionX + r.width / 2 > halfW + eps ||
          r.initPositionY - r.height / 2 < -halfH - eps || r.initPositionY + r.height / 2 > halfH + eps)
        rep.geometry.push_back(Describe(i, r) + ": drawn outside the board area");
    }
    // Tiles of one layer never cover each other, so they must not overlap on screen either.
    for (const TileLayerGroup& g : TileRules::GroupByLayer(records))
      for (std::size_t a = 0; a < g.members.size(); ++a)
        for (std::size_t b = a + 1; b < g.members.size(); ++b)
          if (TileRules::Overlaps(TileRules::Footprint(records[g.members[a]]),
                                  TileRules::Footprint(records[g.members[b]])))
            rep.geometry.push_back(Describe(g.members[a], records[g.members[a]]) + " overlaps " +
                                   Describe(g.members[b], records[g.members[b]]) + " on its own layer");
  }

  const TileLayout layout = BuildLayout(records);
  // Counts the distinct layer indices in use, not the highest one: tiles on layers 0 and 5 alone
  // make 2.
  rep.layerCount = static_cast<int>(layout.groups.size());
  rep.solve = SolveTiles(layout, options.solve);
  return rep;
}

}  // namespace game
