#pragma once
// A row of up to three stars shown one after another:
//
//   "components": [{"type": "StarSequence", "starFX": ["Star0", "Star1", "Star2"], "starCount": 3,
//                   "interval": 0.5}]
//
// Reset hides the stars and waits one interval; then each interval shows the next star until starCount
// show, and one interval after the last one the sequence ends. It resets when it starts and on a press
// of the down-arrow key. The latest sequence made is myStarFxController.
#include <array>
#include <string>

#include "engine/core/Node.h"

class StarSequence : public eng::Component {
 public:
  static constexpr int kMaxStars = 3;
  static constexpr float kDueSlack = 1e-4f;

  std::array<eng::Node*, kMaxStars> starFX{};
  int starCount = kMaxStars;
  int shownCount = 0;
  float interval = 0.5f;
  float timer = 0.f;
  bool finished = false;
  std::array<std::string, kMaxStars> starPaths{"Star0", "Star1", "Star2"};
  inline static StarSequence* myStarFxController = nullptr;

  StarSequence() { myStarFxController = this; }
  ~StarSequence() override { OnDestroy(); }
  void Reset();
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return !finished; }
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  void Bind();
  bool bound_ = false;
};
