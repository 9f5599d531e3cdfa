#pragma once
// A decorative tea-cup ride: a platform, a teapot on it and the cups around it, each turning about the
// vertical axis every frame: the platform at rideSpeed degrees per second, the teapot the other way at
// half speed, each cup the platform's way at one and a half times.
//
//   "components": [{"type": "TeaCupController", "platform": "spr_Platform", "teaPot": "spr_TeaPot",
//                   "teaCups": ["spr_Cup1", "spr_Cup2"], "rideSpeed": 15}]
//
// The screen is flat, so a turn about the vertical axis shows as the element's width: its horizontal
// scale follows the cosine of its angle (the back side shows mirrored). Angles are kept per element,
// in degrees, counter-clockwise seen from above.
#include <string>
#include <vector>

#include "engine/core/Node.h"

class TeaCupController : public eng::Component {
 public:
  static constexpr float kTeaPotFactor = -0.5f, kTeaCupFactor = 1.5f;

  eng::Node* platform = nullptr;
  eng::Node* teaPot = nullptr;
  std::vector<eng::Node*> teaCups;
  float rideSpeed = 15.f;
  // Paths below this node, resolved when the ride starts.
  std::string platformPath, teaPotPath;
  std::vector<std::string> teaCupPaths;

  // The angle an element has turned so far (0 for one that is not part of the ride).
  float AngleOf(const eng::Node* element) const;

  void Start() override;
  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return true; }
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  struct Turning {
    eng::NodeHandle node;
    float factor = 1, angle = 0, width = 1;  // factor: of rideSpeed
  };
  void Add(eng::Node* n, float factor);
  std::vector<Turning> turning_;
  bool started_ = false;
};
