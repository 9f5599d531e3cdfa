/*
 * An instantiated screen template becomes a timed ad: Build wires its nodes and buttons, Update
 * runs the countdown, and the close button appears at the end. The view decides nothing about
 * rewards or closing; it reports through onCountdownEnd, onClose and onClick. These are read when
 * the event happens, so the caller can set them after Build returns. Build must succeed before
 * Update runs, since closeButton is used there without a check.
 */
#include "sdk/HouseAdView.h"

#include <cmath>

#include "engine/core/Button.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"

namespace sdk {

HouseAdView* HouseAdView::Build(eng::Node* parent, bool rewarded, const std::string& creative,
                                double seconds) {
  auto t = eng::Templates::Load(kTemplate);
  if (!t) {
    eng::Log::Errorf("house ad: the screen template {0} is missing", kTemplate);
    return nullptr;
  }
  eng::Node* screen = eng::Templates::Instantiate(*t, parent);
  eng::Node* close = screen ? screen->findDeep("btn_CloseAd") : nullptr;
  if (!close || !close->get<eng::Button>()) {
    eng::Log::Errorf("house ad: {0} has no close button btn_CloseAd", kTemplate);
    // The half-built screen is removed, so a failed Build leaves nothing under the parent.
    if (screen) eng::Node::Destroy(screen);
    return nullptr;
  }
  auto* view = screen->add<HouseAdView>();
  view->rewarded = rewarded;
  // remaining runs down while countdown keeps the full length, which ShowTime needs as the divisor
  // for the ring.
  view->countdown = view->remaining = seconds;
  view->closeButton = close;
  view->countdownNode = screen->findDeep("go_Countdown");
  if (eng::Node* n = screen->findDeep("tx_Countdown")) view->countdownText = n->get<eng::Text>();
  if (eng::Node* n = screen->findDeep("spr_CountdownRing")) view->countdownRing = n->get<eng::Image>();
  view->rewardHint = screen->findDeep("go_RewardHint");
  view->rewardDone = screen->findDeep("go_RewardDone");
  if (view->rewardHint) view->rewardHint->setActive(rewarded);
  if (view->rewardDone) view->rewardDone->setActive(false);
  close->setActive(false);
  // The back key is the close button once it shows; before, it waits with the countdown.
  eng::Modal::Declare(screen, eng::BackKey::Press({close->get<eng::Button>()}));

  // One creative shows; an unknown name leaves the first one.
  if (eng::Node* creatives = screen->findDeep("go_Creatives")) {
    eng::Node* chosen = creatives->find(creative);
    // With no children at all, chosen stays null and the ad runs without artwork or a click
    // handler.
    if (!chosen && creatives->childCount() > 0) chosen = creatives->child(0);
    for (auto& c : creatives->children()) c->setActive(c.get() == chosen);
    if (chosen) {
      auto* tap = chosen->getOrAdd<eng::Button>();
      tap->onClick.Add(
          [view] {
            if (view->onClick) view->onClick();
          },
          chosen);
    }
  }
  close->get<eng::Button>()->onClick.Add(
      [view] {
        // Checking finished as well as hiding the button keeps a press sent by other means from
        // closing the ad early.
        if (view->finished && view->onClose) view->onClose();
      },
      close);
  view->ShowTime();
  eng::Node::markChanged();
  return view;
}

void HouseAdView::Update(float dt) {
  if (finished) return;
  // The frame the ad appears in does not count: the close comes a whole countdown after it showed.
  if (!shown_) {
    shown_ = true;
    return;
  }
  remaining -= dt;
  // The small tolerance absorbs rounding left by subtracting frame times, which could otherwise
  // cost one more frame. With 3 seconds and frames of 1 second, the first frame is skipped, the
  // next two show 2 and 1, and the fourth ends the countdown.
  if (remaining > 1e-6) {
    ShowTime();
    return;
  }
  remaining = 0;
  finished = true;
  if (countdownNode) countdownNode->setActive(false);
  closeButton->setActive(true);
  if (rewarded) {
    if (rewardHint) rewardHint->setActive(false);
    if (rewardDone) rewardDone->setActive(true);
  }
  eng::Node::markChanged();
  // Called last, so the listener finds finished set and the close button showing, and nothing here
  // touches the view afterwards.
  if (onCountdownEnd) onCountdownEnd();
}

void HouseAdView::ShowTime() {
  // Rounds up, so 2.3 shows 3; the tolerance keeps 2.0000001 at 2.
  const int whole = static_cast<int>(std::ceil(remaining - 1e-6));
  if (countdownText) countdownText->text = std::to_string(std::max(whole, 0));
  // At 1.5 of 3 seconds the ring is half full; a zero countdown gives an empty ring and avoids
  // dividing by zero.
  if (countdownRing)
    countdownRing->fillAmount = countdown > 0 ? static_cast<float>(remaining / countdown) : 0.f;
  eng::Node::markChanged();
}

}  // namespace sdk
