#pragma once
// A one-shot callback on a node's schedules: it dies with the node, and the app-wide CancelAll of
// one-shot timers (which the merge window runs when it closes) leaves it alone. For waits that must
// outlive any screen: the launcher's steps and usage marks, the ads' reloads.
#include <functional>
#include <memory>

#include "engine/timer/Timer.h"

inline int RunOnceOn(eng::Node* owner, float delaySeconds, std::function<void()> fn) {
  auto id = std::make_shared<int>(0);
  *id = eng::NodeSchedules::Get().Schedule(owner, delaySeconds, 3600.f, [id, fn = std::move(fn)] {
    eng::NodeSchedules::Get().Cancel(*id);
    fn();
  });
  return *id;
}
