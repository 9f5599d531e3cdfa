#pragma once
// Owners of deferred work. A timer or a listener added with an owner is dropped once that owner is
// gone, so a callback never reaches an object that no longer exists:
//
//   class Ticker { eng::LifeToken life_; ... };
//   TimerUtility::Get().Register(10.f, [this] { Step(); }, life_);   // never runs after ~Ticker
//   button->onClick.Add([this] { Tap(); }, node());                  // dies with the node
//
// An owner is a node (gone when destroyed), a LifeToken (gone when destroyed or Reset), or any
// weak_ptr/shared_ptr (gone when expired). A default Owner is nobody: the work lives for the app.
// An owner that is already gone when the work is added makes the add a no-op.
#include <memory>

#include "engine/core/Node.h"

namespace eng {

// A handle any object can hold to own timers and listeners. Copying makes a new, separate owner, so
// a copied object never inherits (or ends) the original's work.
class LifeToken {
 public:
  LifeToken() : alive_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : LifeToken() {}
  LifeToken& operator=(const LifeToken&) { return *this; }
  // Ends everything owned so far; the token owns new work from here on.
  void Reset() { alive_ = std::make_shared<char>(0); }
  std::weak_ptr<const void> Watch() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};

class Owner {
 public:
  Owner() = default;
  // A null node counts as an owner already gone.
  Owner(const Node* node) : kind_(Kind::Node), node_(node) {}
  Owner(const LifeToken& token) : kind_(Kind::Weak), weak_(token.Watch()) {}
  template <class T>
  Owner(const std::weak_ptr<T>& w) : kind_(Kind::Weak), weak_(w) {}
  template <class T>
  Owner(const std::shared_ptr<T>& s) : kind_(Kind::Weak), weak_(s) {}

  bool Alive() const {
    switch (kind_) {
      case Kind::None:
        return true;
      case Kind::Node:
        return static_cast<bool>(node_);
      case Kind::Weak:
        return !weak_.expired();
    }
    return false;
  }

 private:
  enum class Kind { None, Node, Weak };
  Kind kind_ = Kind::None;
  NodeHandle node_;
  std::weak_ptr<const void> weak_;
};

}  // namespace eng
