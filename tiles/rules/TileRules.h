#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Json.h"

// The rules of the triple-tile board without any drawing: layout records, footprints, covering,
// the collection row. The game's board and tools/levelcheck share them, so the checker proves what
// the game plays.
//
// Coordinate frames (reference canvas 1080 x 1920 px, origin at its centre, y up):
// - The board area is a 1000 x 960 px rectangle centred at canvas (0, 150): below the wallet's band
//   at the top of the screen, above the three temporary slots and the row of eight. Every layer
//   container fills it.
// - InitPositionX/Y is the tile's anchored position in its layer container with anchor and pivot at
//   the centre, that is, the tile's centre relative to the board area's centre.
// - X, Y, Width, Height are the tile's drawn rectangle in that same frame (X = InitPositionX -
//   Width / 2); the board draws each tile at its record's Width x Height. The builder's shrink trims
//   its right and top edges, so tiles laid edge to edge do not cover each other while tiles half a
//   tile apart do, exactly as they look.
// - The standard tile is 102 x 114 px (a 102 px face over a 12 px edge); small levels draw larger
//   tiles of the same shape so that they fill the board. In the row and the temporary slots every
//   tile takes the standard size.
// - The tutorial finger is anchored at the top centre of the screen, so its row y = -720 is canvas
//   y = 240, board y = 90: level 0 puts its first triple at board (-249, 90), (0, 90), (-147, 90).
namespace game {

inline constexpr float kBoardWidth = 1000.f;
inline constexpr float kBoardHeight = 960.f;
inline constexpr float kBoardCenterX = 0.f;  // canvas frame
inline constexpr float kBoardCenterY = 150.f;
inline constexpr float kTileWidth = 102.f;
inline constexpr float kTileHeight = 114.f;
inline constexpr int kCollectionSlots = 8;
inline constexpr int kTemporarySlots = 3;
inline constexpr int kMatchCount = 3;
inline constexpr std::string_view kPigType = "Pig";
inline constexpr std::string_view kAmountType = "Amount";

struct TileRecord {
  std::string type;
  std::int32_t layerIndex = 0;
  float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
  float initPositionX = 0.f, initPositionY = 0.f;
};

// A tile whose drawn rect and footprint are centred on (cx, cy), of the standard size unless given.
inline TileRecord PlacedTile(std::string type, int layer, float cx, float cy, float width = kTileWidth,
                             float height = kTileHeight) {
  TileRecord r;
  r.type = std::move(type);
  r.layerIndex = layer;
  r.width = width;
  r.height = height;
  r.initPositionX = cx;
  r.initPositionY = cy;
  r.x = cx - r.width / 2;
  r.y = cy - r.height / 2;
  return r;
}

struct TileBoardRecord {
  std::vector<TileRecord> checkerboardOfPieces;
  std::vector<TileRecord> currentCollectionSlots;  // read, never used
  std::vector<TileRecord> temporarySlotsList;      // read, never used
};

// Keys in any letter case; a missing key or a value of the wrong kind leaves zero or empty.
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, TileRecord& r) {
  eng::JsonReadCI(j, "Type", r.type);
  eng::JsonReadCI(j, "LayerIndex", r.layerIndex);
  eng::JsonReadCI(j, "X", r.x);
  eng::JsonReadCI(j, "Y", r.y);
  eng::JsonReadCI(j, "Width", r.width);
  eng::JsonReadCI(j, "Height", r.height);
  eng::JsonReadCI(j, "InitPositionX", r.initPositionX);
  eng::JsonReadCI(j, "InitPositionY", r.initPositionY);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const TileRecord& r) {
  j = J::object();
  j["Type"] = r.type;
  j["LayerIndex"] = r.layerIndex;
  j["X"] = r.x;
  j["Y"] = r.y;
  j["Width"] = r.width;
  j["Height"] = r.height;
  j["InitPositionX"] = r.initPositionX;
  j["InitPositionY"] = r.initPositionY;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, TileBoardRecord& r) {
  eng::JsonReadCI(j, "CheckerboardOfPieces", r.checkerboardOfPieces);
  eng::JsonReadCI(j, "CurrentCollectionSlots", r.currentCollectionSlots);
  eng::JsonReadCI(j, "TemporarySlotsList", r.temporarySlotsList);
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const TileBoardRecord& r) {
  j = J::object();
  j["CheckerboardOfPieces"] = r.checkerboardOfPieces;
  j["CurrentCollectionSlots"] = r.currentCollectionSlots;
  j["TemporarySlotsList"] = r.temporarySlotsList;
}

// None when the text is not JSON or not an object, or a record holds a number no board can mean (a
// position or size beyond 100000 px, a negative size, a layer outside 0..10000), with the reason in
// *error naming the list, the record and the field.
std::optional<TileBoardRecord> ParseTileBoard(std::string_view text, std::string* error = nullptr);

