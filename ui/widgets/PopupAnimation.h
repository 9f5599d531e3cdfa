#pragma once
// The open and close motion of a pop-up: a dimming backdrop and a panel that grows in and shrinks out.
//
//   auto* pop = node->get<PopupAnimation>();       // children "Bg" (image) and "PopupContainer"
//   pop->PlayOpen();
//   pop->closePopFinish = [] { UIManager::CloseUI<UISettingPageWindow>(); };
//   pop->PlayClose();
//
// Open: the panel scales 0.5 -> 1 in 0.3 s (out-back) and fades in over 0.2 s (out-quad), the backdrop
// goes from clear to black at 0.7 in 0.2 s (out-quad); the completion runs 0.3 s after the start.
// Close: 1 -> 0.5 in 0.25 s (in-back), fading out over 0.15 s (in-quad), the backdrop 0.7 -> 0 in
// 0.15 s (in-quad); the completion runs at 0.25 s. A new play stops the one under way (its completion
// never runs). The panel fades through its canvas group (added when missing). Everything is owned by
// the pop-up's node: when the node goes, so do the tweens and the completion.
#include <functional>
#include <string>

#include "engine/core/Image.h"

class PopupAnimation : public eng::Component {
 public:
  static constexpr float kBackdropAlpha = 0.7f;
  static constexpr float kOpenScaleSeconds = 0.3f, kOpenFadeSeconds = 0.2f, kOpenSeconds = 0.3f;
  static constexpr float kCloseScaleSeconds = 0.25f, kCloseFadeSeconds = 0.15f, kCloseSeconds = 0.25f;
  static constexpr float kSmallScale = 0.5f;

  eng::Image* Bg = nullptr;
  eng::Node* PopupContainer = nullptr;
  std::function<void()> closePopFinish;
  std::string bgPath = "Bg", containerPath = "PopupContainer";

  void PlayOpen();
  void PlayClose();
  void AnimateOpen(eng::Image* bg, eng::Node* panel, std::function<void()> completion);
  void AnimateClose(eng::Image* bg, eng::Node* panel, std::function<void()> completion);

  // Finds Bg and PopupContainer below the node; safe to call more than once.
  void Bind();
  void Start() override { Bind(); }
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  void Stop(eng::Image* bg, eng::Node* panel);
  void After(float seconds, std::function<void()> completion);
  int timer_ = 0;
  bool bound_ = false;
};
