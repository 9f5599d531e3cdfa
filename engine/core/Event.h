#pragma once
// A multicast event: listeners are called in the order added; the id Add returns removes one.
//
//   eng::Event<int> changed;
//   changed.Add([this](int v) { Show(v); }, node());   // dies with the node
//   changed.Invoke(3);
//
// A listener added with an owner (see Owner.h) is dropped once its owner is gone, and is never called
// after that; an owner already gone makes the add a no-op (id 0). Listeners may add, remove or end
// listeners while the event is invoked: the ones present when it started are called, unless their
// owner ended meanwhile.
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/Owner.h"

namespace eng {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn f, Owner owner = {}) {
    if (!owner.Alive()) return 0;
    listeners_.push_back({next_, std::move(f), std::move(owner)});
    return next_++;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.id == id; });
  }
  void RemoveAll() { listeners_.clear(); }
  // Live listeners only.
  std::size_t size() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += l.owner.Alive() ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) const {
    std::erase_if(listeners_, [](auto& l) { return !l.owner.Alive(); });
    auto copy = listeners_;  // listeners may change the list while being called
    for (auto& l : copy)
      if (l.owner.Alive()) l.fn(args...);  // an earlier listener may have ended this one's owner
  }

 private:
  struct Listener {
    int id;
    Fn fn;
    Owner owner;
  };
  mutable std::vector<Listener> listeners_;
  int next_ = 1;
};

}  // namespace eng
