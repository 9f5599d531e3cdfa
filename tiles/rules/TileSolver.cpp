/*
 * Finds an order of taps that clears a tile board by depth-first search with undo or, within the
 * state limit, shows that there is none. Reset turns a snapshot into flat arrays indexed by tile
 * or by type; Run then rejects hopeless boards and starts Dfs. One mutable board serves the whole
 * recursion: AddMoves ranks the legal taps on it, Apply makes one and Undo reverses it, so a
 * failed branch leaves only its entries in the set of visited states. Run needs a Reset before it,
 * because a successful search returns without undoing its taps.
 */
#include "tiles/rules/TileSolver.h"

#include <algorithm>
#include <random>
#include <string>

namespace game {
namespace {

// Open-addressing set of tapped-tile bitmasks, words stored back to back. Reset keeps the buffers.
class StateSet {
 public:
  void Reset(int words) {
    words_ = words;
    count_ = 0;
    hashes_.clear();
    pool_.clear();
    slots_.assign(kStartSlots, kEmpty);
    // Room for as many states as the table takes before it first grows.
    hashes_.reserve(kStartSlots / 2);
    pool_.reserve(kStartSlots / 2 * static_cast<std::size_t>(words));
  }

  // True when the state was new.
  bool Insert(std::uint64_t hash, const std::uint64_t* bits) {
    // At most half the slots are filled, so a probe meets an empty one and ends. With 4096 slots
    // the 2049th insert gives 2049 * 2 = 4098 and doubles the table first.
    if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i] != kEmpty) {
      // Equal hashes do not prove equal states: without comparing the words, a collision would
      // prune a state that was never searched.
      if (hashes_[slots_[i]] == hash && std::equal(bits, bits + words_, &pool_[slots_[i] * words_]))
        return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = static_cast<std::uint32_t>(count_);
    hashes_.push_back(hash);
    pool_.insert(pool_.end(), bits, bits + words_);
    ++count_;
    return true;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  static constexpr std::size_t kStartSlots = std::size_t{1} << 12;
  // Places the state numbers anew from the stored hashes. The states are known to be distinct, so
  // no words are compared; size must be a power of two for the mask to work.
  void Rehash(std::size_t size) {
    slots_.assign(size, kEmpty);
    for (std::size_t s = 0; s < count_; ++s) {
      std::size_t i = hashes_[s] & (size - 1);
      while (slots_[i] != kEmpty) i = (i + 1) & (size - 1);
      slots_[i] = static_cast<std::uint32_t>(s);
    }
  }
  int words_ = 1;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint64_t> pool_;
};

}  // namespace

// The search's state and scratch. Reset lays a board over what the last search left, so buffers
// only grow.
class TileSearch::Search {
 public:
  void Reset(const TileSolveState& state, const TileSolveOptions& options) {
    n_ = static_cast<int>(state.tiles.size());
    words_ = (n_ + 63) / 64;
    maxStates_ = options.maxStates;
    cancel_ = options.cancel;
    if (covers_.size() < static_cast<std::size_t>(n_)) covers_.resize(n_);
    for (int i = 0; i < n_; ++i) covers_[i].clear();
    coverCount_.assign(n_, 0);
    type_.assign(n_, 0);
    removed_.assign(words_ == 0 ? 1 : words_, 0);
    // Type ids in order of first appearance; a level has a handful of types.
    types_.clear();
    for (int i = 0; i < n_; ++i) {
      const std::string& name = state.tiles[i].type;
      std::size_t id = 0;
      while (id < types_.size() && *types_[id] != name) ++id;
      if (id == types_.size()) types_.push_back(&name);
      type_[i] = static_cast<int>(id);
    }
    typeTotal_.assign(types_.size(), 0);
    rowCount_.assign(types_.size(), 0);
    avail_.assign(types_.size(), 0);
    open_ = 0;
    rowSize_ = 0;
    using Place = TileSolveState::Place;
    // Indices out of range and tiles no longer on the board cover nothing, so a snapshot may keep
    // stale entries.
    auto onBoard = [&](int b) { return b >= 0 && b < n_ && state.tiles[b].place == Place::Board; };
    for (int i = 0; i < n_; ++i) {
      const TileSolveState::Tile& t = state.tiles[i];
      switch (t.place) {
        case Place::Board:
          for (int b : t.coveredBy)
            if (onBoard(b) && b != i) {
              covers_[b].push_back(i);
              ++coverCount_[i];
            }
          [[fallthrough]];
        case Place::Temporary:
          ++typeTotal_[type_[i]];
          ++open_;
          break;
        case Place::Row:
          ++typeTotal_[type_[i]];
          ++rowCount_[type_[i]];
          [[fallthrough]];
        case Place::Gone:
          // Tiles that start in the row or gone are marked like tapped ones, which keeps AddMoves
          // from offering them.
          removed_[i >> 6] |= std::uint64_t{1} << (i & 63);
          break;
      }
    }
    // A triple in the row is on its way out.
    for (int& c : rowCount_) {
      // A count of 4 leaves 1, so from here on a type holds at most two in the row.
      c %= kMatchCount;
      rowSize_ += c;
    }
    // The same keys every search: a longer board extends the sequence.
    if (zobrist_.size() < static_cast<std::size_t>(n_)) {
      std::mt19937_64 rng(0x7117e5eedULL);
      zobrist_.resize(n_);
      for (auto& z : zobrist_) z = rng();
    }
    // Starts at 0 although removed_ may hold bits already: those are the same in every state of
    // this search, so only the taps need to tell hashes apart.
    hash_ = 0;
    seen_.Reset(words_ == 0 ? 1 : words_);
    path_.clear();
    path_.reserve(n_);
    free_.reserve(n_);
    moves_.clear();
    moves_.reserve(static_cast<std::size_t>(n_) * 4);
    states_ = 0;
    gaveUp_ = false;
  }

