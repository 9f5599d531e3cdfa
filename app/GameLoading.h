#pragma once
#include "engine/core/Image.h"

// The full-screen spinner overlay screens raise while they wait. The spinner turns one degree per
// frame while the overlay shows.
class GameLoading : public eng::Component {
 public:
  eng::Image* image = nullptr;  // the spinner
  bool spinning = false;
  int spinAngle = 0;  // whole degrees, 0..359

  void ShowLoading();
  void HiddenLoading();

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
};
