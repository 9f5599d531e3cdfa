/*
 * Plays a pop-up's open and close by tweening scale, group alpha and backdrop colour side by side,
 * with a separate timer for the completion. PlayOpen and PlayClose bind the parts and pass them to
 * AnimateOpen and AnimateClose, which can also be called with other parts. Each play first stops
 * the tweens and timer before it, then sets the full start look.
 */
#include "ui/widgets/PopupAnimation.h"

#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"

void PopupAnimation::Bind() {
  if (bound_ || !node()) return;
  bound_ = true;
  if (eng::Node* b = node()->find(bgPath)) Bg = b->get<eng::Image>();
  PopupContainer = node()->find(containerPath);
}

void PopupAnimation::PlayOpen() {
  Bind();
  AnimateOpen(Bg, PopupContainer, nullptr);
}

void PopupAnimation::PlayClose() {
  Bind();
  // closePopFinish is read when the timer fires, so a callback set during the close still runs.
  AnimateClose(Bg, PopupContainer, [this] {
    if (closePopFinish) closePopFinish();
  });
}

void PopupAnimation::Stop(eng::Image* bg, eng::Node* panel) {
  if (timer_) eng::TimerUtility::Get().Cancel(timer_);
  timer_ = 0;
  if (panel) eng::TweenManager::Get().KillAll(panel);
  if (bg) eng::TweenManager::Get().KillAll(bg->node());
}

void PopupAnimation::After(float seconds, std::function<void()> completion) {
  if (!completion) return;
  timer_ = eng::TimerUtility::Get().Register(
      seconds,
      [this, completion = std::move(completion)] {
        // Cleared before the completion runs: the completion may start another play, and clearing
        // afterwards would wipe the new timer's id, leaving Stop unable to cancel it.
        timer_ = 0;
        completion();
      },
      node());
}

void PopupAnimation::AnimateOpen(eng::Image* bg, eng::Node* panel, std::function<void()> completion) {
  Stop(bg, panel);
  if (panel) {
    panel->rt.scale = {kSmallScale, kSmallScale};
    eng::tween::Scale(panel, 1.f, kOpenScaleSeconds).SetEase(eng::EaseType::OutBack);
    auto* group = panel->getOrAdd<eng::CanvasGroup>();
    group->alpha = 0.f;
    eng::tween::Fade(group, 1.f, kOpenFadeSeconds).SetEase(eng::EaseType::OutQuad);
  }
  if (bg) {
    bg->color = {0.f, 0.f, 0.f, 0.f};
    eng::tween::Fade(bg, kBackdropAlpha, kOpenFadeSeconds).SetEase(eng::EaseType::OutQuad);
  }
  eng::Node::markChanged();
  After(kOpenSeconds, std::move(completion));
}

void PopupAnimation::AnimateClose(eng::Image* bg, eng::Node* panel, std::function<void()> completion) {
  Stop(bg, panel);
  if (panel) {
    // Starts from the full look even when an open was cut short partway.
    panel->rt.scale = {1.f, 1.f};
    eng::tween::Scale(panel, kSmallScale, kCloseScaleSeconds).SetEase(eng::EaseType::InBack);
    auto* group = panel->getOrAdd<eng::CanvasGroup>();
    group->alpha = 1.f;
    eng::tween::Fade(group, 0.f, kCloseFadeSeconds).SetEase(eng::EaseType::InQuad);
  }
  if (bg) {
    bg->color = {0.f, 0.f, 0.f, kBackdropAlpha};
    eng::tween::Fade(bg, 0.f, kCloseFadeSeconds).SetEase(eng::EaseType::InQuad);
  }
  eng::Node::markChanged();
  After(kCloseSeconds, std::move(completion));
}

std::unique_ptr<eng::Component> PopupAnimation::Clone() const {
  auto c = std::make_unique<PopupAnimation>();
  c->bgPath = bgPath;
  c->containerPath = containerPath;
  return c;
}
