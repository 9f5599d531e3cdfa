#pragma once
// Turns its element clockwise, one full turn every 3 s, without end:
//
//   "components": [{"type": "EndlessSpinner", "spinEnabled": true}]
//
// When it starts with spinEnabled set, the rotation is reset to zero; each turn goes on from where the
// last one ended, linearly. With spinEnabled clear it stays still. It keeps the window drawing while
// it turns, so it belongs on screens that are shown for a moment, not on idle ones.
#include "engine/core/Node.h"

class EndlessSpinner : public eng::Component {
 public:
  static constexpr float kTurnSeconds = 3.f;
  static constexpr float kTurnDegrees = -360.f;  // clockwise: the rotation counts counter-clockwise

  bool spinEnabled = false;

  void Start() override;
  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return spinning_; }
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  bool spinning_ = false;
};
