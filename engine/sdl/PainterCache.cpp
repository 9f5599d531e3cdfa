// The caches' budget, and forgetting every raster. The budget follows the target's size (a phone's
// native size needs several full-screen layers of rasters) unless the painter's owner hands one in from
// the player's setting (StoredCacheBudget in engine/sdl/Sdl.h); the painter reads no setting.
#include <algorithm>
#include <cstddef>

#include "engine/sdl/Painter.h"

namespace eng::sdl {

void Painter::SetCacheBudget(std::size_t bytes) {
  budgetSet_ = true;
  applyBudget(std::max<std::size_t>(bytes, 8u << 20));
}

void Painter::applyBudget(std::size_t bytes) {
  if (bytes == budget_) return;
  budget_ = bytes;
  sprites_.SetBounds(kMaxSprites, bytes / 8 * 5);
  labels_.SetBounds(kMaxLabels, bytes / 8 * 2);
  solids_.SetBounds(kMaxSolids, bytes / 8);
}

void Painter::Clear() {
  sprites_.Clear();
  labels_.Clear();
  solids_.Clear();
  labelMemo_.clear();
  itemMemo_.clear();
  cur_.clear();
  prev_.clear();
  dot_.Destroy();
  dot_ = {};
  base_.reset();
  baseKnown_ = false;
  baseDirty_.clear();
  full_ = true;
}

}  // namespace eng::sdl
