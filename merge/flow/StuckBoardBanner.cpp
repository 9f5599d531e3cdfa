/*
 * Turns two polled conditions into one of three offers and keeps the banner node matching it.
 * Refresh picks the offer, Show writes the words and fades the node in, Hide takes it down, and a
 * press calls the callback that the current offer names. They all share offer_. Bind has to come
 * first: until it has been given a node, Refresh returns at once.
 */
#include "merge/flow/StuckBoardBanner.h"

#include "audio_text/LocalizedString.h"
#include "audio_text/SoundEffect.h"

void StuckBoardBanner::Bind(eng::Node* banner) {
  banner_ = banner;
  if (!banner_) return;
  group_ = banner_->getOrAdd<eng::CanvasGroup>();
  if (eng::Node* t = banner_->find("tx_StuckBanner")) text_ = t->get<eng::Text>();
  if (eng::Node* t = banner_->find("btn_StuckBanner/tx_StuckAction")) action_ = t->get<eng::Text>();
  adBadge_ = banner_->find("btn_StuckBanner/spr_AdBadge");
  if (eng::Node* b = banner_->find("btn_StuckBanner"))
    if (auto* button = b->get<eng::Button>()) button->onClick.Add([this] { Pressed(); }, banner_);
  banner_->setActive(false);
}

// With no ad None becomes Replay; an ad arriving later turns Replay into Organize, and losing that
// ad turns it back. An unset stuck callback counts as not stuck.
void StuckBoardBanner::Refresh() {
  if (!banner_) return;
  if (!stuck || !stuck()) {
    if (offer_ != Offer::None) Hide();
    return;
  }
  const bool ad = adReady && adReady();
  // A board stuck with an ad to be had has its organize button; the banner comes once none is.
  if (offer_ == Offer::None && ad) return;
  Show(ad ? Offer::Organize : Offer::Replay);
}

const char* StuckBoardBanner::OfferName() const {
  switch (offer_) {
    case Offer::Replay:
      return "replay";
    case Offer::Organize:
      return "organize";
    case Offer::None:
      break;
  }
  return nullptr;
}

void StuckBoardBanner::Show(Offer offer) {
  // Refresh asks for the same offer call after call; returning here avoids rewriting the texts and
  // marking the tree changed each time.
  if (offer == offer_) return;
  // Has to be read before offer_ is overwritten. A switch between two offers swaps words and badge
  // without a new fade.
  const bool appearing = offer_ == Offer::None;
  offer_ = offer;
  const bool organizing = offer == Offer::Organize;
  if (text_) text_->text = Localized(organizing ? kOrganizeText : kReplayText);
  if (action_) action_->text = Localized(organizing ? kOrganizeButton : kReplayButton);
  if (adBadge_) adBadge_->setActive(organizing);
  if (appearing) {
    banner_->setActive(true);
    fade_.Kill();
    if (group_) {
      group_->alpha = 0.f;
      fade_ = eng::tween::Fade(group_, 1.f, kFadeSeconds).SetEase(eng::EaseType::OutQuad);
    }
  }
  eng::Node::markChanged();
}

void StuckBoardBanner::Hide() {
  offer_ = Offer::None;
  fade_.Kill();
  banner_->setActive(false);
  eng::Node::markChanged();
}

void StuckBoardBanner::Pressed() {
  switch (offer_) {
    case Offer::Replay:
      PlaySound(GameAudio::ButtonClick);
      if (replay) replay();
      return;
    case Offer::Organize:
      if (organize) organize();
      return;
    case Offer::None:
      return;
  }
}
