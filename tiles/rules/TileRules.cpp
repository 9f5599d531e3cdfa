/*
 * Turns board JSON into records, records into a layout, and plays taps on that layout.
 * ParseTileBoard tests the number ranges on the JSON before it converts anything. BuildLayout
 * renumbers the tiles group by group and lists the tiles lying over each one; TileBoardState turns
 * those lists round, so that a tap lowers the cover counts of just the tiles beneath. Taps and
 * covering lists use the layout's tile indices, not record indices; Tile::record leads back to the
 * record.
 */
#include "tiles/rules/TileRules.h"

#include <algorithm>
#include <map>

#include "engine/util/Json.h"

namespace game {

namespace {

// The first number of a record no board can mean (a huge position, a negative size, a layer out of
// range), as "List[i].Field is v, not ..."; empty when every number is in range. Read from the JSON,
// so a number too large even for a float is named too rather than read as zero.
std::string OutOfRange(const nlohmann::json& j) {
  // Positions and sizes stay within a few screens of the board; a layer is one of at most this many.
  constexpr double kMaxCoord = 1e5;
  constexpr double kMaxLayer = 10000;
  struct Field {
    const char* name;
    double lo, hi;
  };
  static const Field fields[] = {{"LayerIndex", 0, kMaxLayer},
                                 {"X", -kMaxCoord, kMaxCoord},
                                 {"Y", -kMaxCoord, kMaxCoord},
                                 {"Width", 0, kMaxCoord},
                                 {"Height", 0, kMaxCoord},
                                 {"InitPositionX", -kMaxCoord, kMaxCoord},
                                 {"InitPositionY", -kMaxCoord, kMaxCoord}};
  for (const char* list : {"CheckerboardOfPieces", "CurrentCollectionSlots", "TemporarySlotsList"}) {
    const nlohmann::json* records = eng::FindCI(j, list);
    if (!records || !records->is_array()) continue;
    for (std::size_t i = 0; i < records->size(); ++i) {
      const nlohmann::json& r = (*records)[i];
      if (!r.is_object()) continue;
      for (const Field& f : fields) {
        const nlohmann::json* v = eng::FindCI(r, f.name);
        if (!v || !v->is_number()) continue;  // a value of the wrong kind reads as zero
        const double d = v->get<double>();
        // Both ends are allowed, so a width of 0 or a layer of 10000 passes.
        if (d >= f.lo && d <= f.hi) continue;
        return std::string(list) + "[" + std::to_string(i) + "]." + f.name + " is " + v->dump() +
               ", not within " + nlohmann::json(f.lo).dump() + ".." + nlohmann::json(f.hi).dump();
      }
    }
  }
  return {};
}

}  // namespace

std::optional<TileBoardRecord> ParseTileBoard(std::string_view text, std::string* error) {
  bool parsed = false, deep = false;
  std::string why;
  nlohmann::json j = eng::ParseUnloggedOrNull(text, &parsed, &why, &deep);
  if (!parsed) {
    if (error) *error = deep ? why : "not valid JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  if (std::string bad = OutOfRange(j); !bad.empty()) {
    if (error) *error = bad;
    return std::nullopt;
  }
  return j.get<TileBoardRecord>();
}

namespace TileRules {

Size ShrinkFootprint(float width, float height) {
  // The test is strict: a 102 x 114 tile shrinks to 97 x 102, while a width of exactly 100 gets
  // the small trim.
  const bool big = width > 100.f;
  return {width - (big ? 5.f : 0.05f), height - (big ? 12.f : 0.08f)};
}

TileRect Footprint(const TileRecord& record) {
  const Size s = ShrinkFootprint(record.width, record.height);
  return {record.x, record.y, s.width, s.height};
}

bool Overlaps(const TileRect& a, const TileRect& b) {
  // Two standard tiles side by side at x = 0 and x = 102 stay apart, because the first footprint
  // ends at 97. Half a tile apart, at 0 and 51, they overlap in x, since 51 < 97 and 0 < 148.
  return b.xMin < a.xMin + a.width && a.xMin < b.xMin + b.width && b.yMin < a.yMin + a.height &&
         a.yMin < b.yMin + b.height;
}

bool Covers(std::int32_t coverLayer, const TileRect& coverRect, std::int32_t layer, const TileRect& rect) {
  // The smaller layer index is the upper one, so tiles of equal layers never cover each other.
  return coverLayer < layer && Overlaps(coverRect, rect);
}

std::vector<TileLayerGroup> GroupByLayer(const std::vector<TileRecord>& records) {
  // The descending order is more than presentation: BuildLayout takes each later group to lie
  // above the earlier ones and does not compare layer indices again.
  std::map<std::int32_t, std::vector<int>, std::greater<>> byLayer;
  for (int i = 0; i < static_cast<int>(records.size()); ++i) byLayer[records[i].layerIndex].push_back(i);
  std::vector<TileLayerGroup> groups;
  groups.reserve(byLayer.size());
  for (auto& [layer, members] : byLayer) groups.push_back({layer, std::move(members)});
  return groups;
}

int InsertIndex(const std::vector<std::string>& rowTypes, std::string_view type) {
  return InsertIndex(rowTypes, type, [](const std::string& t) -> std::string_view { return t; });
}

std::vector<int> MatchIndices(const std::vector<std::string>& rowTypes, std::string_view type) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(rowTypes.size()); ++i)
    if (rowTypes[i] == type) out.push_back(i);
  return out;
}

}  // namespace TileRules

