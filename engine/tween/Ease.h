#pragma once
#include <optional>
#include <string_view>

namespace eng {

// The standard Penner curves, as easings.net writes them. Back overshoots by 1.70158.
enum class EaseType {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

namespace Ease {
// Eased progress for t in [0, 1] (clamped). 0 -> 0 and 1 -> 1; Back and Elastic leave [0, 1] in between.
float Evaluate(EaseType type, float t);
// "OutBack" <-> EaseType::OutBack; unknown names give nullopt.
std::optional<EaseType> Parse(std::string_view name);
std::string_view Name(EaseType type);
constexpr int kCount = static_cast<int>(EaseType::InOutBounce) + 1;
}  // namespace Ease

}  // namespace eng
