#pragma once
#include "engine/core/Owner.h"

// A tap on a tile that others still cover gives it a small shake, so the player sees the tap arrived
// and was refused. Listens while owner lives.
void ShakeCoveredTilesOnTap(eng::Owner owner);

// How the shake goes: a wobble of the tile's rotation, back to upright at the end.
struct CoveredTileShake {
  static constexpr float kDegrees = 7.f;
  static constexpr float kSeconds = 0.3f;
};
