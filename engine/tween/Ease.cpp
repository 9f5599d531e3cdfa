/*
 * Computes eased progress from linear progress with one closed formula per curve, and maps curves
 * to and from their names through one table. Evaluate clamps its input first, so the formulas see
 * only values from 0 to 1. The families with a power share three helpers, and the bounce curves
 * are all built from OutBounce by mirroring and halving. Parse and Name both use the enum value as
 * the table index.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace eng::Ease {
namespace {

constexpr float kBack = 1.70158f;
// The two halves of InOutBack run at double speed and use this larger constant, about 2.595.
constexpr float kBackInOut = kBack * 1.525f;
// The sine argument is t * 10 times this, so one full wave takes 3 / 10 = 0.3 of the curve. For
// InOutElastic, with t * 20, it takes 4.5 / 20 = 0.225.
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Four parabolas that meet at height 1. The first reaches 1 at t = 1 / 2.75; the later ones are
// centred on 1.5 / d, 2.25 / d and 2.625 / d, with low points at 0.75, 0.9375 and 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Powers for the polynomial families; InOut halves use the mirrored form.
float InPow(float t, int p) { return std::pow(t, static_cast<float>(p)); }
// InPow turned around both axes: for t = 0.5 and p = 2 it gives 1 - 0.25 = 0.75.
float OutPow(float t, int p) { return 1 - std::pow(1 - t, static_cast<float>(p)); }
// The factor 2^(p-1) makes the first half end at 0.5, where the second begins: for p = 3, 4 *
// 0.125 = 0.5.
float InOutPow(float t, int p) {
  return t < 0.5f ? std::pow(2.f, static_cast<float>(p - 1)) * std::pow(t, static_cast<float>(p))
                  : 1 - std::pow(-2 * t + 2, static_cast<float>(p)) / 2;
}

// Must stay in the order of EaseType, as the position is the enum value.
constexpr std::array<std::string_view, kCount> kNames = {
    "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce",
};

}  // namespace

float Evaluate(EaseType type, float t) {
  // Also keeps the Circ curves real: past 1 they would take the root of a negative number.
  t = std::clamp(t, 0.f, 1.f);
  switch (type) {
    case EaseType::Linear:
      return t;
    case EaseType::InSine:
      return 1 - std::cos(t * kPi / 2);
    case EaseType::OutSine:
      return std::sin(t * kPi / 2);
    case EaseType::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case EaseType::InQuad:
      return InPow(t, 2);
    case EaseType::OutQuad:
      return OutPow(t, 2);
    case EaseType::InOutQuad:
      return InOutPow(t, 2);
    case EaseType::InCubic:
      return InPow(t, 3);
    case EaseType::OutCubic:
      return OutPow(t, 3);
    case EaseType::InOutCubic:
      return InOutPow(t, 3);
    case EaseType::InQuart:
      return InPow(t, 4);
    case EaseType::OutQuart:
      return OutPow(t, 4);
    case EaseType::InOutQuart:
      return InOutPow(t, 4);
    case EaseType::InQuint:
      return InPow(t, 5);
    case EaseType::OutQuint:
      return OutPow(t, 5);
    case EaseType::InOutQuint:
      return InOutPow(t, 5);
    case EaseType::InExpo:
      // The end is pinned because the formula gives 2^-10, about 0.001, at t = 0 and would leave a
      // small jump.
      return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
    case EaseType::OutExpo:
      return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case EaseType::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case EaseType::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case EaseType::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case EaseType::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case EaseType::InBack:
      // Dips below 0 before it rises: at t = 0.4 the result is about -0.1. OutBack mirrors this
      // and peaks near 1.1 at t = 0.6.
      return (kBack + 1) * t * t * t - kBack * t * t;
    case EaseType::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case EaseType::InOutBack: {
      constexpr float c = kBackInOut;
      if (t < 0.5f) return (4 * t * t * ((c + 1) * 2 * t - c)) / 2;
      float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    case EaseType::InElastic:
      if (t == 0 || t == 1) return t;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
    case EaseType::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
    case EaseType::InOutElastic:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2 + 1;
    case EaseType::InBounce:
      return 1 - OutBounce(1 - t);
    case EaseType::OutBounce:
      return OutBounce(t);
    case EaseType::InOutBounce:
      // Both halves give 0.5 at t = 0.5, so they join without a step.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum, which is treated as Linear.
  return t;
}

// Exact and case-sensitive: "outback" finds nothing.
std::optional<EaseType> Parse(std::string_view name) {
  for (int i = 0; i < kCount; ++i)
    if (kNames[i] == name) return static_cast<EaseType>(i);
  return std::nullopt;
}

std::string_view Name(EaseType type) {
  // The range check covers values cast from outside the enum. The view returned points at static
  // text, so callers may keep it.
  int i = static_cast<int>(type);
  return i >= 0 && i < kCount ? kNames[i] : std::string_view{"Linear"};
}

}  // namespace eng::Ease
