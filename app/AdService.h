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
//
// Ads are on when "integrationPlatform" in data/settings/ads.json is "MediationA" (the ads network
// through AdManager) and adsOff is false; --no-ads sets adsOff for the run. A missing setting, "None",
// or the unimplemented "MediationB" mean ads off. Init (the launcher's second step) starts the
// network; before it has started, every request fails at once as with no ad loaded.
//
// The driver: {"cmd":"state","of":"ads"} and {"cmd":"ad","show":"interstitial"|"rewarded"|"better",
// "placement":P} (docs/DRIVER.md).
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/IGameAd.h"
#include "foundation/MonoSingleton.h"

class AdManager;

enum class AdIntegrationPlatform { None = 0, MediationA = 1, MediationB = 2 };

class AdService : public MonoSingleton<AdService> {
 public:
  static constexpr const char* kNodeName = "AdService";

  bool adsOff = true;
  AdIntegrationPlatform integrationPlatform = AdIntegrationPlatform::None;
  AdManager* adManager = nullptr;
  IGameAd* gameAd = nullptr;

  bool AdsOn() const { return integrationPlatform != AdIntegrationPlatform::None && !adsOff && gameAd; }

  void Init();
  void ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish);
  void ShowRewarded(const std::string& placement, std::function<void(bool)> callback);
  void ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback);
  // Whether a rewarded request made now would be granted: with ads off always, else when an ad is
  // loaded and the network has started.
  bool RewardedAvailable() const { return !AdsOn() || gameAd->CanShowRewarded(); }

  // The driver's answer for "state of ads".
  nlohmann::ordered_json State() const;

 protected:
  void Awake() override;

 private:
  // The last answer to a request made through the driver.
  nlohmann::ordered_json lastAnswer_;
  static void RegisterDriverCommands();
};
