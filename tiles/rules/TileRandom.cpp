/*
 * Expands one seed into four state words and draws raw, bounded and fractional numbers from them
 * through Next, so the order of the calls decides what each caller gets.
 */
#include "tiles/rules/TileRandom.h"

namespace game {

namespace {

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t TileRandom::SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

TileRandom::TileRandom(std::uint64_t seed) {
  for (std::uint64_t& s : s_) s = SplitMix(seed);
}

std::uint64_t TileRandom::Next() {
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] changes below, since the step needs its old value.
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

std::size_t TileRandom::Below(std::size_t n) {
  // Returns without drawing, so the stream does not move.
  if (n <= 1) return 0;
  const std::uint64_t bound = n;
  // 2^64 mod n: raw values below it would make the first answers one draw likelier.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    // For n = 6 the threshold is 4, so raw values 0 to 3 are drawn again.
    const std::uint64_t r = Next();
    if (r >= threshold) return static_cast<std::size_t>(r % bound);
  }
}

double TileRandom::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

}  // namespace game
