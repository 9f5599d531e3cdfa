#include "home/TapFeedback.h"

#include "engine/core/Input.h"
#include "engine/tween/Tween.h"
#include "tiles/TripleTile.h"

namespace {

void Wobble(eng::Node* tile) {
  // Rotation only: a covered tile may be moved by the board (a shuffle) while it wobbles.
  if (tile->rt.rotation != 0.f) return;  // wobbling already
  constexpr float step = CoveredTileShake::kSeconds / 4;
  constexpr float d = CoveredTileShake::kDegrees;
  auto s = eng::tween::Sequence();
  s.Append(eng::tween::Rotate(tile, d, step).SetEase(eng::EaseType::OutSine))
      .Append(eng::tween::Rotate(tile, -d, step * 2).SetEase(eng::EaseType::InOutSine))
      .Append(eng::tween::Rotate(tile, 0.f, step).SetEase(eng::EaseType::InSine))
      .SetReducible()  // a shake: still under calm motion
      .SetTarget(tile);
}

}  // namespace

void ShakeCoveredTilesOnTap(eng::Owner owner) {
  eng::Input::Get().onRefusedTap.Add(
      [](eng::Node* n) {
        auto* tile = n ? n->get<TripleTile>() : nullptr;
        if (tile && tile->isCovered) Wobble(n);
      },
      std::move(owner));
}