  void Run(TileSolveResult& res) {
    res.outcome = TileSolveResult::Outcome::Unsolvable;
    res.taps.clear();
    res.states = 0;
    if (TileRules::RowFailed(rowSize_)) return;
    for (int total : typeTotal_)
      if (total % kMatchCount != 0) return;  // some tiles can never leave the row
    const bool ok = Dfs();
    res.states = states_;
    if (ok) {
      res.outcome = TileSolveResult::Outcome::Solved;
      res.taps.assign(path_.begin(), path_.end());
    } else {
      res.outcome = gaveUp_ ? TileSolveResult::Outcome::GaveUp : TileSolveResult::Outcome::Unsolvable;
    }
  }

 private:
  struct Move {
    int tile;
    int rank;  // smaller first
    int freed;
    int below;
  };

  bool Dfs() {
    if (static_cast<int>(path_.size()) == open_) return true;
    // A tap only adds bits, so a state met again is no ancestor of this one: its whole subtree has
    // failed already and can be skipped.
    if (!seen_.Insert(hash_, removed_.data())) return false;
    if (++states_ > maxStates_ ||
        ((states_ & 1023) == 0 && cancel_ && cancel_->load(std::memory_order_relaxed))) {
      gaveUp_ = true;
      return false;
    }
    // This state's moves sit on top of its callers' in moves_, and go when it returns.
    const std::size_t begin = moves_.size();
    AddMoves();
    const std::size_t end = moves_.size();
    // Read by index, and the tile copied, because deeper calls append to moves_ and may move its
    // memory.
    for (std::size_t k = begin; k < end; ++k) {
      const int tile = moves_[k].tile;
      Apply(tile);
      if (Dfs()) return true;
      Undo(tile);
      if (gaveUp_) break;
    }
    moves_.resize(begin);
    return false;
  }

  void AddMoves() {
    free_.clear();
    for (int i = 0; i < n_; ++i)
      if (!Removed(i) && coverCount_[i] == 0) free_.push_back(i);
    // Counts the open tiles by type, the candidate itself included; zeroed again below through
    // free_, so avail_ is all zero between calls.
    for (int i : free_) ++avail_[type_[i]];
    const std::size_t begin = moves_.size();
    for (int i : free_) {
      const int t = type_[i], inRow = rowCount_[t];
      const bool completes = inRow == kMatchCount - 1;
      // A completing tap is exempt since its triple leaves the row: with seven tiles held, only
      // such a tap is allowed.
      if (!completes && TileRules::RowFailed(rowSize_ + 1)) continue;  // would fill the row
      // With one in the row and two open, 1 + 2 reaches three: rank 1. None in the row and three
      // open gives 2, one and one gives 3, none with a pair open 4, a lone tile 5.
      int rank;
      if (completes)
        rank = 0;
      else if (inRow + avail_[t] >= kMatchCount)
        rank = inRow == 1 ? 1 : 2;  // the triple is in reach
      else if (inRow == 1)
        rank = 3;
      else
        rank = avail_[t] >= 2 ? 4 : 5;
      int freed = 0;
      for (int a : covers_[i])
        if (coverCount_[a] == 1) ++freed;
      moves_.push_back({i, rank, freed, static_cast<int>(covers_[i].size())});
    }
    for (int i : free_) avail_[type_[i]] = 0;
    // The index as last tie-break makes the order total, so equal boards get their moves in the
    // same order every time.
    std::sort(moves_.begin() + static_cast<std::ptrdiff_t>(begin), moves_.end(),
              [](const Move& a, const Move& b) {
                if (a.rank != b.rank) return a.rank < b.rank;
                if (a.freed != b.freed) return a.freed > b.freed;
                if (a.below != b.below) return a.below > b.below;
                return a.tile < b.tile;
              });
  }

