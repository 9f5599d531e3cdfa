/*
 * Defers work by filing it as a schedule on one engine node that outlives scene changes, and
 * checks the owner both when filing and when firing.
 */
#include "sdk/SdkClock.h"

#include <memory>

#include "engine/loop/Engine.h"
#include "engine/timer/Timer.h"

namespace sdk {

eng::Node* SdkClock::ServicesNode() {
  static eng::NodeHandle node;
  // After every scene object has been destroyed the handle no longer leads to a live node, so a
  // new one is made.
  if (eng::Node* n = node.get(); n && !n->isDestroyed()) return n;
  auto& engine = eng::Engine::Get();
  eng::Node* n = engine.root()->createChild("SdkServices");
  n->stretchToParent();
  engine.KeepAcrossScenes(n);
  node = n->handle();
  return n;
}

void SdkClock::After(double seconds, std::function<void()> fn, eng::Owner owner) {
  if (!owner.Alive() || !fn) return;
  auto& schedules = eng::NodeSchedules::Get();
  // Schedule returns the id only after the lambda is built, so the two share it through this
  // pointer.
  auto id = std::make_shared<int>(0);
  // A schedule that cancels itself on its first call is a one-shot that CancelAll leaves alone.
  *id = schedules.Schedule(ServicesNode(), static_cast<float>(seconds), 3600.f,
                           [id, fn = std::move(fn), owner = std::move(owner)] {
                             eng::NodeSchedules::Get().Cancel(*id);
                             if (owner.Alive()) fn();
                           });
}

}  // namespace sdk
