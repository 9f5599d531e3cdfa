#pragma once
// The merge screen's banner for a board with no way on: when no move, combination or deal can change
// the board and no rewarded ad can organize it or open an extra container, it says so and offers to
// play the level again; when an ad becomes ready while it shows, it offers to organize instead (the
// button then wears the video badge).
//
//   banner.Bind(View->go_StuckBanner);
//   banner.stuck = [this] { return ...the board has no way on... };
//   banner.adReady = [] { return AdService::GetOrCreate()->RewardedAvailable(); };
//   banner.replay = [this] { ReplayLevel(); };
//   banner.organize = [this] { OrganizeBoardRequest(); };
//   banner.Refresh();   // every frame: the board and the ads change on their own clocks
//
// It shows in the first frame the board is stuck with no ad to be had and fades in over 0.3 s; it
// stays while the board is stuck, its offer following the ad, and goes at once when the board can
// move again (an organize under way, a deal landing). A board that gets stuck while an ad is ready
// needs no banner: the organize button and the extra container are its way on. Nothing here changes
// the game; only its button does, through the callbacks.
#include <functional>

#include "engine/core/Button.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Text.h"
#include "engine/tween/Tween.h"

class StuckBoardBanner {
 public:
  enum class Offer { None, Replay, Organize };
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr const char* kReplayText = "No moves left on this board. Start the level again?";
  static constexpr const char* kOrganizeText = "No moves left on this board. Watch an ad to organize it?";
  static constexpr const char* kReplayButton = "Play again";
  static constexpr const char* kOrganizeButton = "Organize";

  std::function<bool()> stuck;
  std::function<bool()> adReady;
  std::function<void()> replay;
  std::function<void()> organize;

  // Takes the banner's parts (tx_StuckBanner, btn_StuckBanner with tx_StuckAction and spr_AdBadge)
  // and hides it; its button calls replay or organize, as offered.
  void Bind(eng::Node* banner);
  void Refresh();
  Offer offer() const { return offer_; }
  // "replay", "organize", or null for the driver.
  const char* OfferName() const;

 private:
  eng::Node* banner_ = nullptr;
  eng::Text* text_ = nullptr;
  eng::Text* action_ = nullptr;
  eng::Node* adBadge_ = nullptr;
  eng::CanvasGroup* group_ = nullptr;
  Offer offer_ = Offer::None;
  eng::TweenHandle fade_;

  void Show(Offer offer);
  void Hide();
  void Pressed();
};
