#include "app/AdService.h"

#include "engine/util/Log.h"

// Until the ads network is in, ads are off: every request is granted at once.

void AdService::Init() { eng::Log::Info("ads: off"); }

void AdService::ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish) {
  eng::Log::Infof("ads: interstitial {0} (ads off)", placement);
  if (onShowFinish) onShowFinish();
}

void AdService::ShowRewarded(const std::string& placement, std::function<void(bool)> callback) {
  eng::Log::Infof("ads: rewarded {0} (ads off)", placement);
  if (callback) callback(true);
}

void AdService::ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback) {
  eng::Log::Infof("ads: better-paying {0} (ads off)", placement);
  if (callback) callback(true);
}
