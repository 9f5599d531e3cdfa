/*
 * Turns its node at a steady speed while a flag, copied from spinEnabled in Start, is set.
 */
#include "ui/widgets/EndlessSpinner.h"

void EndlessSpinner::Start() {
  spinning_ = spinEnabled;
  if (!spinning_) return;
  node()->rt.rotation = 0.f;
  eng::Node::markChanged();
}

void EndlessSpinner::Update(float dt) {
  if (!spinning_) return;
  // The speed is -360 / 3 = -120 degrees a second, so a 0.5 s frame adds -60.
  node()->rt.rotation += kTurnDegrees / kTurnSeconds * dt;
  eng::Node::markChanged();
}

std::unique_ptr<eng::Component> EndlessSpinner::Clone() const {
  auto c = std::make_unique<EndlessSpinner>();
  c->spinEnabled = spinEnabled;
  return c;
}
