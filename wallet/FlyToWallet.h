#pragma once
// One burst of icons that flies a credit into the wallet. Its icons (qianList) are the children of
// its node. Fly() takes 1.4 s:
//   0.00  the burst appears at the start at scale 0 and grows to 0.5 in 0.15 s while each of its N
//         icons moves out 0.5 units in direction i x 360/N degrees (ease-out quad);
//   0.50  after a 0.35 s hold it flies to walletTarget in 0.4 s, growing to 1 while the icons
//         gather at its centre (ease-in-out quad);
//   0.90  it pulses to 1.15 and back to 1, 0.25 s each way (ease-out circ);
//   1.40  it hides and `landed` runs (the wallet credits the amount and takes the effect back).
// Under calm motion it stands at walletTarget at full size for the same 1.4 s.
// The flight belongs to the effect's node: if the wallet closes meanwhile, nothing lands. A flight
// marked stored carries money the wallet has put in the balance already; it lands all the same.
#include <functional>
#include <vector>

#include "engine/core/Node.h"
#include "engine/tween/Tween.h"

class FlyToWallet : public eng::Component {
 public:
  enum Kind { Cash = 1, Diamond = 2 };
  static constexpr float kBurstSeconds = 0.15f, kHoldSeconds = 0.35f, kFlySeconds = 0.4f,
                         kPulseSeconds = 0.25f;
  static constexpr float kTotalSeconds = kBurstSeconds + kHoldSeconds + kFlySeconds + 2 * kPulseSeconds;
  static constexpr float kSpreadUnits = 0.5f, kBurstScale = 0.5f, kPulseScale = 1.15f;

  std::vector<eng::Node*> qianList;
  eng::Vec3 walletTarget;

  // Takes the node's children as the icons and hides the effect.
  void Bind();
  void Fly(eng::Vec3 start, int kind, float amount, std::function<void(int kind, float amount)> landed);
  bool Flying() const { return flying_; }
  // What the flight in the air carries.
  float amount() const { return amount_; }
  int kind() const { return kind_; }
  // Its amount is in the stored balance already (until the next Fly).
  void MarkStored() { stored_ = true; }
  bool stored() const { return stored_; }

 private:
  void Burst(eng::SequenceHandle& seq);
  bool flying_ = false;
  bool stored_ = false;
  float amount_ = 0.f;
  int kind_ = Cash;
};
