#pragma once
#include <cstdint>
#include <limits>
#include <random>

namespace eng {

// The one random source of a run. Seeded from --seed so the same seed and taps replay a game.
//
// The draws are spelled out here rather than taken from <random>'s distributions, whose algorithms
// differ between standard libraries: the browser's libc++ would deal other tiles from the same seed
// than the desktop's libstdc++, and a replay would not play the same. The algorithms are the ones
// libstdc++ uses (its output on the desktop is unchanged, and a test holds them to it): an integer
// range by Lemire's multiply-and-reject on 128 bits, a real one from one 64-bit draw divided by 2^64.
class Random {
 public:
  static Random& Shared();
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  // Uniform in [min, max).
  float Range(float min, float max) {
    if (max <= min) return min;
    return (max - min) * Canonical<float>() + min;
  }
  // Uniform integer in [min, max), as game scripts expect; min when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(Below(span)));
  }
  double Value() { return Canonical<double>(); }
  // Uniform in [0, n) for n > 0: Lemire's method, rejecting the low products that would bias it.
  std::uint64_t Below(std::uint64_t n) {
    unsigned __int128 product = static_cast<unsigned __int128>(gen_()) * n;
    auto low = static_cast<std::uint64_t>(product);
    if (low < n) {
      const std::uint64_t threshold = (0 - n) % n;
      while (low < threshold) {
        product = static_cast<unsigned __int128>(gen_()) * n;
        low = static_cast<std::uint64_t>(product);
      }
    }
    return static_cast<std::uint64_t>(product >> 64);
  }
  std::mt19937_64& engine() { return gen_; }

 private:
  // One draw scaled into [0, 1): a float or double takes fewer bits than the 64 drawn, so one draw
  // serves; a result that rounds up to 1 is put just under it.
  template <class Real>
  Real Canonical() {
    const Real scale = static_cast<Real>(18446744073709551616.0L);  // 2^64
    Real r = static_cast<Real>(gen_()) / scale;
    if (r >= Real(1)) r = Real(1) - std::numeric_limits<Real>::epsilon() / 2;
    return r;
  }
  // mt19937_64 is the same in every library: the standard spells out its algorithm and its 10,000th value.
  std::mt19937_64 gen_{0x5EEDu};
};

}  // namespace eng
