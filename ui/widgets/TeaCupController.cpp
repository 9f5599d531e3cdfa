/*
 * Imitates turning by changing widths. Start resolves the nodes and hands them to Add, which
 * records a handle, a speed factor and the starting width; Update advances the angles and derives
 * the widths from them.
 */
#include "ui/widgets/TeaCupController.h"

#include <cmath>

void TeaCupController::Start() {
  if (started_) return;
  started_ = true;
  eng::Node* n = node();
  if (!platform && !platformPath.empty()) platform = n->find(platformPath);
  if (!teaPot && !teaPotPath.empty()) teaPot = n->find(teaPotPath);
  if (teaCups.empty())
    for (const auto& p : teaCupPaths)
      if (eng::Node* c = n->find(p)) teaCups.push_back(c);
  Add(platform, 1.f);
  Add(teaPot, kTeaPotFactor);
  for (eng::Node* c : teaCups) Add(c, kTeaCupFactor);
}

void TeaCupController::Add(eng::Node* n, float factor) {
  // The x scale at this moment counts as the full width from now on.
  if (n) turning_.push_back({n->handle(), factor, 0.f, n->rt.scale.x});
}

void TeaCupController::Update(float dt) {
  constexpr float kRadians = 3.14159265358979f / 180.f;
  for (auto& t : turning_) {
    eng::Node* n = t.node.get();
    if (!n) continue;
    t.angle += rideSpeed * t.factor * dt;
    // Computed from the stored width, since multiplying the current scale would compound frame
    // after frame. At 60 degrees the width is half, at 180 it is fully mirrored.
    n->rt.scale.x = t.width * std::cos(t.angle * kRadians);
  }
  eng::Node::markChanged();
}

float TeaCupController::AngleOf(const eng::Node* element) const {
  for (const auto& t : turning_)
    if (t.node.get() == element) return t.angle;
  return 0.f;
}

std::unique_ptr<eng::Component> TeaCupController::Clone() const {
  auto c = std::make_unique<TeaCupController>();
  c->rideSpeed = rideSpeed;
  c->platformPath = platformPath;
  c->teaPotPath = teaPotPath;
  c->teaCupPaths = teaCupPaths;
  return c;
}
