#pragma once
// Clips drawing and taps of its subtree to its node's rect (its bounds on the canvas, so a rotated
// mask clips to the box around it). Nested masks clip to where they overlap.
//
//   viewport->add<eng::RectMask>();   // a scroll list's rows show only inside the viewport
#include <memory>

#include "engine/core/Node.h"

namespace eng {

class RectMask : public Component {
 public:
  unsigned kindBits() const override { return kMask; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask>(*this); }
};

}  // namespace eng
