/*
 * Holds the tile solver's answers against a brute-force search on small boards, then runs the
 * level checker and its command-line tool over the game's own layouts. Stacks turns strings into
 * tile records, BuildLayout makes a layout of them, and the solver's verdict is compared with
 * WinnableFrom, which searches by tapping copies of a TileBoardState. A solved answer is also
 * replayed tap by tap, so the verdict and the tap list are both checked. Boards part way through
 * are made by tapping, then handed to SolveTilesFrom through StateOf. The random piles draw on one
 * seeded generator per test, so a round depends on the rounds before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tiles/rules/TileLevelCheck.h"

namespace fs = std::filesystem;
using game::TileBoardState;
using game::TileLayout;
using game::TileRecord;
using game::TileSolveResult;
using Outcome = TileSolveResult::Outcome;

namespace {

const fs::path kData = TM_SOURCE_DATA_DIR;

// A file that cannot be opened gives an empty string and no error here, so the caller has to check
// what its parser makes of the text.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses EXPECT because ASSERT needs a function returning void. A level that does not parse is
// recorded as a failure and comes back as an empty record, so the caller carries on without
// dereferencing an empty result.
game::TileBoardRecord Level(int i) {
  auto board =
      game::ParseTileBoard(ReadText(kData / "Datas" / ("tripleLevel_" + std::to_string(i) + ".json")));
  EXPECT_TRUE(board) << "level " << i;
  return board ? *board : game::TileBoardRecord{};
}

game::TileSkins Skins() {
  auto skins = game::ParseTileSkins(ReadText(kData / "Datas" / "tileSkins.json"));
  EXPECT_TRUE(skins);
  return skins ? *skins : game::TileSkins{};
}

// Stacks of tiles, each string a column read top down; each tile covers the one below it.
std::vector<TileRecord> Stacks(const std::vector<std::string>& columns) {
  // Records come out column by column, top tile first: {"AB", "BA"} gives A, B, B, A.
  std::vector<TileRecord> out;
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (std::size_t d = 0; d < columns[c].size(); ++d) {
      TileRecord r;
      r.type = std::string(1, columns[c][d]);
      // Depth in the string becomes the layer, so layer 0 is the top tile here and larger numbers
      // lie deeper.
      r.layerIndex = static_cast<int>(d);
      // Columns stand 300 apart and tiles are 120 wide, so two columns do not overlap and cover
      // comes from the column alone. Tiles of one column share their position, so a tile lies
      // under all those before it in its string.
      r.x = 300.f * static_cast<float>(c);
      r.width = 120;
      r.height = 130;
      out.push_back(r);
    }
  return out;
}

// Every tap accepted from the board as it is, and the board cleared.
::testing::AssertionResult ReplaysFrom(TileBoardState s, const std::vector<int>& taps) {
  // The board is a copy, so the caller can go on using its own. An empty tap list passes when the
  // board is already won, which is what the empty layout relies on.
  for (std::size_t i = 0; i < taps.size(); ++i)
    if (!s.Tap(taps[i]).accepted)
      return ::testing::AssertionFailure() << "tap " << i << " (tile " << taps[i] << ") refused";
  if (!s.Won()) return ::testing::AssertionFailure() << "board not cleared";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Replays(const TileLayout& layout, const std::vector<int>& taps) {
  return ReplaysFrom(TileBoardState(layout), taps);
}

// Whether any order of taps wins from a board in play, by trying them all over the reachable sets of
// tapped tiles.
bool WinnableFrom(const TileLayout& layout, const TileBoardState& start) {
  // Tapped sets already queued. Starting from one board, the tiles tapped so far settle what is
  // left in the row, whatever their order: A, B, A leaves the same row as A, A, B. Without this
  // set the search would walk every permutation.
  std::set<std::vector<bool>> seen;
  std::vector<TileBoardState> todo{start};
  const int n = static_cast<int>(layout.tiles.size());
  while (!todo.empty()) {
    TileBoardState s = todo.back();
    todo.pop_back();
    if (s.Won()) return true;
    for (int t = 0; t < n; ++t) {
      if (!s.CanTap(t)) continue;
      // Tap changes the board, so each candidate gets its own copy and s stays as it was for the
      // next t.
      TileBoardState next = s;
      next.Tap(t);
      // A failed board is dropped before it is recorded, as no further tap can win it.
      if (next.Failed()) continue;
      std::vector<bool> key(n);
      // Row, temporary and gone tiles all count as tapped. With columns the key comes down to how
      // deep each one has been dug: 24 tiles in three columns of eight give at most 9 * 9 * 9 =
      // 729 keys.
      for (int i = 0; i < n; ++i) key[i] = next.PlaceOf(i) != TileBoardState::Place::Board;
      if (seen.insert(key).second) todo.push_back(next);
    }
  }
  return false;
}

bool WinnableByExhaustion(const TileLayout& layout) { return WinnableFrom(layout, TileBoardState(layout)); }

// Two or three columns of six to eight types: small enough to try every order, tight enough that the
// row overflows in many of them.
TileLayout RandomPile(std::mt19937& rng, int round) {
  // Types cycle through 6, 7, 8 and columns through 2, 3, so six successive rounds meet every
  // pairing. Round 5 has 8 types, 24 tiles and 3 columns.
  const int types = 6 + round % 3;
  std::string tiles;
  // Three copies of each type, so no pile is unsolvable merely because a count is off; what
  // decides is the order in which tiles come free.
  for (int t = 0; t < types; ++t) tiles += std::string(3, static_cast<char>('A' + t));
  // The standard fixes the numbers mt19937 yields but not how shuffle uses them, so another
  // standard library can deal other piles from the same seed.
  std::shuffle(tiles.begin(), tiles.end(), rng);
  std::vector<std::string> cols(2 + round % 2);
  // Columns are picked tile by tile and come out uneven; one may even stay empty.
  for (std::size_t i = 0; i < tiles.size(); ++i) cols[rng() % cols.size()] += tiles[i];
  return game::BuildLayout(Stacks(cols));
}

// The solver's answer for the board as it is, held against trying every order; counted by the truth.
::testing::AssertionResult AgreesWithExhaustion(const TileLayout& layout, const TileBoardState& s,
                                                const TileSolveResult& r, int& solvable, int& unsolvable) {
  // The result must have been computed for this same s and layout, otherwise the two verdicts are
  // about different boards.
  const bool truth = WinnableFrom(layout, s);
  (truth ? solvable : unsolvable)++;
  // Checked first, because solved() is false for GaveUp too and would pass as agreement on a board
  // that cannot be won.
  if (r.outcome == Outcome::GaveUp) return ::testing::AssertionFailure() << "gave up";
  if (r.solved() != truth)
    return ::testing::AssertionFailure() << "solved " << r.solved() << ", truth " << truth;
  // The taps continue from s, so they are replayed from s and not from a fresh board.
  if (r.solved()) return ReplaysFrom(s, r.taps);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TileSolver, SmallLayouts) {
  // The outcomes follow from the row's limit: an eighth tile loses unless it completes a triple.
  // In "six singles first" A to F make six, the second A seven, and the third A is the eighth but
  // takes its triple out, leaving five. In "a choice to get right" two early A's and B to F make
  // seven, and the second B is an eighth without a triple.
  struct Case {
    const char* what;
    std::vector<std::string> stacks;
    Outcome outcome;
  } cases[] = {
      {"empty board", {}, Outcome::Solved},
      {"one open triple", {"A", "A", "A"}, Outcome::Solved},
      {"a type short of a triple", {"AB", "AB", "AB", "C"}, Outcome::Unsolvable},
      {"a triple under its own tiles", {"AAA"}, Outcome::Solved},
      // One column: the taps are forced, and eight different tiles fill the row.
      {"eight singles first", {"ABCDEFGHAABBCCDDEEFFGGHH"}, Outcome::Unsolvable},
      {"the same tiles, six singles first", {"ABCDEFAABBCCGDDHEEFFGGHH"}, Outcome::Solved},
      // Two columns: taking the right's two A first fills the row on the left's singles.
      {"a choice to get right", {"BCDEFBBCCDDEEFFAGG", "AAG"}, Outcome::Solved},
      {"three equal columns", {"ABCDEFG", "ABCDEFG", "ABCDEFG"}, Outcome::Solved},
      // Every third copy lies under eight tiles of the other column: eight tiles go in before any triple.
      {"every third copy too deep", {"ABCDABCDEFGH", "EFGHEFGHABCD"}, Outcome::Unsolvable},
      {"pairs everywhere", {"ABCD", "ABCD", "ABCDE", "EE"}, Outcome::Solved},
  };
  for (const Case& c : cases) {
    const TileLayout layout = game::BuildLayout(Stacks(c.stacks));
    const TileSolveResult r = game::SolveTiles(layout);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    // Brute force checks the table itself, so a wrongly written expectation shows up as well as a
    // wrong solver. GaveUp would slip through here when the board is unsolvable, but the line
    // above catches it.
    EXPECT_EQ(r.outcome == Outcome::Solved, WinnableByExhaustion(layout)) << c.what;
    if (r.solved()) {
      EXPECT_TRUE(Replays(layout, r.taps)) << c.what;
    }
  }
}

TEST(TileSolver, AgreesWithExhaustiveSearchOnRandomPiles) {
  std::mt19937 rng(2024);
  int solvable = 0, unsolvable = 0;
  // To reproduce round k, run the rounds before it too, since they advance the shared generator.
  for (int round = 0; round < 150; ++round) {
    const TileLayout layout = RandomPile(rng, round);
    const TileBoardState start(layout);
    ASSERT_TRUE(AgreesWithExhaustion(layout, start, game::SolveTiles(layout), solvable, unsolvable))
        << "round " << round;
  }
  // Both answers must have come up, or the piles tested nothing.
  EXPECT_GT(solvable, 30) << unsolvable;
  EXPECT_GT(unsolvable, 30) << solvable;
}

TEST(TileSolver, GivesUpAtTheStateLimit) {
  // SmallLayouts expects this same board to be solved under the default options, so giving up here
  // comes from the limit. Its 21 tiles need 21 taps, far beyond three states.
  const TileLayout layout = game::BuildLayout(Stacks({"ABCDEFG", "ABCDEFG", "ABCDEFG"}));
  game::TileSolveOptions few;
  few.maxStates = 3;
  const TileSolveResult r = game::SolveTiles(layout, few);
  EXPECT_EQ(r.outcome, Outcome::GaveUp);
  // Giving up leaves no partial tap list that a caller could mistake for a solution.
  EXPECT_TRUE(r.taps.empty());
}

// --- From a board in play: the dead-end hint's question. ---

TEST(TileSolverFromState, AgreesWithExhaustiveSearchPartWayThroughRandomPiles) {
  std::mt19937 rng(77);
  int solvable = 0, unsolvable = 0;
  for (int round = 0; round < 200; ++round) {
    const TileLayout layout = RandomPile(rng, round);
    // Some random taps first, as a player would have made them, none failing or winning.
    std::vector<int> made;
    // Asks for 0 to 8 taps, so every ninth round starts from the untouched board.
    for (int k = round % 9; k > 0; --k) {
      // The probe is rebuilt from the layout and the kept taps each time. A pick that fails or
      // wins spoils the probe alone, and the loop ends without adding it to made.
      TileBoardState probe(layout);
      for (int t : made) probe.Tap(t);
      std::vector<int> open;
      for (int t = 0; t < static_cast<int>(layout.tiles.size()); ++t)
        if (probe.CanTap(t)) open.push_back(t);
      // Also keeps the modulo below from dividing by zero.
      if (open.empty()) break;
      const int pick = open[rng() % open.size()];
      probe.Tap(pick);
      if (probe.Failed() || probe.Won()) break;
      made.push_back(pick);
    }
    // A clean board with the kept taps alone, so the rejected last pick of the probe has left no
    // trace on it.
    TileBoardState s(layout);
    for (int t : made) s.Tap(t);
    ASSERT_TRUE(
        AgreesWithExhaustion(layout, s, game::SolveTilesFrom(game::StateOf(s, layout)), solvable, unsolvable))
        << "round " << round;
  }
  EXPECT_GT(solvable, 30) << unsolvable;
  EXPECT_GT(unsolvable, 30) << solvable;
}

TEST(TileSolverFromState, TheRowTheTemporarySlotsAndWhatIsGoneCount) {
  using Place = game::TileSolveState::Place;
  // States are written by hand here, which reaches positions that tapping from a start cannot set
  // up easily, such as tiles already in the temporary slots.
  struct T {
    char type;
    Place place;
    // Indices into the same case's tiles, counted from 0. In "a cover that went to the row" tile 2
    // lies under tile 3, but 3 is in the row, so 2 can be tapped. That completes A and frees tile
    // 4.
    std::vector<int> coveredBy = {};
  };
  struct Case {
    const char* what;
    std::vector<T> tiles;
    Outcome outcome;
    // Left empty, the taps are not compared, so a case with several winning orders does not pin
    // the solver to one.
    std::vector<int> taps = {};  // when the answer is forced
  };
  const Place B = Place::Board, R = Place::Row, Tmp = Place::Temporary, G = Place::Gone;
  // The two large cases sit on either side of the row's limit. Seven singles leave one slot, and
  // whatever goes in is the second of its type, so it is lost. Six singles take the parked A as
  // seventh and the other A as eighth, which completes the triple and brings the row down to five.
  const Case cases[] = {
      {"nothing left", {{'A', G}, {'A', G}, {'A', G}}, Outcome::Solved},
      {"a pair in the row and its third open", {{'A', R}, {'A', R}, {'A', B}}, Outcome::Solved, {2}},
      {"its third under a board tile",
       {{'A', R}, {'A', R}, {'A', B, {3}}, {'B', B}, {'B', B}, {'B', B}},
       Outcome::Solved},
      {"a cover that went to the row no longer covers",
       {{'A', R}, {'A', R}, {'A', B, {3}}, {'B', R}, {'B', B, {2}}, {'B', B}},
       Outcome::Solved},
      {"a tile in the temporary slots is open", {{'A', R}, {'A', Tmp, {1}}, {'A', Tmp}}, Outcome::Solved},
      {"seven singles in the row and only one slot",
       {{'A', R}, {'B', R}, {'C', R}, {'D', R}, {'E', R}, {'F', R}, {'G', R},
        {'A', B}, {'A', B}, {'B', B}, {'B', B}, {'C', B}, {'C', B}, {'D', B},
        {'D', B}, {'E', B}, {'E', B}, {'F', B}, {'F', B}, {'G', B}, {'G', B}},
       Outcome::Unsolvable},
      {"six singles and their pairs parked",
       {{'A', R},
        {'B', R},
        {'C', R},
        {'D', R},
        {'E', R},
        {'F', R},
        {'A', Tmp},
        {'A', Tmp},
        {'B', B},
        {'B', B},
        {'C', B},
        {'C', B},
        {'D', B},
        {'D', B},
        {'E', B},
        {'E', B},
        {'F', B},
        {'F', B}},
       Outcome::Solved},
      {"a full row has failed",
       {{'A', R}, {'B', R}, {'C', R}, {'D', R}, {'E', R}, {'F', R}, {'G', R}, {'H', R}},
       Outcome::Unsolvable},
      {"a type that cannot make its triple", {{'A', R}, {'A', B}}, Outcome::Unsolvable},
      {"a triple still in the row is on its way out",
       {{'A', R}, {'A', R}, {'A', R}, {'B', B}, {'B', B}, {'B', B}},
       Outcome::Solved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::TileSolveState state;
    // Pushed in table order, because coveredBy refers to tiles by their position in this list.
    for (const T& t : c.tiles) state.tiles.push_back({std::string(1, t.type), t.place, t.coveredBy});
    const TileSolveResult r = game::SolveTilesFrom(state);
    EXPECT_EQ(r.outcome, c.outcome);
    if (!c.taps.empty()) {
      EXPECT_EQ(r.taps, c.taps);
    }
  }
}

TEST(TileSolverFromState, TheDeadEndFixtureEndsWhenTheSixthSingleFillsTheRow) {
  auto board = game::ParseTileBoard(ReadText(fs::path(TM_TEST_FIXTURES) / "tiles" / "dead_end.json"));
  ASSERT_TRUE(board);
  const TileLayout layout = game::BuildLayout(board->checkerboardOfPieces);
  ASSERT_EQ(layout.tiles.size(), 21u);
  TileBoardState s(layout);
  // The start must be winnable, or the dead end found below would say nothing about the taps that
  // led to it.
  EXPECT_EQ(game::SolveTilesFrom(game::StartState(layout)).outcome, Outcome::Solved);
  // Tiles 12 to 17 are the six open singles; five of them still leave room for the three on top.
  for (int t = 12; t <= 16; ++t) {
    ASSERT_TRUE(s.Tap(t).accepted);
    EXPECT_EQ(game::SolveTilesFrom(game::StateOf(s, layout)).outcome, Outcome::Solved) << "after " << t;
  }
  // With six singles in the row the top type's first tile is the seventh and its second the
  // eighth, with no triple made. With five, the third copy was the eighth and cleared.
  ASSERT_TRUE(s.Tap(17).accepted);
  // The row has not failed yet, so the board's own rules still call it in play; the search alone
  // can tell that it is lost.
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(game::SolveTilesFrom(game::StateOf(s, layout)).outcome, Outcome::Unsolvable);
  EXPECT_FALSE(WinnableFrom(layout, s));
}

TEST(TileSolverFromState, ABudgetOrACancelGivesUpWithoutAnAnswer) {
  // Unsolvable, and it takes thousands of states to know.
  const game::TileSolveState state = game::StartState(
      game::BuildLayout(Stacks({"BMEIDLAH", "NCLFIAJKM", "GGGBFI", "OCOCEJ", "JNHDLFHED", "ONAMKKB"})));
  const TileSolveResult full = game::SolveTilesFrom(state);
  ASSERT_EQ(full.outcome, Outcome::Unsolvable);
  // Keeps the budget below meaningful: if the solver learned to settle this board in under 1000
  // states, the cut would not happen.
  ASSERT_GT(full.states, 5000u);
  game::TileSolveOptions budget;
  budget.maxStates = 1000;
  const TileSolveResult cut = game::SolveTilesFrom(state, budget);
  EXPECT_EQ(cut.outcome, Outcome::GaveUp);
  // The state that goes over the budget is counted as well, hence 1000 + 1.
  EXPECT_EQ(cut.states, 1001u);
  // Set before the search starts, so the result does not depend on the timing of a second thread.
  std::atomic<bool> cancel{true};
  game::TileSolveOptions cancelled;
  cancelled.cancel = &cancel;
  const TileSolveResult stopped = game::SolveTilesFrom(state, cancelled);
  EXPECT_EQ(stopped.outcome, Outcome::GaveUp);
  // The flag need not be noticed at once; up to 1024 states may pass before the search stops.
  EXPECT_LE(stopped.states, 1024u);
}

// One search kept for board after board answers each as a fresh one does, whatever the board before
// it left in its buffers: larger and smaller, other types, a search cut short by its budget.
TEST(TileSolverFromState, ASearchKeptBetweenBoardsAnswersAsAFreshOne) {
  const game::TileSolveState unsolvable = game::StartState(
      game::BuildLayout(Stacks({"BMEIDLAH", "NCLFIAJKM", "GGGBFI", "OCOCEJ", "JNHDLFHED", "ONAMKKB"})));
  auto board = game::ParseTileBoard(ReadText(fs::path(TM_TEST_FIXTURES) / "tiles" / "dead_end.json"));
  ASSERT_TRUE(board);
  const TileLayout deadEnd = game::BuildLayout(board->checkerboardOfPieces);
  TileBoardState played(deadEnd);
  for (int t = 12; t <= 17; ++t) ASSERT_TRUE(played.Tap(t).accepted);
  const TileLayout level4 = game::BuildLayout(Level(4).checkerboardOfPieces);
  game::TileSolveOptions budget;
  budget.maxStates = 1000;
  // The order matters, since each board is solved over what the one before left behind. The
  // budgeted run leaves a search broken off in the middle, and the level appears twice to show
  // that the boards between did not change its answer.
  const struct {
    const char* what;
    game::TileSolveState state;
    game::TileSolveOptions options;
  } boards[] = {
      {"a level", game::StartState(level4), {}},
      {"a small board", game::StartState(game::BuildLayout(Stacks({"AB", "BA", "AB", "BA"}))), {}},
      {"an unsolvable one", unsolvable, {}},
      {"the same cut short", unsolvable, budget},
      {"a dead end in play", game::StateOf(played, deadEnd), {}},
      {"the level again", game::StartState(level4), {}},
      {"its start, with fewer tiles", game::StartState(deadEnd), {}},
  };
  // Lives across the whole loop on purpose; making it inside would turn it into another fresh
  // search.
  game::TileSearch kept;
  for (const auto& b : boards) {
    SCOPED_TRACE(b.what);
    const TileSolveResult fresh = game::SolveTilesFrom(b.state, b.options);
    const TileSolveResult& again = kept.Solve(b.state, b.options);
    EXPECT_EQ(again.outcome, fresh.outcome);
    EXPECT_EQ(again.taps, fresh.taps);
    // Equal state counts show that the kept search took as much work as the fresh one, so
    // leftovers neither pruned nor added states.
    EXPECT_EQ(again.states, fresh.states);
  }
}

TEST(TileLevelCheck, ReportsEachFault) {
  // B stands in the first skin's list and not in the second, which is enough for it to be reported
  // as unknown.
  game::TileSkins skins{{"Pig", "Amount", "A", "B"}, {"Pig", "Amount", "A"}};
  // Stacks gives no proper placements, so the geometry check would bury the count and type faults
  // this half is about.
  game::TileLevelCheckOptions noGeometry;
  noGeometry.geometry = false;

  game::TileBoardRecord board;
  // Three A, two P and two B. Stacks makes one-letter types, so P is renamed to Pig afterwards; A
  // has its triple and must not be reported.
  board.checkerboardOfPieces = Stacks({"AP", "AP", "A", "BB"});
  for (auto& r : board.checkerboardOfPieces)
    if (r.type == "P") r.type = "Pig";
  const auto rep = game::CheckTileLevel(board, skins, noGeometry);
  EXPECT_EQ(rep.badCounts, (std::vector<std::pair<std::string, int>>{{"B", 2}, {"Pig", 2}}));
  EXPECT_EQ(rep.unknownTypes, (std::vector<std::string>{"B"}));  // only in one skin
  EXPECT_EQ(rep.solve.outcome, Outcome::Unsolvable);
  EXPECT_FALSE(rep.Passed());

  // Placements: the footprint off its placement, a tile past the board's edge, two overlapping on a layer.
  game::TileBoardRecord placed;
  auto at = [](int layer, float cx, float cy) { return game::PlacedTile("A", layer, cx, cy); };
  // A sound board first: two tiles side by side, 102 apart on layer 0, and one on layer 1 over
  // both. Touching edges and overlap between layers are allowed.
  placed.checkerboardOfPieces = {at(0, 0, 0), at(0, 102, 0), at(1, 51, 57)};
  EXPECT_TRUE(game::CheckTileLevel(placed, skins).Passed());
  placed.checkerboardOfPieces[1].x += 20;                            // footprint off its placement
  placed.checkerboardOfPieces[2] = at(1, game::kBoardWidth / 2, 0);  // half outside the board
  // Its centre is 60 from tile 0, less than the 102 that kept the first two apart. The message
  // names record 0, the earlier of the pair.
  placed.checkerboardOfPieces.push_back(at(0, -60, 0));              // over tile 0 on its own layer
  const auto bad = game::CheckTileLevel(placed, skins);
  ASSERT_EQ(bad.geometry.size(), 3u);
  EXPECT_NE(bad.geometry[0].find("record 1"), std::string::npos) << bad.geometry[0];
  EXPECT_NE(bad.geometry[1].find("record 2"), std::string::npos) << bad.geometry[1];
  EXPECT_NE(bad.geometry[2].find("record 0"), std::string::npos) << bad.geometry[2];
  EXPECT_FALSE(bad.Passed());
}

TEST(ShippedLevels, EveryLayoutIsWinnableAndFair) {
  const game::TileSkins skins = Skins();
  int lastTiles = 0, lastLayers = 0, lastTypes = 0;
  std::set<std::string> specials;
  for (int i = 0; i < 5; ++i) {
    const game::TileBoardRecord board = Level(i);
    const auto rep = game::CheckTileLevel(board, skins);
    EXPECT_TRUE(rep.badCounts.empty()) << "level " << i;
    EXPECT_TRUE(rep.unknownTypes.empty()) << "level " << i;
    for (const std::string& g : rep.geometry) ADD_FAILURE() << "level " << i << ": " << g;
    // The replay below needs a tap list, so an unsolved level ends the test here.
    ASSERT_TRUE(rep.solve.solved()) << "level " << i;
    EXPECT_TRUE(Replays(game::BuildLayout(board.checkerboardOfPieces), rep.solve.taps)) << "level " << i;
    for (const auto& r : board.checkerboardOfPieces)
      if (game::TileRules::IsSpecialType(r.type)) specials.insert(r.type);
    // Level 0 is left out of the climb, and level 1 sets the first values to beat. Tiles must
    // strictly grow; layers and types may stay level.
    if (i >= 2) {  // levels 1 to 4 rise in difficulty
      EXPECT_GT(rep.tileCount, lastTiles) << "level " << i;
      EXPECT_GE(rep.layerCount, lastLayers) << "level " << i;
      EXPECT_GE(rep.typeCount, lastTypes) << "level " << i;
    }
    // Stored after the comparisons, so the next round sees this level's numbers.
    lastTiles = rep.tileCount, lastLayers = rep.layerCount, lastTypes = rep.typeCount;
    if (i == 4) {
      EXPECT_GE(rep.tileCount, 120);
      EXPECT_GE(rep.layerCount, 5);
    }
  }
  // Gathered over the five levels: both special types must turn up somewhere, and no other.
  EXPECT_EQ(specials, (std::set<std::string>{"Amount", "Pig"}));
}

TEST(ShippedLevels, TutorialTriplesLieOpenUnderTheFinger) {
  const game::TileBoardRecord board = Level(0);
  EXPECT_LE(board.checkerboardOfPieces.size(), 15u);
  const TileLayout layout = game::BuildLayout(board.checkerboardOfPieces);
  // The finger's stops in board coordinates, in the order it visits them.
  const std::array<std::pair<float, float>, 3> stops = {{{-249, 90}, {0, 90}, {-147, 90}}};
  // Filled stop by stop, so it keeps the finger's order. Exact float comparison works because the
  // coordinates are small whole numbers, and the empty covering list requires that nothing lies on
  // the tile.
  std::vector<int> under;
  for (auto [x, y] : stops)
    for (int t = 0; t < static_cast<int>(layout.tiles.size()); ++t)
      if (layout.tiles[t].initPositionX == x && layout.tiles[t].initPositionY == y &&
          layout.covering[t].empty())
        under.push_back(t);
  ASSERT_EQ(under.size(), 3u);
  EXPECT_EQ(layout.tiles[under[0]].type, layout.tiles[under[1]].type);
  EXPECT_EQ(layout.tiles[under[0]].type, layout.tiles[under[2]].type);
  // Following the finger clears that triple.
  TileBoardState s(layout);
  s.Tap(under[0]);
  s.Tap(under[1]);
  EXPECT_EQ(s.Tap(under[2]).eliminated.size(), 3u);
}

TEST(ShippedLevels, BothSkinsDrawEveryImage) {
  const game::TileSkins skins = Skins();
  EXPECT_EQ(skins.normal, skins.majiang);  // the same names, so one layout plays in either skin
  for (const char* special : {"Pig", "Amount"})
    EXPECT_NE(std::find(skins.normal.begin(), skins.normal.end(), special), skins.normal.end()) << special;
  const auto catalogue = nlohmann::json::parse(ReadText(kData / "Textures" / "tiles.sprites.json"));
  std::set<std::string> glyphs;
  // The skin's name is part of the glyph key, so the two skins may share a face but one skin may
  // not use it twice.
  for (const auto& [skin, images] : {std::pair{"normal", skins.normal}, std::pair{"majiang", skins.majiang}})
    for (const std::string& name : images) {
      const std::string sprite = std::string("tiles/") + skin + "/" + name;
      ASSERT_TRUE(catalogue.contains(sprite)) << sprite;
      const auto& e = catalogue[sprite];
      EXPECT_TRUE(fs::exists(kData / (e.value("bg", std::string()) + ".svg"))) << sprite;
      EXPECT_TRUE(glyphs.insert(std::string(skin) + e.value("glyph", std::string())).second)
          << sprite << " repeats a face of its skin";
    }
  // Read again as raw JSON to get at each skin's background entry.
  const auto whole = nlohmann::json::parse(ReadText(kData / "Datas" / "tileSkins.json"));
  for (const char* skin : {"normal", "majiang"}) {
    const std::string bg = whole[skin].value("background", std::string());
    EXPECT_TRUE(fs::exists(kData / (bg + ".svg"))) << bg;
  }
  EXPECT_TRUE(fs::exists(kData / "Textures" / "tiles" / "tile_mask.svg"));
}

TEST(LevelCheckTool, PassesTheShippedLayoutsAndFailsABadOne) {
  const fs::path tool = fs::path(TM_BINARY_DIR) / "tools" / "levelcheck" / "levelcheck";
  ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build the levelcheck target";
  // Gives the tool's exit code with its output in out, or -1 if it could not be started or did not
  // exit normally, so a crash cannot pass for an exit code of 1.
  auto run = [&](const std::string& args, std::string& out) {
    // Error output joins standard output, so failure messages are found in the same string.
    FILE* p = popen((tool.string() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    out.clear();
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    // Called once the output has been read to its end; closing sooner could cut off a tool that is
    // still writing.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  for (int i = 0; i < 5; ++i) {
    const fs::path layout = kData / "Datas" / ("tripleLevel_" + std::to_string(i) + ".json");
    ASSERT_EQ(run(layout.string(), out), 0) << out;
    EXPECT_NE(out.find("PASS"), std::string::npos) << out;
    // One index per tile, replaying to a cleared board.
    const auto at = out.find("taps:");
    ASSERT_NE(at, std::string::npos) << out;
    // Skips the five characters of "taps:" and stops at the line's end: with at = 10 and the
    // newline at 22, 22 - 10 - 5 = 7 characters remain. Without a newline the length is huge and
    // substr cuts it at the end of the text.
    std::istringstream taps(out.substr(at + 5, out.find('\n', at) - at - 5));
    std::vector<int> seq;
    for (int t; taps >> t;) seq.push_back(t);
    const auto board = Level(i);
    EXPECT_TRUE(Replays(game::BuildLayout(board.checkerboardOfPieces), seq)) << "level " << i;
  }

  // The process id keeps test runs going on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("levelcheck_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool reads it.
  std::ofstream(dir / "short.json")
      << R"({"CheckerboardOfPieces":[{"Type":"Tile01","LayerIndex":0,"X":-51,"Y":-57,"Width":102,"Height":114,)"
         R"("InitPositionX":0,"InitPositionY":0}]})";
  EXPECT_EQ(
      run("--skins " + (kData / "Datas" / "tileSkins.json").string() + " " + (dir / "short.json").string(),
          out),
      1)
      << out;
  EXPECT_NE(out.find("Tile01 x1"), std::string::npos) << out;
  EXPECT_NE(out.find("FAIL"), std::string::npos) << out;
  // A layout that cannot be read gives the same exit code as one that fails its checks.
  EXPECT_EQ(run((dir / "missing.json").string(), out), 1) << out;
  // The checks since the directory was made are EXPECTs, which do not return early, so a failed
  // one still gets here.
  fs::remove_all(dir);
}
