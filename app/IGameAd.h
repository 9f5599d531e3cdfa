#pragma once
// What an ads implementation offers the facade (AdService).
#include <functional>
#include <string>

class IGameAd {
 public:
  virtual ~IGameAd() = default;
  virtual void Init() = 0;
  virtual void ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish) = 0;
  virtual void ShowRewarded(const std::string& placement, std::function<void(bool)> callback) = 0;
  virtual void ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback) = 0;
  // Whether a rewarded request made now would show an ad; one that cannot tell says yes.
  virtual bool CanShowRewarded() const { return true; }
};
