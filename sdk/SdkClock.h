#pragma once
// The outside services' own clock. A real SDK finishes its work on its own threads and calls back
// later; the stand-ins do the same on the virtual clock:
//
//   sdk::SdkClock::After(0.5, [] { ...deliver the answer... });
//
// Work runs on the main thread in the frame loop's schedule step, in due order. It hangs on the
// services' own node (kept across scenes), so the game's CancelAll of one-shot timers never reaches
// it, as it never reaches a real SDK; destroying every scene object (tests) drops it. Work filed by a
// callback runs in a later frame at the earliest. An owner (eng::Owner) that is gone by then drops
// the work.
#include <functional>

#include "engine/core/Node.h"
#include "engine/core/Owner.h"

namespace sdk {

class SdkClock {
 public:
  static void After(double seconds, std::function<void()> fn, eng::Owner owner = {});
  // The node the services draw and schedule on, made (and kept across scenes) on first use.
  static eng::Node* ServicesNode();
};

}  // namespace sdk
