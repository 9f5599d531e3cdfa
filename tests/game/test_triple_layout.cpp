// Building the board from a layout: level choice, layer containers, covering and the tile pictures.
#include <set>

#include "test_triple_support.h"

namespace triple {
namespace {

// One row of the level choice table. The index in stored is what the window is opened with, played
// is the layout expected on the board, and storedAfter is what must be saved once it is open. Past
// the last of the five layouts the choice falls back to 1, not 0: a stored 5 or 9 plays level 1,
// and 1 is written back.
struct LevelChoice {
  const char* name;
  int stored;
  bool hasRated;
  int played;
  int storedAfter;
  bool ratingDialog;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. A failing case then prints its name instead of its raw bytes.
void PrintTo(const LevelChoice& c, std::ostream* os) { *os << c.name; }

class LevelChoices : public TripleTest, public ::testing::WithParamInterface<LevelChoice> {};

TEST_P(LevelChoices, PickTheLayoutAndTheRatingDialog) {
  const LevelChoice& c = GetParam();
  // Each layout has as many tiles as its index plus one, so the count tells which one was loaded.
  for (int level = 0; level < 5; ++level)
    WriteLayout(level, FlatLayout(std::vector<std::string>(level + 1, "Tile01")));
  // Set before the window opens, because opening is the only step between here and the check for
  // the dialog's log line.
  UserData::SetHasRated(c.hasRated);
  auto w = Open(c.stored);
  EXPECT_EQ(w->GetLevelIndex(), c.played);
  EXPECT_EQ(UserData::ClassicLevel(), c.storedAfter);
  // A stored 5 plays level 1, whose layout was written with two tiles, so the board itself
  // confirms the index that the window reports.
  EXPECT_EQ(Board()->allTripleTileOfPiece.size(), std::size_t(c.played + 1));
  EXPECT_EQ(gametest::Logged("INFO: GameContext: the rating dialog is asked for"), c.ratingDialog);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelChoices,
                         ::testing::Values(LevelChoice{"First", 0, false, 0, 0, false},
                                           LevelChoice{"Third", 2, false, 2, 2, false},
                                           LevelChoice{"FifthNotRated", 4, false, 4, 4, true},
                                           LevelChoice{"FifthRated", 4, true, 4, 4, false},
                                           LevelChoice{"AfterTheFifthWrapsToTheSecond", 5, false, 1, 1,
                                                       false},
                                           LevelChoice{"FarBeyond", 9, false, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags follow the order in which the board creates its tiles, which need not be the order of
// the records in the fixture.
struct CoverCase {
  const char* fixture;
  std::vector<bool> covered;  // per tile, in allTripleTileOfPiece order
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.fixture; }

class Covering : public TripleTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(Covering, FollowsTheStrictOverlapOfSmallerLayers) {
  WriteFixture(1, GetParam().fixture);
  Open(1);
  const auto& tiles = Board()->allTripleTileOfPiece;
  // The loop below indexes the expected flags by tile number, so a count that differs has to end
  // the test here.
  ASSERT_EQ(tiles.size(), GetParam().covered.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i]->isCovered, GetParam().covered[i]) << "tile " << i;
    // The mask and the reaction to taps must both agree with the covered flag; a tile that looked
    // open but ignored taps would fail here.
    EXPECT_EQ(tiles[i]->mask->node()->activeSelf(), GetParam().covered[i]) << "tile " << i;
    EXPECT_EQ(tiles[i]->ReactsToTaps(), !GetParam().covered[i]) << "tile " << i;
    // A tile that starts open keeps no list.
    EXPECT_EQ(tiles[i]->overThisTripleTileOfPieces.has_value(), GetParam().covered[i]) << "tile " << i;
  }
}

// In each row that expects covering, it is the first tile that is covered, since the tiles of
// larger layer indices are created first and smaller layers lie over them.
INSTANTIATE_TEST_SUITE_P(Fixtures, Covering,
                         ::testing::Values(CoverCase{"cover_two_over_one", {true, false, false}},
                                           CoverCase{"cover_touch_edge", {false, false}},
                                           CoverCase{"cover_overlap_by_one", {true, false}},
                                           CoverCase{"cover_skip_layer", {true, false}},
                                           CoverCase{"cover_skip_layer_with_middle", {true, false, false}},
                                           CoverCase{"cover_same_layer", {false, false}}),
                         [](const auto& info) { return std::string(info.param.fixture); });

// Containers are made per layer in use, from the largest index down, and tiles are numbered in
// that same order. Record 0 of the fixture therefore becomes tile 2, so an index into the board's
// list must not be used as an index into the layout.
TEST_F(TripleTest, LayersAreBuiltLargestIndexFirstWithShrunkFootprints) {
  WriteFixture(1, "layers_0_3_7");
  Open(1);
  eng::Node* area = Board()->boardArea;
  ASSERT_EQ(area->childCount(), 3u);
  EXPECT_EQ(area->child(0)->name(), "Layer_7");
  EXPECT_EQ(area->child(1)->name(), "Layer_3");
  EXPECT_EQ(area->child(2)->name(), "Layer_0");
  // Tiles in creation order: layer 7 (records 1 and 3), then 3 (record 0), then 0 (record 2).
  const auto& t = Board()->allTripleTileOfPiece;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0]->layer, 7);
  EXPECT_EQ(t[1]->layer, 7);
  EXPECT_EQ(t[2]->layer, 3);
  EXPECT_EQ(t[3]->layer, 0);
  EXPECT_EQ(t[0]->node()->parent(), area->child(0));
  EXPECT_EQ(t[3]->node()->parent(), area->child(2));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i]->node()->name(), "Tile_" + std::to_string(i));
  EXPECT_EQ(t[1]->node()->rt.anchoredPosition, eng::Vec2(0, 300));
  // 120 x 130 -> 115 x 118; 1.2 x 1.3 -> 1.15 x 1.22; 90 x 140 -> 89.95 x 139.92.
  EXPECT_FLOAT_EQ(t[2]->worldRect.width, 115.f);
  EXPECT_FLOAT_EQ(t[2]->worldRect.height, 118.f);
  // The footprint loses a fixed amount, not a share of its size. The 120 by 130 tile loses 5 and
  // 12, while the 1.2 by 1.3 and the 90 by 140 tiles both lose 0.05 and 0.08.
  EXPECT_FLOAT_EQ(t[0]->worldRect.width, 1.15f);
  EXPECT_FLOAT_EQ(t[0]->worldRect.height, 1.22f);
  EXPECT_FLOAT_EQ(t[3]->worldRect.width, 89.95f);
  EXPECT_FLOAT_EQ(t[3]->worldRect.height, 139.92f);
  // The left edge comes from the full width, 90 / 2 = 45, not from the shrunk one. The rectangle
  // thus runs from 255 to 344.95, and the whole reduction in width is taken from the right side.
  EXPECT_FLOAT_EQ(t[3]->worldRect.xMin, 300.f - 45.f);
}

