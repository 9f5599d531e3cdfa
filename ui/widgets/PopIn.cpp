/*
 * Shows a pop-up as a modal, then starts a scale tween on one card looked up by name, or on each
 * direct child whose name ends in "Panel".
 */
#include "ui/widgets/PopIn.h"

#include <utility>

#include "engine/tween/Tween.h"
#include "ui/widgets/PopupAnimation.h"

namespace {

void GrowIn(eng::Node* card) {
  constexpr float kSmall = PopupAnimation::kSmallScale;
  // The tween names only its end value, so the small scale is set first.
  card->rt.scale = {kSmall, kSmall};
  eng::tween::Scale(card, 1.f, PopupAnimation::kOpenScaleSeconds).SetEase(eng::EaseType::OutBack);
}

}  // namespace

void PopIn(eng::Node* popup, eng::BackKey back, std::string_view panel) {
  if (!popup) return;
  eng::Modal::Declare(popup, std::move(back));
  popup->setActive(true);
  if (!panel.empty()) {
    if (eng::Node* card = popup->find(panel)) GrowIn(card);
  } else {
    for (auto& child : popup->children())
      if (child->name().ends_with("Panel")) GrowIn(child.get());
  }
  eng::Node::markChanged();
}