  bool Removed(int i) const { return (removed_[i >> 6] >> (i & 63)) & 1u; }

  void Apply(int i) {
    removed_[i >> 6] |= std::uint64_t{1} << (i & 63);
    hash_ ^= zobrist_[i];
    for (int a : covers_[i]) --coverCount_[a];
    int& c = rowCount_[type_[i]];
    if (c == kMatchCount - 1) {
      c = 0;
      rowSize_ -= kMatchCount - 1;
    } else {
      ++c;
      ++rowSize_;
    }
    path_.push_back(i);
  }

  // Takes back the latest Apply only. A count of 0 can only follow a completed triple, as any
  // other tap leaves 1 or 2; so 0 goes back to 2 and the row regains two tiles.
  void Undo(int i) {
    path_.pop_back();
    int& c = rowCount_[type_[i]];
    if (c == 0) {
      c = kMatchCount - 1;
      rowSize_ += kMatchCount - 1;
    } else {
      --c;
      --rowSize_;
    }
    for (int a : covers_[i]) ++coverCount_[a];
    hash_ ^= zobrist_[i];
    removed_[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
  }

  int n_ = 0, words_ = 0;
  int open_ = 0;  // tiles still to tap: on the board or in the temporary slots
  std::uint64_t maxStates_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  std::vector<std::vector<int>> covers_;  // only the first n_ are the board's
  // coverCount_ and type_ go by tile, the other three by type id.
  std::vector<int> coverCount_, type_, typeTotal_, rowCount_, avail_;
  std::vector<const std::string*> types_;
  int rowSize_ = 0;
  std::vector<std::uint64_t> removed_, zobrist_;
  std::uint64_t hash_ = 0;
  StateSet seen_;
  std::vector<int> path_, free_;
  std::vector<Move> moves_;
  std::uint64_t states_ = 0;
  bool gaveUp_ = false;
};

TileSearch::TileSearch() : search_(std::make_unique<Search>()) {}
// Defined here, where Search is complete, as unique_ptr needs to delete it.
TileSearch::~TileSearch() = default;

const TileSolveResult& TileSearch::Solve(const TileSolveState& state, const TileSolveOptions& options) {
  search_->Reset(state, options);
  search_->Run(result_);
  return result_;
}

void TileSearch::Reserve(const TileSolveState& state) { search_->Reset(state, {}); }

TileSolveResult SolveTiles(const TileLayout& layout, const TileSolveOptions& options) {
  return SolveTilesFrom(StartState(layout), options);
}

TileSolveResult SolveTilesFrom(const TileSolveState& state, const TileSolveOptions& options) {
  TileSearch search;
  return search.Solve(state, options);
}

TileSolveState StartState(const TileLayout& layout) {
  TileSolveState s;
  s.tiles.resize(layout.tiles.size());
  for (std::size_t i = 0; i < layout.tiles.size(); ++i) {
    s.tiles[i].type = layout.tiles[i].type;
    s.tiles[i].coveredBy = layout.covering[i];
  }
  return s;
}

TileSolveState StateOf(const TileBoardState& board, const TileLayout& layout) {
  // coveredBy stays as the layout has it, tapped covers included; Search::Reset drops those that
  // are off the board.
  TileSolveState s = StartState(layout);
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    switch (board.PlaceOf(static_cast<int>(i))) {
      case TileBoardState::Place::Board:
        break;
      case TileBoardState::Place::Row:
        s.tiles[i].place = TileSolveState::Place::Row;
        break;
      case TileBoardState::Place::Eliminated:
        s.tiles[i].place = TileSolveState::Place::Gone;
        break;
    }
  }
  return s;
}

}  // namespace game
