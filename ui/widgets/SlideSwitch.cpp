/*
 * Holds an on/off state and slides the fill and knob to match. SetOn and Toggle bind first, so
 * either works before Start.
 */
#include "ui/widgets/SlideSwitch.h"

void SlideSwitch::Bind() {
  if (bound_ || !node()) return;
  // Keeps the tap listener single: a second one would flip the state straight back.
  bound_ = true;
  eng::Node* n = node();
  if (eng::Node* k = n->find(knobPath)) knobTransform = k;
  if (eng::Node* f = n->find(fillPath)) slideClose = f->get<eng::Image>();
  eng::Node* c = clickPath.empty() ? n : n->find(clickPath);
  click = c ? c->getOrAdd<eng::Button>() : nullptr;
  if (click) click->onClick.Add([this] { Toggle(); }, n);
}

void SlideSwitch::SetOn(bool state) {
  Bind();
  isOn = state;
  SlideTo(state);
}

void SlideSwitch::Toggle() {
  Bind();
  SlideTo(!isOn);
  isOn = !isOn;
  // Called after the flip, so a callback that reads isOn sees the new state.
  if (clickSlideSwitch) clickSlideSwitch(isOn);
}

void SlideSwitch::SlideTo(bool on) {
  // Ends the earlier slide, so quick taps do not leave two tweens pulling opposite ways.
  fill_.Kill();
  knob_.Kill();
  if (slideClose) fill_ = eng::tween::Fill(slideClose, on ? 1.f : 0.f, kSlideSeconds);
  if (knobTransform) knob_ = eng::tween::AnchorPosX(knobTransform, on ? kKnobOnX : kKnobOffX, kSlideSeconds);
}

std::unique_ptr<eng::Component> SlideSwitch::Clone() const {
  auto c = std::make_unique<SlideSwitch>();
  c->isOn = isOn;
  c->knobPath = knobPath;
  c->fillPath = fillPath;
  c->clickPath = clickPath;
  return c;
}
