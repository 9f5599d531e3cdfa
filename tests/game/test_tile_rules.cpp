#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tiles/rules/TileRules.h"

using game::BuildLayout;
using game::TileBoardState;
using game::TileRecord;
using game::TileRect;
namespace TileRules = game::TileRules;

namespace {

TileRecord Rec(const std::string& type, int layer, float x, float y, float w = 120, float h = 130) {
  TileRecord r;
  r.type = type;
  r.layerIndex = layer;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

// One layer of uncovered tiles, one per character of types, laid far apart.
std::vector<TileRecord> OpenRow(const std::string& types) {
  std::vector<TileRecord> out;
  for (std::size_t i = 0; i < types.size(); ++i)
    out.push_back(Rec(std::string(1, types[i]), 0, 200.f * static_cast<float>(i), 0));
  return out;
}

std::string RowTypes(const game::TileLayout& layout, const TileBoardState& s) {
  std::string out;
  for (int t : s.Row()) out += layout.tiles[t].type;
  return out;
}

}  // namespace

TEST(TileRules, ShrinkTakesBothMarginsByTheWidthAlone) {
  struct Case {
    float w, h, wantW, wantH;
  } cases[] = {
      {120, 130, 115, 118},        {1.2f, 1.3f, 1.15f, 1.22f},
      {90, 140, 89.95f, 139.92f},   // a tall narrow tile keeps the small shrink
      {100, 130, 99.95f, 129.92f},  // exactly 100 is not more than 100
      {120, 50, 115, 38},           // a wide flat tile takes the large height shrink
  };
  for (const Case& c : cases) {
    const auto s = TileRules::ShrinkFootprint(c.w, c.h);
    EXPECT_FLOAT_EQ(s.width, c.wantW) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(s.height, c.wantH) << c.w << "x" << c.h;
  }
  const TileRect f = TileRules::Footprint(Rec("A", 0, -7.5f, 3, 120, 130));
  EXPECT_FLOAT_EQ(f.xMin, -7.5f);
  EXPECT_FLOAT_EQ(f.yMin, 3);
  EXPECT_FLOAT_EQ(f.width, 115);
  EXPECT_FLOAT_EQ(f.height, 118);
}

TEST(TileRules, OverlapIsStrictOnEverySide) {
  const TileRect a{0, 0, 10, 10};
  struct Case {
    TileRect b;
    bool overlaps;
    const char* what;
  } cases[] = {
      {{10, 0, 10, 10}, false, "touching on the right"},
      {{-10, 0, 10, 10}, false, "touching on the left"},
      {{0, 10, 10, 10}, false, "touching on top"},
      {{0, -10, 10, 10}, false, "touching below"},
      {{10, 10, 5, 5}, false, "touching at a corner"},
      {{9.99f, 9.99f, 5, 5}, true, "a sliver at the corner"},
      {{2, 2, 3, 3}, true, "inside"},
      {{0, 0, 10, 10}, true, "the same rectangle"},
      {{30, 0, 10, 10}, false, "apart"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileRules::Overlaps(a, c.b), c.overlaps) << c.what;
    EXPECT_EQ(TileRules::Overlaps(c.b, a), c.overlaps) << c.what << " (swapped)";
  }
}

TEST(TileRules, GroupsGoLargestLayerFirstInFileOrder) {
  const std::vector<TileRecord> recs = {Rec("a", 3, 0, 0), Rec("b", 0, 0, 0), Rec("c", 7, 0, 0),
                                        Rec("d", 3, 500, 0), Rec("e", -2, 0, 0)};
  const auto groups = TileRules::GroupByLayer(recs);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].layerIndex, 7);
  EXPECT_EQ(groups[1].layerIndex, 3);
  EXPECT_EQ(groups[2].layerIndex, 0);
  EXPECT_EQ(groups[3].layerIndex, -2);
  EXPECT_EQ(groups[1].members, (std::vector<int>{0, 3}));

  // allTripleTileOfPiece follows the groups.
  const auto layout = BuildLayout(recs);
  std::string order;
  for (const auto& t : layout.tiles) order += t.type;
  EXPECT_EQ(order, "cadbe");
  ASSERT_EQ(layout.groups.size(), 4u);
  EXPECT_EQ(layout.groups[1].begin, 1);
  EXPECT_EQ(layout.groups[1].end, 3);
}

TEST(TileRules, CoveringSkipsLayersAndKeepsTheBuildersOrder) {
  // Layer 0 covers layer 2 with nothing between them.
  EXPECT_EQ(game::BuildCovering({Rec("deep", 2, 0, 0), Rec("top", 0, 50, 50)}),
            (std::vector<std::vector<int>>{{1}, {}}));

  // With a layer-1 tile between: the layer-2 tile lists it first (the next group), then the top one.
  const auto layout = BuildLayout({Rec("top", 0, 50, 50), Rec("deep", 2, 0, 0), Rec("mid", 1, 60, 0)});
  ASSERT_EQ(layout.tiles[0].type, "deep");
  ASSERT_EQ(layout.tiles[1].type, "mid");
  ASSERT_EQ(layout.tiles[2].type, "top");
  EXPECT_EQ(layout.covering[0], (std::vector<int>{1, 2}));
  EXPECT_EQ(layout.covering[1], (std::vector<int>{2}));
  EXPECT_TRUE(layout.covering[2].empty());

  // Within a group, in file order; tiles of one layer never cover each other however they overlap.
  const auto two =
      BuildLayout({Rec("low", 1, 0, 0), Rec("low2", 1, 10, 10), Rec("p", 0, 100, 0), Rec("q", 0, -100, 0)});
  EXPECT_EQ(two.covering[0], (std::vector<int>{2, 3}));
  EXPECT_EQ(two.covering[1], (std::vector<int>{2, 3}));
}

