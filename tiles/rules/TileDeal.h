#pragma once
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tiles/rules/TileRules.h"

// How a triple-tile board is made: tiles placed from pictures of their layers, then types dealt
// backwards from a play order, a random order in which every tile is uncovered when its turn comes,
// with triples handed out along it so that the row never holds more than `maxRow` tiles. That order
// clears the board, so every deal is winnable by construction (the solver still proves it). The level
// tool writes the shipped layouts with it and the daily board is drawn with it.
//
//   auto records = game::PlaceLayers(layers, 112, 125);
//   auto layout = game::BuildLayout(records);
//   std::vector<std::string> types;
//   if (game::DealTypes(plan, game::PlayOrder(layout, rng), types, rng)) ...
//
// Rng is any source with Below(n) (uniform in [0, n)), Unit() (uniform in [0, 1)) and Shuffle(v):
// the level tool keeps the standard library's so the shipped files stay as written, the daily board
// takes game::TileRandom so every machine deals alike. Nothing here keeps state between calls.
namespace game {

struct TileDealPlan {
  int ordinaryTypes = 6;  // Tile01 .. TileNN
  int pigTriples = 0, amountTriples = 0;
  int maxRow = 3;        // the row limit of the dealt play order
  double newRate = 0.3;  // how often the deal opens a new triple while others are open
};

// "Tile01" for 0.
std::string TileTypeName(int i);

// A layer's picture is rows of '#' (a tile) and '.', top row first; layers[k] has LayerIndex k. A
// layer's grid is centred on the board, so layers whose column (row) counts differ in parity sit half
// a tile apart. File order: bottom layer first, rows top to bottom, left to right. Types are empty.
std::vector<TileRecord> PlaceLayers(const std::vector<std::vector<std::string>>& layers, float tileWidth,
                                    float tileHeight);

// A random order in which each tile is uncovered when taken.
template <class Rng>
std::vector<int> PlayOrder(const TileLayout& layout, Rng& rng) {
  const int n = static_cast<int>(layout.tiles.size());
  std::vector<std::vector<int>> covers(n);
  std::vector<int> count(n);
  for (int a = 0; a < n; ++a) {
    count[a] = static_cast<int>(layout.covering[a].size());
    for (int b : layout.covering[a]) covers[b].push_back(a);
  }
  std::vector<int> open, order;
  for (int i = 0; i < n; ++i)
    if (count[i] == 0) open.push_back(i);
  while (!open.empty()) {
    const std::size_t k = rng.Below(open.size());
    const int t = open[k];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    order.push_back(t);
    for (int a : covers[t])
      if (--count[a] == 0) open.push_back(a);
  }
  return order;
}

// Deals types along the play order; false when the deal runs into a dead end (try another order).
template <class Rng>
bool DealTypes(const TileDealPlan& plan, const std::vector<int>& order, std::vector<std::string>& types,
               Rng& rng) {
  const int n = static_cast<int>(order.size()), triples = n / 3;
  std::map<std::string, int> quota;
  quota[std::string(kPigType)] = plan.pigTriples;
  quota[std::string(kAmountType)] = plan.amountTriples;
  const int ordinary = triples - plan.pigTriples - plan.amountTriples;
  if (plan.ordinaryTypes <= 0 || ordinary < 0) return false;
  std::vector<int> extra(plan.ordinaryTypes, 0);
  for (int i = 0; i < ordinary % plan.ordinaryTypes; ++i) extra[i] = 1;
  rng.Shuffle(extra);
  for (int i = 0; i < plan.ordinaryTypes; ++i)
    quota[TileTypeName(i)] = ordinary / plan.ordinaryTypes + extra[i];

  std::map<std::string, int> open;  // type -> tiles of its triple dealt so far (1 or 2)
  int row = 0;
  types.assign(n, "");
  for (int s = 0; s < n; ++s) {
    const int remaining = n - s;
    int need = 0;
    for (auto& [t, c] : open) need += 3 - c;
    for (int cap : {plan.maxRow, kCollectionSlots - 1}) {
      std::vector<std::string> cont, fresh;
      for (auto& [t, c] : open)
        if (c == 2 || row + 1 <= cap) cont.push_back(t);
      if (row + 1 <= cap && need + 2 <= remaining - 1)
        for (auto& [t, q] : quota)
          if (q > 0 && !open.count(t)) fresh.push_back(t);
      if (cont.empty() && fresh.empty()) continue;
      std::string chosen;
      if (!fresh.empty() && (cont.empty() || rng.Unit() < plan.newRate)) {
        int total = 0;
        for (auto& t : fresh) total += quota[t];
        int r = static_cast<int>(rng.Below(static_cast<std::size_t>(total)));
        for (auto& t : fresh)
          if ((r -= quota[t]) < 0) {
            chosen = t;
            break;
          }
        --quota[chosen];
        open[chosen] = 1;
        ++row;
      } else {
        chosen = cont[rng.Below(cont.size())];
        if (++open[chosen] == 3) {
          open.erase(chosen);
          row -= 2;
        } else {
          ++row;
        }
      }
      types[order[s]] = chosen;
      break;
    }
    if (types[order[s]].empty()) return false;
  }
  return open.empty();
}

// How often a player who never looks ahead wins: completes a triple when it can, else adds to a
// pair it can finish, else takes any uncovered tile at random.
template <class Rng>
double GreedyWinRate(const TileLayout& layout, int runs, Rng& rng) {
  const int n = static_cast<int>(layout.tiles.size());
  // Types as small numbers, so a step counts in arrays.
  std::map<std::string, int> ids;
  std::vector<int> typeOf(n);
  for (int i = 0; i < n; ++i)
    typeOf[i] = ids.emplace(layout.tiles[i].type, static_cast<int>(ids.size())).first->second;
  std::vector<int> inRow(ids.size()), avail(ids.size());
  int wins = 0;
  for (int run = 0; run < runs; ++run) {
    TileBoardState board(layout);
    while (!board.Won() && !board.Failed()) {
      std::fill(inRow.begin(), inRow.end(), 0);
      std::fill(avail.begin(), avail.end(), 0);
      for (int t : board.Row()) ++inRow[typeOf[t]];
      std::vector<int> open;
      for (int i = 0; i < n; ++i)
        if (board.CanTap(i)) {
          open.push_back(i);
          ++avail[typeOf[i]];
        }
      std::vector<int> best;
      int bestRank = 9;
      for (int i : open) {
        const int t = typeOf[i];
        const int rank = inRow[t] == 2 ? 0 : inRow[t] + avail[t] >= 3 ? 1 : 2;
        if (rank < bestRank) best.clear(), bestRank = rank;
        if (rank == bestRank) best.push_back(i);
      }
      if (best.empty()) break;
      board.Tap(best[rng.Below(best.size())]);
    }
    wins += board.Won();
  }
  return runs > 0 ? static_cast<double>(wins) / runs : 0.0;
}

}  // namespace game
