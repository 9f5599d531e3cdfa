#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The random source of the daily board, spelled out here rather than taken from a standard library
// distribution, whose output differs between libraries: every machine draws the same numbers from
// the same seed, so every player gets the same board on the same date.
//
//   game::TileRandom r(seed);
//   std::size_t k = r.Below(open.size());   // uniform in [0, n)
//   double p = r.Unit();                    // uniform in [0, 1)
//
// The seed is spread over the state by splitmix64; the draws are xoshiro256** (Blackman and Vigna).
// Below(n) rejects the few raw values that would favour small results, so each of the n answers is
// equally likely; Unit() takes the top 53 bits. Below(0) answers 0.
namespace game {

class TileRandom {
 public:
  explicit TileRandom(std::uint64_t seed);

  std::uint64_t Next();
  std::size_t Below(std::size_t n);
  double Unit();
  // Fisher and Yates, from the back.
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(i)]);
  }

  // One step of splitmix64 on x: also how a date becomes a seed.
  static std::uint64_t SplitMix(std::uint64_t& x);

 private:
  std::uint64_t s_[4];
};

}  // namespace game
