#pragma once
// Every ad of the game goes through this one facade, with a placement that names the feature:
//
//   AdService::GetOrCreate()->ShowRewarded("TileUndo", [life = Owner(...)](bool paid) { ... });
//   AdService::GetOrCreate()->ShowInterstitial("ReplayChallengeGame", [] { Restart(); });
//
// A rewarded request answers once with true when the ad was shown and closed, false when none could
// be shown; an interstitial request always calls back once, when the ad has closed or at once when
// none can be shown. With ads off every request is granted at once. Answers arrive on the main
// thread, possibly many frames later: a caller whose screen may be gone by then checks a weak handle.
#include <functional>
#include <string>

#include "foundation/MonoSingleton.h"

class AdService : public MonoSingleton<AdService> {
 public:
  static constexpr const char* kNodeName = "AdService";

  bool adsOff = true;

  void Init();
  void ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish);
  void ShowRewarded(const std::string& placement, std::function<void(bool)> callback);
  void ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback);
};
