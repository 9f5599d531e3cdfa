#pragma once
#include <cstdint>
#include <random>

namespace eng {

// The one random source of a run. Seeded from --seed so the same seed and taps replay a game.
class Random {
 public:
  static Random& Shared();
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  // Uniform in [min, max).
  float Range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(gen_);
  }
  // Uniform integer in [min, max), as game scripts expect; min when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(gen_);
  }
  double Value() { return std::uniform_real_distribution<double>(0, 1)(gen_); }
  std::mt19937_64& engine() { return gen_; }

 private:
  std::mt19937_64 gen_{0x5EEDu};
};

}  // namespace eng
