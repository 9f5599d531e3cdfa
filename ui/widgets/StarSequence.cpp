/*
 * Shows a row of nodes one at a time from a countdown that Update runs down. Reset is the only way
 * into a run: it binds on first use, hides the nodes and refills the countdown.
 */
#include "ui/widgets/StarSequence.h"

#include <algorithm>

#include "engine/core/Input.h"

void StarSequence::Bind() {
  if (bound_ || !node()) return;
  bound_ = true;
  // Keeps shownCount a valid index into starFX in Update, whatever count the layout gave.
  starCount = std::clamp(starCount, 0, kMaxStars);
  for (int i = 0; i < kMaxStars; ++i)
    if (!starFX[i] && !starPaths[i].empty()) starFX[i] = node()->find(starPaths[i]);
  eng::Input::Get().onKey.Add(
      [this](eng::Key k) {
        if (k == eng::Key::Down && eng::Input::Get().KeysReach(node())) Reset();
      },
      node());
}

void StarSequence::Reset() {
  Bind();
  for (eng::Node* s : starFX)
    if (s) s->setActive(false);
  shownCount = 0;
  finished = false;
  timer = interval;
  eng::Node::markChanged();
}

void StarSequence::Start() { Reset(); }

void StarSequence::Update(float dt) {
  if (finished) return;
  timer -= dt;
  // Frame times add up with a rounding error; a step due within it is due now.
  if (timer > kDueSlack) return;
  if (shownCount >= starCount) {
    finished = true;
    shownCount = 0;
    timer = interval;
    return;
  }
  // Refilled, not carried over, so a long frame shows one star at most. With 0.5 s and three stars
  // they show at about 0.5, 1.0 and 1.5, and the run ends at 2.0.
  timer = interval;
  if (eng::Node* s = starFX[shownCount]) s->setActive(true);
  ++shownCount;
  eng::Node::markChanged();
}

void StarSequence::OnDestroy() {
  if (myStarFxController == this) myStarFxController = nullptr;
}

std::unique_ptr<eng::Component> StarSequence::Clone() const {
  auto c = std::make_unique<StarSequence>();
  c->starCount = starCount;
  c->interval = interval;
  c->starPaths = starPaths;
  return c;
}
