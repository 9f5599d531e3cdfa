#pragma once
// One-shot timers and node-scoped repeating schedules on the virtual clock. The frame loop calls, every
// frame: TimerUtility::Get().Update(dt), NodeSchedules::Get().Update(dt), then the tween manager.
//
// Within one Update, callbacks run in due-time order, ties in registration (scheduling) order. A timer or
// schedule added by a callback is not run in the same pass, even with delay 0: it runs in a later Update.
#include <cstddef>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/core/Node.h"
#include "engine/core/Owner.h"

namespace eng {

class TimerUtility {
 public:
  static TimerUtility& Get();

  // Calls cb once, delaySeconds from now (negative counts as 0). Ids start at 1; 0 is never an id.
  // With an owner (Owner.h), the timer never fires once the owner is gone; an owner already gone
  // registers nothing and answers 0.
  int Register(float delaySeconds, std::function<void()> cb, Owner owner = {});
  bool Cancel(int id);  // false when the id is unknown or already fired
  // Every one-shot timer of the app. Node schedules are left alone.
  void CancelAll();
  void Update(float dt);

  // Seconds until the next one-shot timer or node schedule is due (0 when overdue, +inf when none).
  double NextDue() const;
  std::size_t Pending() const { return timers_.size(); }
  double Now() const { return now_; }

 private:
  TimerUtility() = default;
  using Key = std::pair<double, int>;  // due time, id
  double now_ = 0;
  int nextId_ = 1;
  struct Waiting {
    std::function<void()> cb;
    Owner owner;
  };
  std::map<Key, Waiting> timers_;
  std::unordered_map<int, double> due_;
};

// Repeating callbacks owned by a node: they stop for good when the node is destroyed.
class NodeSchedules {
 public:
  static NodeSchedules& Get();

  // First call firstDelay from now, then every interval. When a frame skips over several due times the
  // callback runs once and the missed calls are dropped. interval <= 0: every Update.
  // Returns 0 (no schedule) for a null or destroyed owner.
  int Schedule(Node* owner, float firstDelay, float interval, std::function<void()> cb);
  bool Cancel(int id);
  int CancelAll(const Node* owner);
  void Clear();  // every schedule of every node (app shutdown, tests)
  void Update(float dt);

  double NextDue() const;  // seconds until the next live schedule is due, +inf when none
  std::size_t Count() const { return entries_.size(); }
  double Now() const { return now_; }

 private:
  NodeSchedules() = default;
  struct Entry {
    NodeHandle owner;
    double due = 0;
    double interval = 0;
    std::function<void()> cb;
  };
  double now_ = 0;
  int nextId_ = 1;
  std::map<int, Entry> entries_;  // by id: also the scheduling order
};

}  // namespace eng
