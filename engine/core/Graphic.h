#pragma once
// What the draw list draws for its node: the base of Image and Text.
//
// Every enabled graphic of an active node becomes one draw item, tinted by its color and faded by
// the canvas groups above it. A graphic with raycastTarget set catches taps inside its node's rect
// (clipped by the masks above); the tap goes to the nearest button or pointer handler up the tree.
#include "engine/core/Node.h"

namespace eng {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  unsigned kindBits() const override { return kGraphic; }
};

}  // namespace eng
