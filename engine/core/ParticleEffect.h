#pragma once
// A small particle emitter; positions are in the node's local space.
//
//   auto* fx = node->add<eng::ParticleEffect>();
//   fx->sprite = "star";
//   fx->burst = 12;
//   fx->rate = 0;
//   fx->Play();   // 12 at once, and no more
//
// Play emits the burst at once and then rate particles a second for duration seconds (for ever with
// loop); each lives lifetime seconds. The particles move in Update, so only while the node is active.
// Directions, speeds and spins are drawn from Random::Shared(). A clone starts stopped and empty.
// Under reduced motion (Motion.h) its particles do not move and fade within
// Motion::kCalmParticleSeconds; the same random draws are made, so the shared stream stays as it was.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace eng {

class ParticleEffect : public Component {
 public:
  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1, size = 20, rotation = 0, spin = 0;
  };
  // Emitter settings.
  std::string sprite;
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  float duration = 1.f;  // seconds of emission
  bool loop = false;
  float rate = 30.f;  // particles per second
  int burst = 0;      // particles emitted at once on Play
  float lifetime = 0.8f;
  float speedMin = 100, speedMax = 300;  // px per second
  float sizeStart = 24, sizeEnd = 8;
  float gravity = 0;   // px per second^2, downwards
  float spread = 360;  // degrees around straight up
  bool playOnAwake = false;

  void Play();
  void Stop(bool clear = false);
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kParticles | kAnimates; }
  bool IsAnimating() const override { return IsPlaying(); }
  std::unique_ptr<Component> Clone() const override;

 private:
  bool emitting_ = false;
  float elapsed_ = 0, carry_ = 0;
  std::vector<Particle> particles_;
  void Emit();
};

}  // namespace eng
