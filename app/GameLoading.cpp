/*
 * Shows and hides a waiting overlay through its node's active flag, and steps the picture's angle
 * on updates while it is shown.
 */
#include "app/GameLoading.h"

void GameLoading::ShowLoading() {
  spinAngle = 0;
  spinning = true;
  if (image) image->node()->rt.rotation = 0;
  node()->setActive(true);
  node()->setAsLastSibling();
  eng::Node::markChanged();
}

void GameLoading::HiddenLoading() {
  spinning = false;
  node()->setActive(false);
  eng::Node::markChanged();
}

void GameLoading::Update(float) {
  if (!spinning) return;
  // After 359 the angle returns to 0.
  spinAngle = (spinAngle + 1) % 360;
  // Clockwise on screen, as spinners turn; the node's rotation counts counter-clockwise.
  if (image) image->node()->rt.rotation = static_cast<float>(-spinAngle);
  eng::Node::markChanged();
}