struct SkinCase {
  int skinMode;
  const char* spritePrefix;
  const char* background;
};
void PrintTo(const SkinCase& c, std::ostream* os) { *os << "SkinMode" << c.skinMode; }

class Skins : public TripleTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(Skins, ChooseTheImagesAndTheBackdrop) {
  // The mode is a static that the window takes its pictures from, so it is set before Open.
  GameLauncher::SkinMode = GetParam().skinMode;
  WriteLayout(1, FlatLayout({"Pig", "Amount", "Tile01"}));
  auto w = Open(1);
  EXPECT_EQ(w->View->spr_BgBig->sprite, GetParam().background);
  const std::string prefix = GetParam().spritePrefix;
  EXPECT_EQ(Tile(0)->selfColor->sprite, prefix + "Pig");
  // Pig and Amount keep their own names, while Tile01 goes through the board's random name map.
  // That is why the third tile is compared with whatever type it was given and not with a literal.
  EXPECT_EQ(Tile(0)->tileType, "Pig");
  EXPECT_EQ(Tile(1)->selfColor->sprite, prefix + "Amount");
  EXPECT_EQ(Tile(2)->selfColor->sprite, prefix + Tile(2)->tileType);
}

INSTANTIATE_TEST_SUITE_P(Modes, Skins,
                         ::testing::Values(SkinCase{1, "tiles/normal/", "Textures/tiles/bg_normal"},
                                           SkinCase{0, "tiles/majiang/", "Textures/tiles/bg_majiang"},
                                           SkinCase{2, "tiles/majiang/", "Textures/tiles/bg_majiang"}),
                         [](const auto& info) { return "SkinMode" + std::to_string(info.param.skinMode); });

