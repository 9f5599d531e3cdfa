#pragma once
// Calm motion, the player's switch: shakes stand still and bursts become a short fade where they start.
// Durations, callbacks and random draws stay exactly as they are, so play keeps every timing.
//
// Global, main thread only; the player's setting sets it. What each kind of motion does under it is
// said where that motion lives (Tween.h for tweens, ParticleEffect.h for bursts).
namespace eng {

class Motion {
 public:
  static bool Reduced();
  static void SetReduced(bool reduced);
  // The longest a calm particle lives, seconds.
  static constexpr float kCalmParticleSeconds = 0.3f;
};

}  // namespace eng
