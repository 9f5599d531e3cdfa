#pragma once
// A multicast event: listeners are called in the order added; the id Add returns removes one.
//
//   eng::Event<int> changed;
//   changed.Add([this](int v) { Show(v); }, node());   // dies with the node
//   changed.Invoke(3);
//
// A listener added with an owner (see Owner.h) is dropped once its owner is gone, and is never called
// after that; an owner already gone makes the add a no-op (id 0). Listeners may add, remove or end
// listeners while the event is invoked, the event itself included: the ones present when it started
// are called, unless their owner ended meanwhile. An invoke allocates nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Owner.h"

namespace eng {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  Event() = default;
  // A copy has the same listeners, each its own copy; it is not being invoked.
  Event(const Event& o) { *this = o; }
  Event& operator=(const Event& o) {
    if (this == &o) return *this;
    listeners_.clear();
    for (auto& l : o.listeners_)
      if (l->removed == kNever) listeners_.push_back(std::make_unique<Listener>(*l));
    next_ = o.next_;
    return *this;
  }
  int Add(Fn f, Owner owner = {}) {
    if (!owner.Alive()) return 0;
    listeners_.push_back(
        std::make_unique<Listener>(Listener{next_, std::move(f), std::move(owner), serial_}));
    return next_++;
  }
  void Remove(int id) {
    for (auto& l : listeners_)
      if (l->id == id && l->removed == kNever) l->removed = serial_;
    sweep();
  }
  void RemoveAll() {
    for (auto& l : listeners_)
      if (l->removed == kNever) l->removed = serial_;
    sweep();
  }
  // Live listeners only.
  std::size_t size() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += l->removed == kNever && l->owner.Alive() ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) const {
    sweep();
    // The serial tells who was there at the start: added before it and not removed before it.
    const std::uint64_t start = ++serial_;
    const std::size_t n = listeners_.size();
    ++depth_;
    try {
      // Listeners live on the heap, so one added meanwhile moves no function that is running.
      for (std::size_t i = 0; i < n; ++i) {
        const Listener* l = listeners_[i].get();
        if (l->added < start && l->removed >= start && l->owner.Alive()) l->fn(args...);
      }
    } catch (...) {
      --depth_;
      sweep();
      throw;
    }
    --depth_;
    sweep();
  }

 private:
  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
  struct Listener {
    int id;
    Fn fn;
    Owner owner;
    std::uint64_t added;             // the serial when added
    std::uint64_t removed = kNever;  // the serial when removed
  };
  // Removed and ended listeners leave the list only while no invoke walks it.
  void sweep() const {
    if (depth_ > 0) return;
    std::erase_if(listeners_, [](auto& l) { return l->removed != kNever || !l->owner.Alive(); });
  }
  mutable std::vector<std::unique_ptr<Listener>> listeners_;
  mutable std::uint64_t serial_ = 0;
  mutable int depth_ = 0;
  int next_ = 1;
};

}  // namespace eng
