/*
 * Turns real elapsed seconds into whole ticks and picks the pause after a frame; After leaves the
 * wait it grants in waited_, which widens the cap of the next Owe once.
 */
#include "engine/loop/FramePacer.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Engine.h"

namespace eng {

int FramePacer::Owe(double elapsed) {
  owed_ += std::min(std::max(0.0, elapsed), waited_ + 0.1);
  waited_ = 0;
  // Rounding up leaves owed_ negative: 0.03 s gives 2 ticks and carries about -0.0033 s.
  const int ticks = static_cast<int>(std::floor(owed_ / Engine::kFixedDt + 0.5));
  owed_ -= ticks * static_cast<double>(Engine::kFixedDt);
  return ticks;
}

FramePacer::Pause FramePacer::After(double spent, const WakePlan& plan, int targetFrameRate) {
  Pause p;
  // A wake within a frame is the next frame.
  if (!plan.everyFrame && plan.wait >= Engine::kFixedDt) {
    waited_ = std::min(plan.wait, kMaxWait);
    p.wait = waited_;
    return p;
  }
  const double frame = 1.0 / std::max(1, targetFrameRate);
  if (spent < frame) p.sleep = frame - spent;
  return p;
}

}  // namespace eng
