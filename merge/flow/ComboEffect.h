#pragma once
// The merge mode's combo display: a caption and a one- or two-digit number that pop in and out
// over 1.05 s with the combo sound of the count.
//
//   combo->Play(3);   // "Combo" and "3", sound Batter3
//
// Placed on `go_BatterEffect`, it binds its parts by name when it starts: "bg" (backdrop, shaken),
// "Combo" (caption), "NumberOfBatter" with the digit images "one" and "two". The digit sprites are
// `numberSprites` (index = digit), "merge/combo_0" .. "merge/combo_9" unless a template says otherwise.
#include <array>
#include <string>

#include "engine/core/Image.h"
#include "engine/tween/Tween.h"

class ComboEffect : public eng::Component {
 public:
  static constexpr float kSeconds = 1.05f;

  eng::Node* NumberOfBatter = nullptr;
  eng::Node* Combo = nullptr;
  eng::Image* one = nullptr;
  eng::Image* two = nullptr;
  eng::Node* bg = nullptr;
  std::array<std::string, 10> numberSprites;

  ComboEffect();
  // The count as shown: 1 for 0 or less, 99 for 100 or more.
  static int Shown(int count);
  void Play(int count);
  void Bind();
  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  eng::SequenceHandle running_;
  bool bound_ = false;
};

// Shakes a node as the merge mode shakes its background: 0.5 s, strength 5 on both axes, vibrato 10,
// randomness 90, fading out, ease out-exponential.
eng::TweenHandle ShakeBackground(eng::Node* n);
