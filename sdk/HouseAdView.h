#pragma once
// The house ad on screen: the screen template UIPrefab/UIHouseAd, drawn above every layer of the game
// by its own canvas. It shows one creative, counts down, then offers btn_CloseAd.
//
//   go_Creatives/<creative>  the artwork (one child per creative; the others stay hidden); a tap on
//                            it is a click
//   go_Countdown             spr_CountdownRing (radial fill, empties with the time) and tx_Countdown
//                            (whole seconds left, rounded up)
//   btn_CloseAd              hidden until the countdown ends
//   go_RewardHint, go_RewardDone   rewarded ads only: before and after the countdown
//
// The screen is a modal (engine/core/Modal.h): nothing under it takes a key, a tap or the focus ring,
// and the back key is btn_CloseAd once that shows (before, it does nothing).
//
// Build answers none when the template or its close button is missing, so the caller can report a
// display failure instead of showing an ad nobody can close.
#include <functional>
#include <string>

#include "engine/core/Image.h"
#include "engine/core/Text.h"

namespace sdk {

class HouseAdView : public eng::Component {
 public:
  static constexpr const char* kTemplate = "UIPrefab/UIHouseAd";

  static HouseAdView* Build(eng::Node* parent, bool rewarded, const std::string& creative, double seconds);

  double countdown = 3;
  double remaining = 3;
  bool rewarded = false;
  bool finished = false;
  std::function<void()> onCountdownEnd;
  std::function<void()> onClose;
  std::function<void()> onClick;

  eng::Text* countdownText = nullptr;
  eng::Image* countdownRing = nullptr;
  eng::Node* countdownNode = nullptr;
  eng::Node* closeButton = nullptr;
  eng::Node* rewardHint = nullptr;
  eng::Node* rewardDone = nullptr;

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return !finished; }

 private:
  void ShowTime();
  bool shown_ = false;
};

}  // namespace sdk