TileLayout BuildLayout(const std::vector<TileRecord>& records) {
  TileLayout layout;
  for (const TileLayerGroup& g : TileRules::GroupByLayer(records)) {
    // The range is half open and its end is set once the members are in: groups of 4 and 3 tiles
    // get [0, 4) and [4, 7).
    TileLayout::Group group{g.layerIndex, static_cast<int>(layout.tiles.size()), 0};
    for (int r : g.members) {
      const TileRecord& rec = records[r];
      layout.tiles.push_back(
          {r, rec.type, rec.layerIndex, TileRules::Footprint(rec), rec.initPositionX, rec.initPositionY});
    }
    group.end = static_cast<int>(layout.tiles.size());
    layout.groups.push_back(group);
  }
  // Covering: every tile of every later group (smaller layer index), in group order. Tiles of one
  // group never cover each other.
  layout.covering.resize(layout.tiles.size());
  // The last group has nothing above it and is left out. Writing g + 1 < size keeps a layout
  // without groups out of the loop, where size - 1 would wrap round to a huge unsigned number.
  for (std::size_t g = 0; g + 1 < layout.groups.size(); ++g) {
    for (int a = layout.groups[g].begin; a < layout.groups[g].end; ++a) {
      for (std::size_t h = g + 1; h < layout.groups.size(); ++h)
        for (int b = layout.groups[h].begin; b < layout.groups[h].end; ++b)
          if (TileRules::Overlaps(layout.tiles[b].footprint, layout.tiles[a].footprint))
            layout.covering[a].push_back(b);
    }
  }
  return layout;
}

std::vector<std::vector<int>> BuildCovering(const std::vector<TileRecord>& records) {
  return BuildLayout(records).covering;
}

// Each tile starts on the board. A layout without tiles counts as won from the start, since 0 of 0
// tiles are eliminated.
TileBoardState::TileBoardState(const TileLayout& layout)
    : layout_(layout),
      covers_(layout.tiles.size()),
      coverCount_(layout.tiles.size(), 0),
      place_(layout.tiles.size(), Place::Board) {
  // Builds the reverse lists: if covering[5] holds 2, then covers_[2] gets 5, and tapping tile 2
  // later takes one off coverCount_[5].
  for (std::size_t a = 0; a < layout.covering.size(); ++a) {
    coverCount_[a] = static_cast<int>(layout.covering[a].size());
    for (int b : layout.covering[a]) covers_[b].push_back(static_cast<int>(a));
  }
}

bool TileBoardState::CanTap(int tile) const {
  return !failed_ && tile >= 0 && tile < static_cast<int>(place_.size()) && place_[tile] == Place::Board &&
         coverCount_[tile] == 0;
}

TileBoardState::TapResult TileBoardState::Tap(int tile) {
  TapResult res;
  if (!CanTap(tile) || Won()) return res;
  res.accepted = true;
  const std::string& type = layout_.tiles[tile].type;
  // Keeps tiles of one type side by side: with A, B in the row, another A goes to slot 1 and gives
  // A, A, B.
  const int slot = TileRules::InsertIndex(
      row_, type, [this](int t) -> const std::string& { return layout_.tiles[t].type; });
  row_.insert(row_.begin() + slot, tile);
  place_[tile] = Place::Row;
  // The slot is counted before any triple is taken out, so it may lie beyond the end of the row
  // that is left.
  res.slot = slot;
  // A tile stops covering as soon as it enters the row, whether or not a triple forms. The count
  // reaches 0 just once, so a tile is reported as uncovered by a single tap.
  for (int a : covers_[tile])
    if (--coverCount_[a] == 0) res.uncovered.push_back(a);

  std::vector<int> matches;
  for (int t : row_)
    if (layout_.tiles[t].type == type) matches.push_back(t);
  // The triple is looked for before the row limit: an eighth tile that completes one leaves five
  // in the row and does not fail the level.
  if (static_cast<int>(matches.size()) >= kMatchCount) {
    // The places must be marked first, because the erase below picks the tiles to remove by their
    // place.
    for (int t : matches) place_[t] = Place::Eliminated;
    std::erase_if(row_, [this](int t) { return place_[t] == Place::Eliminated; });
    eliminated_ += static_cast<int>(matches.size());
    res.eliminated = std::move(matches);
    res.won = Won();
  } else if (TileRules::RowFailed(static_cast<int>(row_.size()))) {
    // Nothing clears this flag, so CanTap refuses each later tap on this state.
    failed_ = true;
    res.failed = true;
  }
  return res;
}

}  // namespace game
