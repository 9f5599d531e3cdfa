#pragma once
// Turns its node at a constant speed (spinners, rays), in its Update: only while the node is active
// and the component enabled; it keeps the loop drawing meanwhile.
//
//   spinner->add<eng::Spin>()->degreesPerSecond = -360;   // clockwise, a turn a second
#include <memory>

#include "engine/core/Node.h"

namespace eng {

class Spin : public Component {
 public:
  float degreesPerSecond = -180.f;
  void Update(float dt) override {
    node()->rt.rotation += degreesPerSecond * dt;
    Node::markChanged();
  }
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return enabled; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Spin>(*this); }
};

}  // namespace eng
