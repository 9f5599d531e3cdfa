#pragma once
// The merge level's target row: badges joined by connectors, the current target lit.
//
//   row->InitTargetProgress(5, spriteOf(5));   // badges 5, 6, 7, 8, 10; badge 5 lit
//   row->SetCurrentTarget(8, spriteOf(8));     // 5, 6, 7 finished; 8 and its connector lit
//
// The row binds its badges and connectors from its children when it starts (or on Bind()): children
// named "Target_<i>" (with "ActivationBg", "TargetBg" and "TargetSocre" below them and an Animator
// on the badge node) and "Progress_<i>" (with "AnimatorImage" and an Animator), i from 0 in order.
// A value without a badge (9 in a level of 5 to 10) changes nothing.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Text.h"
#include "engine/tween/Animator.h"

struct Target {
  eng::Image* ActivationBg = nullptr;
  eng::Image* TargetBg = nullptr;
  eng::Text* TargetSocre = nullptr;
  eng::Animator* ActivationAnimator = nullptr;
};

struct Progress {
  eng::Image* AnimatorImage = nullptr;
  eng::Animator* ProgressAnimator = nullptr;
};

class GameProgressManager : public eng::Component {
 public:
  static constexpr const char* Activation = "Activation";
  static constexpr const char* Stop = "Stop";

  std::vector<Progress> progresses;
  std::vector<Target> targets;
  std::string FinishTargetSprite;
  int currentTarget = 0;  // kept from the design; the row reads its targets from the calls
  // For every badge but the first: its value -> {badge index -> connector index}.
  std::map<int, std::map<int, int>> targetScoreMapProgress;
  // The lit pairs: badge index -> connector index (-1: none).
  std::map<int, int> currentTargetScoreMapProgress;

  void InitTargetProgress(int fromTargetScore, const std::string& sprite);
  void SetCurrentTarget(int target, const std::string& sprite);
  // The values the badges show, left to right.
  std::vector<int> BadgeValues() const;

  void Bind();
  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  void Light(int badge, int connector, const std::string& sprite);
  void Finish(int badge, int connector);
  bool bound_ = false;
};
