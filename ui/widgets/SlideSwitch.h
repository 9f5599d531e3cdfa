#pragma once
// An on/off switch: a track that fills when on and a knob that slides across it.
//
//   auto* sw = node->get<SlideSwitch>();
//   sw->clickSlideSwitch = [](bool on) { UserData::SetMusicOn(on); };
//   sw->SetOn(UserData::MusicOn());  // shows the stored state, tells nobody
//
// Both SetOn and a tap (Toggle) slide over 0.2 s: the track's fill to 1 or 0, the knob's anchored x to
// 40 or 0. Only Toggle calls clickSlideSwitch, at once with the new state. The parts are children
// found by name ("spr_Fill", "spr_Knob"; the tap area is the switch's own button); a missing part
// leaves its half of the look still and the state still flips.
#include <functional>
#include <string>

#include "engine/core/Button.h"
#include "engine/core/Image.h"
#include "engine/tween/Tween.h"

class SlideSwitch : public eng::Component {
 public:
  static constexpr float kSlideSeconds = 0.2f;
  static constexpr float kKnobOnX = 40.f;
  static constexpr float kKnobOffX = 0.f;

  eng::Node* knobTransform = nullptr;
  eng::Image* slideClose = nullptr;
  eng::Button* click = nullptr;
  bool isOn = false;
  std::function<void(bool)> clickSlideSwitch;
  // Where the parts are, below the switch's node.
  std::string knobPath = "spr_Knob", fillPath = "spr_Fill", clickPath;

  bool IsOn() const { return isOn; }
  void SetOn(bool state);
  void Toggle();
  // Finds the parts and binds the tap to Toggle; safe to call more than once.
  void Bind();
  void Start() override { Bind(); }
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  void SlideTo(bool on);
  bool bound_ = false;
  eng::TweenHandle fill_, knob_;
};
