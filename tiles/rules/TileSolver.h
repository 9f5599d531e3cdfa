#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tiles/rules/TileRules.h"

namespace game {

// Searches for a sequence of taps that clears a board under the board's rules: eight slots,
// covering, no props. Depth first, trying taps that complete a triple first, then those that make a
// completable pair, with memoisation on the set of tapped tiles (the row follows from it: each type
// holds its count at the start plus its tapped count, modulo three).
//
// It solves a layout from its start, or a board in play from a snapshot of it (the tiles left on the
// board with what still lies over each, the row, the temporary slots). The search touches nothing
// but its arguments, so it may run on any thread; `cancel`, when set from another thread, ends it
// within a thousand states as a give-up.
struct TileSolveOptions {
  std::uint64_t maxStates = 4'000'000;  // distinct states before giving up
  const std::atomic<bool>* cancel = nullptr;
};

// A board in play. Tile i is tile i of allTripleTileOfPiece. coveredBy lists the board tiles still
// lying over a board tile (entries that are not on the board are ignored); temporary tiles are open.
// The row's order does not matter to the rules, only how many of each type it holds.
struct TileSolveState {
  enum class Place { Board, Row, Temporary, Gone };
  struct Tile {
    std::string type;
    Place place = Place::Board;
    std::vector<int> coveredBy;
    bool operator==(const Tile&) const = default;
  };
  std::vector<Tile> tiles;
  bool operator==(const TileSolveState&) const = default;
};

struct TileSolveResult {
  enum class Outcome { Solved, Unsolvable, GaveUp };
  Outcome outcome = Outcome::Unsolvable;
  std::vector<int> taps;  // tile indices (allTripleTileOfPiece order) when solved
  std::uint64_t states = 0;
  bool solved() const { return outcome == Outcome::Solved; }
};

// A search kept for board after board: it keeps its buffers between searches, so once it has searched
// a board it searches one of that size again (the same level tap after tap) without allocating.
class TileSearch {
 public:
  TileSearch();
  ~TileSearch();
  TileSearch(const TileSearch&) = delete;
  TileSearch& operator=(const TileSearch&) = delete;
  // As SolveTilesFrom; the answer stays valid until the next Solve.
  const TileSolveResult& Solve(const TileSolveState& state, const TileSolveOptions& options = {});
  // Sizes the buffers for a board like this one, without searching it.
  void Reserve(const TileSolveState& state);

 private:
  class Search;
  std::unique_ptr<Search> search_;
  TileSolveResult result_;
};

TileSolveResult SolveTiles(const TileLayout& layout, const TileSolveOptions& options = {});
// Taps that clear the board from this state; the tile indices are the state's. A row that already
// holds eight tiles has failed: unsolvable.
TileSolveResult SolveTilesFrom(const TileSolveState& state, const TileSolveOptions& options = {});

// The layout before the first tap.
TileSolveState StartState(const TileLayout& layout);
// A board of the rules (no props) after its taps so far.
TileSolveState StateOf(const TileBoardState& board, const TileLayout& layout);

}  // namespace game
