/*
 * Shows a combo count as digit sprites and plays its sound with one timed sequence of shake,
 * pop-in and pop-out. Play binds the child nodes if Start has not yet done so, picks the digits,
 * switches the node on and builds the sequence, whose last callback switches it off again. The
 * sequence handle is kept so that a new Play can end the one still running. A static initialiser
 * registers the component with the factory under its name.
 */
#include "merge/flow/ComboEffect.h"

#include "audio_text/SoundEffect.h"
#include "engine/core/Template.h"

namespace {
// Counts from 5 upwards share the last sound. Play passes the count after Shown, so 0 and
// negatives arrive here as 1.
GameAudio SoundOf(int count) {
  switch (count) {
    case 1:
      return GameAudio::Batter1;
    case 2:
      return GameAudio::Batter2;
    case 3:
      return GameAudio::Batter3;
    case 4:
      return GameAudio::Batter4;
    default:
      return GameAudio::Batter5;
  }
}
}  // namespace

eng::TweenHandle ShakeBackground(eng::Node* n) {
  return eng::tween::Shake(n, 0.5f, {5, 5}, 10, 90, true).SetEase(eng::EaseType::OutExpo);
}

ComboEffect::ComboEffect() {
  for (int d = 0; d < 10; ++d)
    numberSprites[static_cast<std::size_t>(d)] = "merge/combo_" + std::to_string(d);
}

int ComboEffect::Shown(int count) { return count <= 0 ? 1 : (count >= 100 ? 99 : count); }

void ComboEffect::Bind() {
  // Set before the lookups, so a part that is missing stays null and is not searched for again;
  // Play skips null parts.
  bound_ = true;
  eng::Node* self = node();
  bg = self->findDeep("bg");
  Combo = self->findDeep("Combo");
  NumberOfBatter = self->findDeep("NumberOfBatter");
  if (eng::Node* n = self->findDeep("one")) one = n->get<eng::Image>();
  if (eng::Node* n = self->findDeep("two")) two = n->get<eng::Image>();
}

void ComboEffect::Start() {
  if (!bound_) Bind();
}

void ComboEffect::Play(int count) {
  if (!bound_) Bind();
  const int shown = Shown(count);
  auto show = [](eng::Component* c, bool on) {
    if (c) c->node()->setActive(on);
  };
  // The image "one" holds the leading digit: 7 shows as "7" in it with "two" hidden, while 42 puts
  // 4 in "one" and 2 in "two".
  if (shown < 10) {
    if (one) one->sprite = numberSprites[static_cast<std::size_t>(shown)];
    show(two, false);
  } else {
    if (one) one->sprite = numberSprites[static_cast<std::size_t>(shown / 10)];
    if (two) two->sprite = numberSprites[static_cast<std::size_t>(shown % 10)];
    show(two, true);
  }
  show(one, true);
  node()->setActive(true);
  PlaySound(SoundOf(shown));

  // A combo may arrive while the last is still on screen; left running, the old sequence would
  // hide the new number at its own end.
  running_.Kill();
  using eng::EaseType;
  namespace tw = eng::tween;
  auto seq = tw::Sequence();
  if (bg) seq.Insert(0, ShakeBackground(bg));
  if (Combo) {
    seq.Insert(0, tw::Scale(Combo, 1.f, 0.2f).SetFrom(eng::Vec2{1.4f, 1.4f}).SetEase(EaseType::OutQuad));
    seq.Insert(0.2f, tw::Scale(Combo, 1.f, 0.07f).SetEase(EaseType::InQuad));
    seq.Insert(0.8f, tw::Scale(Combo, 0.f, 0.2f).SetEase(EaseType::InBack));
  }
  if (NumberOfBatter) {
    seq.Insert(
        0.1f, tw::Scale(NumberOfBatter, 1.f, 0.1f).SetFrom(eng::Vec2{1.5f, 1.5f}).SetEase(EaseType::OutQuad));
    seq.Insert(0.2f, tw::Scale(NumberOfBatter, 1.f, 0.15f).SetEase(EaseType::InQuad));
    seq.Insert(0.85f, tw::Scale(NumberOfBatter, 0.f, 0.2f).SetEase(EaseType::InBack));
  }
  // The number starts shrinking at 0.85 s and takes 0.2 s, so the parts are hidden just as it
  // reaches zero.
  seq.InsertCallback(kSeconds, [this, one = one, two = two] {
    if (one) one->node()->setActive(false);
    if (two) two->node()->setActive(false);
    node()->setActive(false);
  });
  seq.SetTarget(node());
  running_ = seq;
}

// Only the sprite names are copied. The part pointers and bound_ keep their defaults, so the copy
// binds to the children of its own node.
std::unique_ptr<eng::Component> ComboEffect::Clone() const {
  auto c = std::make_unique<ComboEffect>();
  c->numberSprites = numberSprites;
  return c;
}

namespace {
const bool kRegistered = [] {
  eng::ComponentFactory::Register("ComboEffect", [](const nlohmann::json& j) {
    auto c = std::make_unique<ComboEffect>();
    // A list that is not exactly ten long is ignored whole; in a list of ten, an entry that is not
    // a string leaves the default sprite for that digit.
    if (auto it = j.find("numberSprites"); it != j.end() && it->is_array() && it->size() == 10)
      for (std::size_t d = 0; d < 10; ++d)
        if ((*it)[d].is_string()) c->numberSprites[d] = (*it)[d].get<std::string>();
    return c;
  });
  return true;
}();
}  // namespace
