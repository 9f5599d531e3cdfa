#pragma once
// Fades and gates a whole subtree: its alpha multiplies into every graphic below, interactable off
// keeps the buttons below from clicking, and blocksRaycasts off lets taps pass through the subtree's
// graphics to what lies behind. Nested groups combine; a disabled group counts for nothing.
//
//   auto* g = panel->add<eng::CanvasGroup>();
//   g->alpha = 0;              // tween::Fade(g, 1, 0.2f) brings it in
//   g->interactable = false;   // until it has faded in
#include <memory>

#include "engine/core/Node.h"

namespace eng {

class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  unsigned kindBits() const override { return kGroup; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }
};

}  // namespace eng