TEST_F(TripleTest, TheNameMapIsAShuffleOfTheOrdinaryImages) {
  WriteLayout(1, FlatLayout({"Tile01"}));
  Open(1);
  const auto& map = Board()->NameMapName();
  std::set<std::string> keys, values;
  for (auto& [k, v] : map) keys.insert(k), values.insert(v);
  EXPECT_EQ(map.size(), 18u);
  // Both sets hold the same names and the map has 18 entries, so no value can occur twice: a
  // repeated one would leave the value set smaller than the key set. A name may still map to
  // itself.
  EXPECT_EQ(keys, values) << "one to one over the same names";
  EXPECT_FALSE(keys.count("Pig") || keys.count("Amount"));
}

// Which tiles share a picture, as a partition of the tile indices.
std::set<std::set<int>> Groups() {
  std::map<std::string, std::set<int>> byType;
  for (TripleTile* t : TripleTest::Board()->allTripleTileOfPiece) byType[t->tileType].insert(t->index);
  // The type names are dropped here, which makes two boards comparable after their pictures were
  // drawn anew: tiles 0, 1 and 2 sharing one picture give the same group whichever picture it is.
  std::set<std::set<int>> out;
  for (auto& [type, members] : byType) out.insert(members);
  return out;
}

std::vector<std::string> Pictures() {
  std::vector<std::string> out;
  for (TripleTile* t : TripleTest::Board()->allTripleTileOfPiece) out.push_back(t->tileType);
  return out;
}

TEST_F(TripleTest, ARestartKeepsTheMatchingGroupsAndDrawsNewPictures) {
  WriteShipped(1);
  Open(1);
  const auto groups = Groups();
  const auto pictures = Pictures();
  // A random draw may repeat the first one, so a single restart proves nothing. Only one of the
  // four restarts has to differ, while the groups have to match after every one.
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    UITripleTileWindow::Reopen();
    EXPECT_EQ(Current()->GetLevelIndex(), 1);
    EXPECT_EQ(Groups(), groups);
    changed = changed || Pictures() != pictures;
  }
  EXPECT_TRUE(changed);
}

// The small levels fill at least half the board area with tiles no smaller than the standard one,
// and the board area the rules assume is the one the screen lays out.
TEST_F(TripleTest, TheShippedLevelsFillAtLeastHalfTheBoard) {
  WriteLayout(1, FlatLayout({"Tile01"}));
  Open(1);
  const eng::Rect area = Board()->boardArea->canvasBounds();
  EXPECT_FLOAT_EQ(area.w, game::kBoardWidth);
  EXPECT_FLOAT_EQ(area.h, game::kBoardHeight);
  EXPECT_FLOAT_EQ(area.x + area.w / 2, game::kBoardCenterX);
  EXPECT_FLOAT_EQ(area.y + area.h / 2, game::kBoardCenterY);
  for (int level = 0; level < 5; ++level) {
    // The shipped files are read from the source tree and parsed directly, without opening a
    // window, so the layout written above plays no part in these checks.
    auto board = game::ParseTileBoard(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Datas" /
                                               ("tripleLevel_" + std::to_string(level) + ".json")));
    ASSERT_TRUE(board) << level;
    // The bounds start inside out, so the first tile sets all four of them. A layout without tiles
    // would keep these values and make the area below meaningless.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& r : board->checkerboardOfPieces) {
      x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
      EXPECT_GE(r.width, game::kTileWidth) << level;
      EXPECT_GE(r.height, game::kTileHeight) << level;
    }
    // This is the area of the rectangle around all tiles, so gaps between them count as filled.
    EXPECT_GE((x1 - x0) * (y1 - y0), 0.5f * game::kBoardWidth * game::kBoardHeight) << "level " << level;
  }
}

TEST_F(TripleTest, TilesAreDrawnAtTheirLayoutsSizeAndTakeTheRowsSize) {
  // The size is given in the record and differs from the row's size, so the test can tell which of
  // the two the tile is using.
  WriteLayout(1, nlohmann::json{{"CheckerboardOfPieces",
                                 {nlohmann::json(game::PlacedTile("Tile01", 0, 0, 0, 153, 171))}}}
                     .dump());
  Open(1);
  eng::Node* n = Tile(0)->node();
  EXPECT_EQ(n->size(), eng::Vec2(153, 171));
  EXPECT_FLOAT_EQ(n->canvasBounds().w, 153.f);
  TapAndSettle(0);
  EXPECT_EQ(n->size(), TripleTile::kRowSize);
  // A settled row tile has the row's size and a scale of 0.9. The size alone does not show the
  // scale, so the drawn width is checked too.
  EXPECT_NEAR(n->canvasBounds().w, 0.9f * TripleTile::kRowSize.x, 0.01f) << "the same size as every row tile";
}

}  // namespace
}  // namespace triple