TEST(TileRules, NeighboursEdgeToEdgeAfterTheShrinkDoNotCover) {
  // Drawn 120 wide, the footprints are 115 wide: a tile 115 to the right only touches.
  struct Case {
    float dx, dy;
    bool covered;
  } cases[] = {{115, 0, false}, {114.9f, 0, true}, {0, 118, false}, {0, 117.9f, true}, {60, 65, true}};
  for (const Case& c : cases) {
    const auto cov = game::BuildCovering({Rec("low", 1, 0, 0), Rec("high", 0, c.dx, c.dy)});
    EXPECT_EQ(!cov[0].empty(), c.covered) << c.dx << "," << c.dy;
  }
}

TEST(TileRules, InsertGoesAfterTheLastOfItsType) {
  struct Case {
    std::vector<std::string> row;
    std::string type;
    int index;
  } cases[] = {
      {{}, "A", 0},
      {{"A"}, "B", 1},
      {{"A", "A", "B"}, "A", 2},
      {{"B", "C"}, "A", 2},
      {{"A", "B", "B", "C"}, "B", 3},
      {{"A", "B", "A"}, "A", 3},  // the last one counts, not the first
  };
  for (const Case& c : cases) EXPECT_EQ(TileRules::InsertIndex(c.row, c.type), c.index) << c.type;
  EXPECT_EQ(TileRules::MatchIndices({"A", "A", "B", "A"}, "A"), (std::vector<int>{0, 1, 3}));
}

TEST(TileRules, RecordKeysIgnoreCaseAndMissingOnesStayZero) {
  const char* text = R"({"checkerboardofpieces": [
      {"TYPE": "A", "layerindex": 2, "x": 1.5, "Y": -2, "wIdTh": 120, "height": 130,
       "initpositionx": 3, "INITPOSITIONY": 4},
      {"Type": "B", "LayerIndex": "high", "Extra": 1},
      {}],
    "TEMPORARYSLOTSLIST": [{"type": "C"}]})";
  auto board = game::ParseTileBoard(text);
  ASSERT_TRUE(board);
  ASSERT_EQ(board->checkerboardOfPieces.size(), 3u);
  const TileRecord& a = board->checkerboardOfPieces[0];
  EXPECT_EQ(a.type, "A");
  EXPECT_EQ(a.layerIndex, 2);
  EXPECT_FLOAT_EQ(a.x, 1.5f);
  EXPECT_FLOAT_EQ(a.y, -2);
  EXPECT_FLOAT_EQ(a.width, 120);
  EXPECT_FLOAT_EQ(a.height, 130);
  EXPECT_FLOAT_EQ(a.initPositionX, 3);
  EXPECT_FLOAT_EQ(a.initPositionY, 4);
  const TileRecord& b = board->checkerboardOfPieces[1];
  EXPECT_EQ(b.type, "B");
  EXPECT_EQ(b.layerIndex, 0);  // wrong kind of value
  EXPECT_FLOAT_EQ(b.width, 0);
  EXPECT_EQ(board->checkerboardOfPieces[2].type, "");
  EXPECT_TRUE(board->currentCollectionSlots.empty());
  ASSERT_EQ(board->temporarySlotsList.size(), 1u);
  EXPECT_EQ(board->temporarySlotsList[0].type, "C");

  // What the level generator writes reads back the same.
  const TileRecord back = nlohmann::json(a).get<TileRecord>();
  EXPECT_EQ(back.type, a.type);
  EXPECT_EQ(back.layerIndex, a.layerIndex);
  EXPECT_FLOAT_EQ(back.initPositionY, a.initPositionY);
  EXPECT_EQ(
      nlohmann::json(a).dump(),
      R"({"Height":130.0,"InitPositionX":3.0,"InitPositionY":4.0,"LayerIndex":2,"Type":"A","Width":120.0,)"
      R"("X":1.5,"Y":-2.0})");

  EXPECT_FALSE(game::ParseTileBoard("not json"));
  EXPECT_FALSE(game::ParseTileBoard("[]"));
  EXPECT_TRUE(game::ParseTileBoard("{}")->checkerboardOfPieces.empty());
}

