#pragma once
#include <cstdint>
#include <vector>

#include "tiles/rules/TileRules.h"

namespace game {

// Searches for a sequence of taps that clears a layout under the board's rules: eight slots,
// covering, no props. Depth first, trying taps that complete a triple first, then those that make a
// completable pair, with memoisation on the set of tapped tiles (the row follows from it: each type
// holds its tapped count modulo three).
struct TileSolveOptions {
  std::uint64_t maxStates = 4'000'000;  // distinct states before giving up
};

struct TileSolveResult {
  enum class Outcome { Solved, Unsolvable, GaveUp };
  Outcome outcome = Outcome::Unsolvable;
  std::vector<int> taps;  // tile indices (allTripleTileOfPiece order) when solved
  std::uint64_t states = 0;
  bool solved() const { return outcome == Outcome::Solved; }
};

TileSolveResult SolveTiles(const TileLayout& layout, const TileSolveOptions& options = {});

}  // namespace game
