/*
 * Runs a particle emitter on its node. Play and Update both create particles through Emit, which
 * draws their direction, speed and spin; Update then ages, moves and resizes them and drops the
 * expired.
 */
#include "engine/core/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Motion.h"
#include "engine/util/Random.h"

namespace eng {

// Particles left from an earlier run stay alive; only the emission clock restarts.
void ParticleEffect::Play() {
  emitting_ = true;
  elapsed_ = 0;
  carry_ = 0;
  for (int i = 0; i < burst; ++i) Emit();
  Node::markChanged();
}

void ParticleEffect::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
  Node::markChanged();
}

void ParticleEffect::Emit() {
  auto& rng = Random::Shared();
  // 90 is straight up, so a spread of 60 gives 60 to 120 degrees.
  float ang = (90.f + rng.Range(-spread / 2, spread / 2)) * kPi / 180.f;
  float sp = rng.Range(speedMin, speedMax);
  Particle p;
  p.vel = {std::cos(ang) * sp, std::sin(ang) * sp};
  p.life = lifetime;
  p.size = sizeStart;
  p.spin = rng.Range(-180.f, 180.f);
  // The draws above are made either way, so calm motion leaves the shared random stream as it was.
  if (Motion::Reduced()) {
    p.vel = {};
    p.spin = 0;
    p.life = std::min(lifetime, Motion::kCalmParticleSeconds);
  }
  particles_.push_back(p);
}

void ParticleEffect::Update(float dt) {
  if (emitting_) {
    elapsed_ += dt;
    // carry_ keeps the fraction between frames: rate 30 at dt 1/60 adds 0.5, so every second frame
    // emits one.
    carry_ += rate * dt;
    while (carry_ >= 1) {
      Emit();
      carry_ -= 1;
    }
    if (!loop && elapsed_ >= duration) emitting_ = false;
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.vel.y -= gravity * dt;
    p.pos += p.vel * dt;
    p.rotation += p.spin * dt;
    float t = std::clamp(p.age / p.life, 0.f, 1.f);
    p.size = Lerp(sizeStart, sizeEnd, t);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (IsPlaying()) Node::markChanged();
}

std::unique_ptr<Component> ParticleEffect::Clone() const {
  auto c = std::make_unique<ParticleEffect>(*this);
  // elapsed_ and carry_ are copied too, but Play resets them.
  c->emitting_ = false;
  c->particles_.clear();
  return c;
}

}  // namespace eng
