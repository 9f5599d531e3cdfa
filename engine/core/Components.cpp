/*
 * Implements the vertical layout, the particle effect and three process-wide settings: sorting
 * layers, reduced motion and text language. The layout works when Apply is called, placing
 * children in one pass and then perhaps resizing its own node. Particles run by frame: Play starts
 * emission, Update emits and moves them, and Emit draws from the shared random stream and reads
 * the motion setting. The settings live in function-local statics, so they exist from their first
 * use.
 */
#include "engine/core/Components.h"

#include <algorithm>

#include "engine/util/Random.h"

namespace eng {

namespace {
std::vector<std::string>& layers() {
  static std::vector<std::string> l{"Default", "Normal", "Window", "Window2", "Tip"};
  return l;
}
}  // namespace

const std::vector<std::string>& SortingLayers() { return layers(); }
void SetSortingLayers(std::vector<std::string> names) { layers() = std::move(names); }
// An unknown name takes the place of "Default", wherever that stands in the list, or 0 if the list
// has no such layer.
int SortingLayerIndex(const std::string& name) {
  auto& l = layers();
  auto it = std::find(l.begin(), l.end(), name);
  if (it == l.end()) it = std::find(l.begin(), l.end(), "Default");
  return it == l.end() ? 0 : static_cast<int>(it - l.begin());
}

void VerticalLayoutGroup::Apply() {
  Node* n = node();
  Vec2 sz = n->size();
  Rect r = n->localRect();
  float y = r.yMax() - padding.top;  // top edge, local space
  // Runs alongside y but counts upwards: padding of 10 above and below, two children of 40 and
  // spacing of 5 give 105.
  float total = padding.top;
  bool first = true;
  for (auto& chp : n->children()) {
    Node* ch = chp.get();
    if (!ch->activeSelf()) continue;
    auto* le = ch->get<LayoutElement>();
    if (le && le->ignoreLayout) continue;
    if (!first) {
      y -= spacing;
      total += spacing;
    }
    first = false;
    // Children are laid out with top-centre anchors so the group's own size does not move them.
    float h = (le && le->preferredHeight >= 0) ? le->preferredHeight : ch->size().y;
    float w = ch->size().x;
    float innerW = sz.x - padding.left - padding.right;
    if (controlChildWidth) w = innerW;
    ch->rt.anchorMin = ch->rt.anchorMax = {0.5f, 1.f};
    ch->rt.sizeDelta = {w, h};
    float x;
    switch (childAlignment) {
      case TextAlign::TopLeft:
      case TextAlign::Left:
      case TextAlign::BottomLeft:
        // The position set is that of the pivot, so the pivot's share of the width is added to the
        // left edge: -100 + 10 + 50 * 0.5 = -65.
        x = r.x + padding.left + w * ch->rt.pivot.x;
        break;
      case TextAlign::TopRight:
      case TextAlign::Right:
      case TextAlign::BottomRight:
        x = r.xMax() - padding.right - w * (1 - ch->rt.pivot.x);
        break;
      default:
        // Centres within the padded width, so uneven padding shifts the child: a rect from -100 to
        // 100 with 20 on the left centres it at 10.
        x = r.x + padding.left + innerW / 2 + w * (ch->rt.pivot.x - 0.5f);
        break;
    }
    float cy = y - h * (1 - ch->rt.pivot.y);
    ch->setLocalPosition({x, cy});
    y -= h;
    total += h;
  }
  total += padding.bottom;
  if (fitHeight && std::abs(sz.y - total) > 0.001f) {
    // Keep the top edge where it is while the height changes.
    Vec2 top = n->localPosition() + Vec2{0, (1 - n->rt.pivot.y) * sz.y};
    n->setSize({sz.x, total});
    // With a centred pivot at 0, growing from 100 to 160 moves the node to 50 - 80 = -30, and its
    // top stays at 50.
    n->setLocalPosition(top - Vec2{0, (1 - n->rt.pivot.y) * total});
    // Children were placed against the old top edge; shift them with it.
    float dy = (r.yMax()) - (n->localRect().yMax());
    if (dy != 0)
      for (auto& chp : n->children()) {
        auto* le = chp->get<LayoutElement>();
        if (!chp->activeSelf() || (le && le->ignoreLayout)) continue;
        chp->setLocalPosition(chp->localPosition() - Vec2{0, dy});
      }
  }
}

namespace {
bool& reducedMotion() {
  static bool reduced = false;
  return reduced;
}
}  // namespace

bool Motion::Reduced() { return reducedMotion(); }
void Motion::SetReduced(bool reduced) { reducedMotion() = reduced; }

// Particles still alive from an earlier run stay; just the emission clock and the fraction owed
// start over.
void ParticleEffect::Play() {
  emitting_ = true;
  elapsed_ = 0;
  carry_ = 0;
  for (int i = 0; i < burst; ++i) Emit();
  Node::markChanged();
}

// Without clear, live particles finish their lives and IsPlaying stays true until the last is
// gone.
void ParticleEffect::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
  Node::markChanged();
}

void ParticleEffect::Emit() {
  auto& rng = Random::Shared();
  // 90 degrees is straight up, so a spread of 60 gives angles from 60 to 120.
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
    carry_ += rate * dt;
    // The fraction left over carries to the next frame. At 30 per second and frames of 0.05, the
    // first owes 1.5 and emits one, the next owes 2 and emits two.
    while (carry_ >= 1) {
      Emit();
      carry_ -= 1;
    }
    // Checked after emitting, so the frame that reaches the duration still gives its particles.
    if (!loop && elapsed_ >= duration) emitting_ = false;
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.vel.y -= gravity * dt;
    p.pos += p.vel * dt;
    p.rotation += p.spin * dt;
    // Age can pass life within this step, before the particle is removed below; the clamp keeps
    // the size from running beyond sizeEnd.
    float t = std::clamp(p.age / p.life, 0.f, 1.f);
    p.size = Lerp(sizeStart, sizeEnd, t);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (IsPlaying()) Node::markChanged();
}

// The copy takes over the settings but starts at rest. Its elapsed time and carry need no reset
// here, as Play clears both.
std::unique_ptr<Component> ParticleEffect::Clone() const {
  auto c = std::make_unique<ParticleEffect>(*this);
  c->emitting_ = false;
  c->particles_.clear();
  return c;
}

namespace {
std::string& textLanguage() {
  static std::string code = "en";
  return code;
}
}  // namespace

void TextSettings::SetLanguage(const std::string& code) {
  if (code == textLanguage()) return;
  // Stored before the event fires, so a listener that calls Language() already gets the new code.
  textLanguage() = code;
  LanguageChanged().Invoke(code);
}

const std::string& TextSettings::Language() { return textLanguage(); }

Event<const std::string&>& TextSettings::LanguageChanged() {
  static Event<const std::string&> e;
  return e;
}

}  // namespace eng