// xMin, yMin, width, height; 32-bit like the layout fields.
struct TileRect {
  float xMin = 0.f, yMin = 0.f, width = 0.f, height = 0.f;
};

struct TileLayerGroup {
  std::int32_t layerIndex = 0;
  std::vector<int> members;  // indices, in file order
};

namespace TileRules {

// The footprint's size: Width > 100 takes (5, 12) off, anything else (0.05, 0.08). The one test on
// the width decides both.
struct Size {
  float width, height;
};
Size ShrinkFootprint(float width, float height);
TileRect Footprint(const TileRecord& record);

// Strict on all four sides: footprints that only touch do not overlap.
bool Overlaps(const TileRect& a, const TileRect& b);
// Whether a tile on coverLayer with footprint coverRect lies over one on layer with rect.
bool Covers(std::int32_t coverLayer, const TileRect& coverRect, std::int32_t layer, const TileRect& rect);

// Record indices grouped by LayerIndex, file order inside a group, groups largest index first (the
// order the builder creates the layer containers; the last group is drawn topmost).
std::vector<TileLayerGroup> GroupByLayer(const std::vector<TileRecord>& records);

// Index of the slot a tile of `type` takes: right after the last tile of that type, else the end.
int InsertIndex(const std::vector<std::string>& rowTypes, std::string_view type);
// Same for any row, reading each entry's type through typeOf.
template <class Row, class TypeOf>
int InsertIndex(const Row& row, std::string_view type, TypeOf typeOf) {
  int last = -1, i = 0;
  for (const auto& entry : row) {
    if (typeOf(entry) == type) last = i;
    ++i;
  }
  return last >= 0 ? last + 1 : i;
}
// Row indices holding `type`, in row order; kMatchCount or more of them are eliminated.
std::vector<int> MatchIndices(const std::vector<std::string>& rowTypes, std::string_view type);
// The settle check after a tap that formed no triple.
inline bool RowFailed(int rowSize) { return rowSize >= kCollectionSlots; }
inline bool IsSpecialType(std::string_view type) { return type == kPigType || type == kAmountType; }

}  // namespace TileRules

// A layout as the builder sees it. Tile i is entry i of allTripleTileOfPiece: groups in creation
// order, file order inside each.
struct TileLayout {
  struct Tile {
    int record = 0;  // index in CheckerboardOfPieces
    std::string type;
    std::int32_t layer = 0;
    TileRect footprint;
    float initPositionX = 0.f, initPositionY = 0.f;
  };
  struct Group {
    std::int32_t layerIndex = 0;
    int begin = 0, end = 0;  // tile index range
  };
  std::vector<Tile> tiles;
  std::vector<Group> groups;
  // covering[i]: the tiles over tile i, as Init receives them: later groups from the next one to the
  // last, each in group order. Empty for the topmost group and for uncovered tiles.
  std::vector<std::vector<int>> covering;
};

TileLayout BuildLayout(const std::vector<TileRecord>& records);
// Just the covering lists of BuildLayout, per tile index.
std::vector<std::vector<int>> BuildCovering(const std::vector<TileRecord>& records);

// The board's logic without timing: a tap is applied at once (the real board also settles within
// the 0.1 s during which it refuses taps, so a sequence of accepted taps ends the same way). It
// keeps a reference to the layout, which must outlive it. No props: tiles never come back.
class TileBoardState {
 public:
  enum class Place { Board, Row, Eliminated };
  struct TapResult {
    bool accepted = false;        // false: covered, not on the board, or the level is over
    int slot = -1;                // the row index the tile went to
    std::vector<int> eliminated;  // the matched tiles in row order, when a triple formed
    std::vector<int> uncovered;   // tiles whose last cover this tap took away
    bool won = false;
    bool failed = false;
  };

  explicit TileBoardState(const TileLayout& layout);

  TapResult Tap(int tile);
  bool CanTap(int tile) const;
  bool IsCovered(int tile) const { return coverCount_[tile] > 0; }
  Place PlaceOf(int tile) const { return place_[tile]; }
  const std::vector<int>& Row() const { return row_; }
  int EliminatedCount() const { return eliminated_; }
  bool Won() const { return eliminated_ == static_cast<int>(place_.size()); }
  bool Failed() const { return failed_; }

 private:
  const TileLayout& layout_;
  std::vector<std::vector<int>> covers_;  // covers_[b]: the tiles b lies over
  std::vector<int> coverCount_;
  std::vector<Place> place_;
  std::vector<int> row_;
  int eliminated_ = 0;
  bool failed_ = false;
};

}  // namespace game
