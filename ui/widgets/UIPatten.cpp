/*
 * Keeps one shared look and pushes its changes to the tint components. SetPattenType stores the
 * value and then raises the event; a ThemeTint applies the current value in Start and follows the
 * event until OnDestroy removes its listener.
 */
#include "ui/widgets/UIPatten.h"

namespace {

UIPattenType& current() {
  static UIPattenType t = UIPattenType::Day;
  return t;
}

}  // namespace

UIPattenType UIPatten::PattenType() { return current(); }

void UIPatten::SetPattenType(UIPattenType type) {
  if (current() == type) return;
  // Stored before the event is raised, so a listener that asks PattenType gets the new look.
  current() = type;
  eng::Node::markChanged();
  PattenTypeChanged().Invoke(type);
}

eng::Event<UIPattenType>& UIPatten::PattenTypeChanged() {
  static eng::Event<UIPattenType> e;
  return e;
}

void ThemeTint::Start() {
  if (!listener_) listener_ = UIPatten::PattenTypeChanged().Add([this](UIPattenType t) { Apply(t); }, node());
  Apply(UIPatten::PattenType());
  eng::Node::markChanged();
}

void ThemeTint::OnDestroy() {
  if (listener_) UIPatten::PattenTypeChanged().Remove(listener_);
  listener_ = 0;
}

void ThemeImageColor::Start() {
  // Fetched before the base Start, which applies the look at once and would otherwise find no
  // image.
  m_Image = node()->get<eng::Image>();
  ThemeTint::Start();
}

void ThemeTextColor::Start() {
  m_Text = node()->get<eng::Text>();
  ThemeTint::Start();
}

void ThemeImageSprite::Start() {
  m_Image = node()->get<eng::Image>();
  ThemeTint::Start();
}

void ThemeImageSprite::Apply(UIPattenType type) {
  if (m_Image) m_Image->sprite = type == UIPattenType::Night ? NightSprite : DaySprite;
}

std::unique_ptr<eng::Component> ThemeImageSprite::Clone() const {
  auto c = std::make_unique<ThemeImageSprite>();
  c->DaySprite = DaySprite;
  c->NightSprite = NightSprite;
  return c;
}
