#pragma once
// The ads wrapper over the mediation SDK (the stand-in sdk::AdsNetwork): it starts the SDK, keeps one
// interstitial and one rewarded ad loaded, shows them with the loading overlay, answers the caller and
// accounts the revenue of every paid impression.
//
// Timing: the start is retried every 3 s until it succeeds; a failed load is retried after 2, 4, 8,
// 16, 32 and then 64 s, reset by the next successful load; every show is followed by the next load.
// These waits hang on the wrapper's node, so closing a screen (which cancels the app's one-shot timers)
// never stops the reloading. Notifications are heard only while the wrapper's node lives.
//
// Answers: an interstitial request calls back when the ad is closed or fails to display, at once when
// none is ready; a rewarded request answers true when the ad was shown and closed, false when it
// failed to display or none was ready. One interstitial and one rewarded answer can be pending; a
// request answered at once leaves the pending one alone.
//
// Revenue: each paid impression adds to the per-type records (stored as "adRevenueByType") and to the
// two pending sums "adRevenuePending01" and "adRevenuePending001" (single-precision, kept across
// runs); "value005" goes out each time the running total reaches 0.005 (then restarts), the
// "Total_Ads_Revenue_01" / "_001" events when a pending sum reaches 0.1 / 0.01 (then it restarts),
// and the standard ad-impression event after them.
#include <functional>
#include <map>
#include <string>

#include "app/IGameAd.h"
#include "engine/core/Node.h"
#include "sdk/AdsNetwork.h"

enum class ADType { Banner = 0, Inter = 1, Reward = 2, AppOpen = 3, Mrec = 4, SumAd = 5 };

struct AdRevenueRecord {
  int count = 0;
  double revenue = 0;  // US dollars
};

class AdManager : public eng::Component, public IGameAd {
 public:
  static constexpr const char* kAdRevenueByType = "adRevenueByType";
  static constexpr const char* kAdRevenuePending01 = "adRevenuePending01";
  static constexpr const char* kAdRevenuePending001 = "adRevenuePending001";
  static constexpr float kInitRetrySeconds = 3.f;

  std::string sdkKey;
  std::string bannerAdUnitId, interstitialAdUnitId, rewardedAdUnitId;
  std::string adImpressionPlatform;
  bool adTestMode = false;
  bool initialized = false;
  std::function<void()> interCallback;
  std::function<void(bool)> rewardCallback;
  int interstitialRetryCount = 0;
  int rewardedRetryCount = 0;
  double interRevenue = 0;
  double rewRevenue = 0;
  std::map<ADType, AdRevenueRecord> m_ADRevenue;
  // The placement of the ad this wrapper is showing, empty when none.
  std::string showingPlacement;

  void Init() override;
  void ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish) override;
  void ShowRewarded(const std::string& placement, std::function<void(bool)> callback) override;
  void ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback) override;

  void RecordAdRevenue(ADType type, double revenue, const sdk::AdInfo& info);
  bool InterstitialReady() const;
  bool RewardedReady() const;
  bool CanShowRewarded() const override { return initialized && RewardedReady(); }
  static const char* ADTypeName(ADType t);
  // Seconds before the next load after `failures` failed loads in a row.
  static float RetryDelay(int failures);

 private:
  void OnSdkInitialized(const sdk::SdkConfiguration& config);
  void SubscribeInterstitial();
  void SubscribeRewarded();
  void LoadInterstitial();
  void LoadRewardedAd();
  void FinishInterstitial();
  void AnswerRewarded(bool shown);
  void StoreRevenueByType();
  static void ShowLoading();
  static void HideLoading();
  bool listening_ = false;
};