TEST(TileBoardState, TripleLeavesTheRestOfTheRowInOrder) {
  // Row A, A, B and a third A: it lands at index 2, the triple goes, B is left alone.
  const auto layout = BuildLayout(OpenRow("AABA"));
  TileBoardState s(layout);
  s.Tap(0), s.Tap(1), s.Tap(2);
  EXPECT_EQ(RowTypes(layout, s), "AAB");
  const auto r = s.Tap(3);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.slot, 2);
  EXPECT_EQ(r.eliminated, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(RowTypes(layout, s), "B");
  EXPECT_EQ(s.EliminatedCount(), 3);
  EXPECT_FALSE(r.won);
  EXPECT_FALSE(s.Tap(3).accepted);  // eliminated tiles are gone for good
}

TEST(TileBoardState, TheEighthTileFailsUnlessItCompletesATriple) {
  struct Case {
    std::string types;  // tapped left to right
    bool failed;
    std::string row;
  } cases[] = {
      {"ABCDEFGC", true, "ABCCDEFG"},  // seven tiles, one C, then a C: eight in the row
      {"ABCDEFGH", true, "ABCDEFGH"},
      {"DDABCEFD", false, "ABCEF"},  // seven tiles with two D, then a D: the triple goes
  };
  for (const Case& c : cases) {
    const auto layout = BuildLayout(OpenRow(c.types));
    TileBoardState s(layout);
    TileBoardState::TapResult last;
    for (int i = 0; i < static_cast<int>(c.types.size()); ++i) {
      last = s.Tap(i);
      ASSERT_TRUE(last.accepted) << c.types << " tap " << i;
      if (i + 1 < static_cast<int>(c.types.size())) {
        ASSERT_FALSE(last.failed);
      }
    }
    EXPECT_EQ(last.failed, c.failed) << c.types;
    EXPECT_EQ(s.Failed(), c.failed) << c.types;
    EXPECT_EQ(RowTypes(layout, s), c.row) << c.types;
  }
}

TEST(TileBoardState, ATileUnderTwoOpensOnlyWhenBothHaveLeft) {
  // "low" lies under two tiles of the top layer.
  const auto layout = BuildLayout({Rec("B", 1, 0, 0), Rec("A", 0, -60, 0), Rec("A", 0, 60, 0),
                                   Rec("A", 0, 400, 0), Rec("B", 0, 800, 0), Rec("B", 0, 1000, 0)});
  TileBoardState s(layout);
  ASSERT_EQ(layout.covering[0], (std::vector<int>{1, 2}));
  EXPECT_TRUE(s.IsCovered(0));
  EXPECT_FALSE(s.Tap(0).accepted);
  EXPECT_TRUE(s.Tap(1).uncovered.empty());
  EXPECT_TRUE(s.IsCovered(0));
  EXPECT_EQ(s.Tap(2).uncovered, (std::vector<int>{0}));
  EXPECT_FALSE(s.IsCovered(0));
  for (int t : {3, 0, 4}) ASSERT_TRUE(s.Tap(t).accepted);
  const auto last = s.Tap(5);
  EXPECT_TRUE(last.won);
  EXPECT_TRUE(s.Won());
  EXPECT_TRUE(s.Row().empty());
}

// A layout with a number no board can mean is refused whole, the reason naming the list, the record
// and the field, so the window plays another layout instead of a board of tiles nobody can see or tap.
TEST(TileRules, LayoutsWithNumbersOutOfRangeAreRefused) {
  const char* good = R"({"Type": "A", "LayerIndex": 1, "X": -51, "Y": -57, "Width": 102, "Height": 114,
                         "InitPositionX": 0, "InitPositionY": 0})";
  struct Case {
    const char* record;  // the second tile of CheckerboardOfPieces, or a slot
    const char* reason;  // empty: read
  } cases[] = {
      {good, ""},
      {R"({"Type": "A", "X": 1e6})", "CheckerboardOfPieces[1].X is 1000000.0"},
      {R"({"Type": "A", "y": -1e39})", "CheckerboardOfPieces[1].Y is -1e+39"},
      {R"({"Type": "A", "Width": -102})", "CheckerboardOfPieces[1].Width is -102"},
      {R"({"Type": "A", "Height": 1e300})", "CheckerboardOfPieces[1].Height"},
      {R"({"Type": "A", "InitPositionY": 3e38})", "CheckerboardOfPieces[1].InitPositionY"},
      {R"({"Type": "A", "LayerIndex": -1})", "CheckerboardOfPieces[1].LayerIndex is -1"},
      {R"({"Type": "A", "LayerIndex": 4294967296})", "CheckerboardOfPieces[1].LayerIndex is 4294967296"},
      {R"({"Type": "A", "Width": "wide"})", ""},  // the wrong kind reads as zero, as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string text = std::string(R"({"CheckerboardOfPieces": [)") + good + ", " + c.record + "]}";
    std::string error;
    auto board = game::ParseTileBoard(text, &error);
    if (*c.reason == 0) {
      ASSERT_TRUE(board) << error;
      EXPECT_EQ(board->checkerboardOfPieces.size(), 2u);
    } else {
      EXPECT_FALSE(board);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_FALSE(game::ParseTileBoard(R"({"TemporarySlotsList": [{"X": 1e9}]})", &error));
  EXPECT_NE(error.find("TemporarySlotsList[0].X"), std::string::npos) << error;
}
