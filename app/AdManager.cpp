/*
 * Runs two parallel ad cycles, interstitial and rewarded, over one shared network object. Init
 * leads to the start report, which on success subscribes to each format's events before requesting
 * its first ad; from then on those events drive the reloading and the answers. A load stores the
 * expected revenue, and a close or display failure answers the caller and requests the next ad. A
 * show request parks its callback and placement in members until such an event takes them out, so
 * each format has room for one pending answer. Paid impressions take a separate path into
 * counters, stored sums and tracking events.
 */
#include "app/AdManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "app/NodeTimer.h"
#include "app/TrackerManager.h"
#include "engine/device/Device.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "sdk/Analytics.h"

namespace {

sdk::AdsNetwork& Network() { return sdk::AdsNetwork::Get(); }

}  // namespace

// The names double as keys of the stored per-type JSON, so renaming one also renames its stored
// entry. The return after the switch covers a value outside the enum.
const char* AdManager::ADTypeName(ADType t) {
  switch (t) {
    case ADType::Banner:
      return "Banner";
    case ADType::Inter:
      return "Inter";
    case ADType::Reward:
      return "Reward";
    case ADType::AppOpen:
      return "AppOpen";
    case ADType::Mrec:
      return "Mrec";
    case ADType::SumAd:
      return "SumAd";
  }
  return "SumAd";
}

// Doubles per failure and stops growing at the sixth: 1 failure gives 2 s, 3 give 8 s, and 6 or
// more give 64 s. The failure handlers count first and then ask, so the first wait is 2 s and not
// 1 s.
float AdManager::RetryDelay(int failures) { return std::pow(2.f, static_cast<float>(std::min(6, failures))); }

// Static, so that event handlers which capture nothing can use the overlay helpers. Without a
// context or its overlay the call does nothing.
void AdManager::ShowLoading() {
  if (auto* c = GameContext::Instance(); c && c->gameLoading) c->gameLoading->ShowLoading();
}

void AdManager::HideLoading() {
  if (auto* c = GameContext::Instance(); c && c->gameLoading) c->gameLoading->HiddenLoading();
}

bool AdManager::InterstitialReady() const { return Network().IsInterstitialReady(interstitialAdUnitId); }
bool AdManager::RewardedReady() const { return Network().IsRewardedAdReady(rewardedAdUnitId); }

// --- Start ---

void AdManager::Init() {
  auto& net = Network();
  // One subscription to the start report, however often the start is retried.
  if (!listening_) {
    // Set before the SDK is started, because a failed start runs Init again on the same object; a
    // second subscription would handle each report twice.
    listening_ = true;
    net.OnSdkInitializedEvent.Add([this](const sdk::SdkConfiguration& c) { OnSdkInitialized(c); }, node());
  }
  net.SetSdkKey(sdkKey);
  net.SetUserId(eng::DeviceInfo::UniqueId());
  net.InitializeSdk();
}

void AdManager::OnSdkInitialized(const sdk::SdkConfiguration& config) {
  if (!config.isSuccessfullyInitialized) {
    eng::Log::Warn("ads: the mediation SDK did not start; trying again in 3 s");
    RunOnceOn(node(), kInitRetrySeconds, [this] { Init(); });
    return;
  }
  // A repeated success report stops here; going on would add every ad handler a second time, and
  // one paid impression would then be counted twice.
  if (initialized) return;
  eng::Log::Info("ads: the mediation SDK started");
  initialized = true;
  // Handlers are in place before the first load is requested, so even a very quick result is
  // heard.
  SubscribeInterstitial();
  LoadInterstitial();
  SubscribeRewarded();
  LoadRewardedAd();
}

// --- Interstitial ---

void AdManager::SubscribeInterstitial() {
  auto& cb = Network().Interstitial;
  // Passed with each handler to tie it to this node; the handlers capture this and must not
  // outlive it.
  eng::Node* owner = node();
  cb.OnAdLoadedEvent.Add(
      [this](const std::string&, const sdk::AdInfo& info) {
        eng::Log::Infof("加载OnInterstitialLoadedEvent:{0}", info.revenue);
        interstitialRetryCount = 0;
        interRevenue = info.revenue;
      },
      owner);
  cb.OnAdLoadFailedEvent.Add(
      [this](const std::string&, const sdk::AdError& error) {
        // Counted before the delay is computed, since RetryDelay expects the number of failures
        // including this one.
        ++interstitialRetryCount;
        RunOnceOn(node(), RetryDelay(interstitialRetryCount), [this] { LoadInterstitial(); });
        HideLoading();
        eng::Log::Warnf("Interstitial Ad Load Failed: {0} - {1}", error.code, error.message);
      },
      owner);
  // The overlay raised by ShowInterstitial only bridges the wait until the ad is on screen.
  cb.OnAdDisplayedEvent.Add([](const std::string&, const sdk::AdInfo&) { HideLoading(); }, owner);
  cb.OnAdClickedEvent.Add([](const std::string& unit,
                             const sdk::AdInfo&) { eng::Log::Infof("ads: interstitial {0} clicked", unit); },
                          owner);
  cb.OnAdHiddenEvent.Add([this](const std::string&, const sdk::AdInfo&) { FinishInterstitial(); }, owner);
  // A display failure ends the request just as a close does: the caller still gets its callback
  // and the next load starts.
  cb.OnAdDisplayFailedEvent.Add(
      [this](const std::string&, const sdk::AdError& error, const sdk::AdInfo&) {
        eng::Log::Warnf("ads: the interstitial failed to display: {0} - {1}", error.code, error.message);
        FinishInterstitial();
      },
      owner);
  cb.OnAdRevenuePaidEvent.Add(
      [this](const std::string&, const sdk::AdInfo& info) {
        RecordAdRevenue(ADType::Inter, info.revenue, info);
      },
      owner);
}

void AdManager::LoadInterstitial() {
  eng::Log::Info("加载LoadInterstitial");
  Network().LoadInterstitial(interstitialAdUnitId);
}

// Common end of a shown or failed interstitial. The placement is cleared before the callback runs,
// so a request made inside the callback can set its own without losing it here.
void AdManager::FinishInterstitial() {
  showingPlacement.clear();
  // Cleared before the call: the caller may ask for the next ad at once.
  if (auto cb = std::exchange(interCallback, nullptr)) cb();
  LoadInterstitial();
  HideLoading();
}

// The callback is stored only when an ad is really going to be shown. Otherwise it is called
// before this method returns, so callers must be ready for an answer within their own call.
void AdManager::ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish) {
  if (initialized && InterstitialReady()) {
    // Callback and placement are in place before the network is asked to show, because the closing
    // or failure event will look for them there.
    interCallback = std::move(onShowFinish);
    showingPlacement = placement;
    ShowLoading();
    Network().ShowInterstitial(interstitialAdUnitId, placement);
    TrackerManager::SendEvent(placement + "_InterAd");
    return;
  }
  if (onShowFinish) onShowFinish();
}

// --- Rewarded ---

void AdManager::SubscribeRewarded() {
  auto& cb = Network().Rewarded;
  eng::Node* owner = node();
  cb.OnAdLoadedEvent.Add(
      [this](const std::string&, const sdk::AdInfo& info) {
        // A successful load ends the run of failures, so the next failure waits 2 s again.
        rewardedRetryCount = 0;
        eng::Log::Infof("加载OnRewardedAdLoadedEvent:{0}", info.revenue);
        rewRevenue = info.revenue;
      },
      owner);
  cb.OnAdLoadFailedEvent.Add(
      [this](const std::string&, const sdk::AdError& error) {
        ++rewardedRetryCount;
        RunOnceOn(node(), RetryDelay(rewardedRetryCount), [this] { LoadRewardedAd(); });
        eng::Log::Warnf("Rewarded Ad Failed to Load: {0} - {1}", error.code, error.message);
      },
      owner);
  cb.OnAdDisplayedEvent.Add([](const std::string&, const sdk::AdInfo&) { HideLoading(); }, owner);
  cb.OnAdClickedEvent.Add(
      [](const std::string& unit, const sdk::AdInfo&) { eng::Log::Infof("ads: rewarded {0} clicked", unit); },
      owner);
  cb.OnAdRevenuePaidEvent.Add(
      [this](const std::string&, const sdk::AdInfo& info) {
        RecordAdRevenue(ADType::Reward, info.revenue, info);
      },
      owner);
  // The answer is true whenever the ad was shown and closed; the reward notice itself changes nothing.
  cb.OnAdHiddenEvent.Add([this](const std::string&, const sdk::AdInfo&) { AnswerRewarded(true); }, owner);
  cb.OnAdDisplayFailedEvent.Add(
      [this](const std::string&, const sdk::AdError& error, const sdk::AdInfo&) {
        eng::Log::Warnf("ads: the rewarded ad failed to display: {0} - {1}", error.code, error.message);
        AnswerRewarded(false);
      },
      owner);
  cb.OnAdReceivedRewardEvent.Add(
      [](const std::string& unit, const sdk::AdInfo&) { eng::Log::Infof("ads: rewarded {0} earned", unit); },
      owner);
}

void AdManager::LoadRewardedAd() { Network().LoadRewardedAd(rewardedAdUnitId); }

// Takes the callback out of the member before calling it, so one request is answered once and a
// new request made inside the callback can store its own. The next ad is requested whether this
// one was shown or failed.
void AdManager::AnswerRewarded(bool shown) {
  showingPlacement.clear();
  if (auto cb = std::exchange(rewardCallback, nullptr)) cb(shown);
  HideLoading();
  LoadRewardedAd();
}

void AdManager::ShowRewarded(const std::string& placement, std::function<void(bool)> callback) {
  if (initialized && RewardedReady()) {
    rewardCallback = std::move(callback);
    showingPlacement = placement;
    ShowLoading();
    Network().ShowRewardedAd(rewardedAdUnitId, placement);
    TrackerManager::SendEvent(placement + "_RewardedAd");
    return;
  }
  // Unlike the interstitial, the caller learns that nothing was shown and can withhold the reward.
  if (callback) callback(false);
}

// Picks a format by the revenue reported at the last load of each and gives the caller one kind of
// answer for both. Before the SDK has started the answer is false.
void AdManager::ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback) {
  if (!initialized) {
    if (callback) callback(false);
    return;
  }
  eng::Log::Infof("rewRevenue > interRevenue:{0},{1}", rewRevenue, interRevenue);
  // The interstitial callback carries no result, so this route answers true. The inner lambda
  // holds its own copy of the callback because it can run long after this method has returned; the
  // outer one refers to the parameter and must be used before the move further down.
  auto viaInterstitial = [&] {
    ShowInterstitial(placement, [callback] {
      if (callback) callback(true);
    });
  };
  // Test mode takes the interstitial without looking at readiness or revenue.
  if (adTestMode) return viaInterstitial();
  const bool R = RewardedReady();
  const bool I = InterstitialReady();
  const bool S = GameLauncher::openAdBiJia == 1;
  // The interstitial when it pays at least as much, or when no rewarded ad is ready (which, with no
  // interstitial either, grants at once).
  if ((R && I && S && interRevenue >= rewRevenue) || !R) return viaInterstitial();
  rewardCallback = std::move(callback);
  showingPlacement = placement;
  ShowLoading();
  Network().ShowRewardedAd(rewardedAdUnitId, placement);
  TrackerManager::SendEvent(placement + "_RewardedAd");
}

// --- Revenue ---

void AdManager::StoreRevenueByType() {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [type, record] : m_ADRevenue)
    j[ADTypeName(type)] = {{"count", record.count}, {"revenue", record.revenue}};
  eng::SettingsStore::Get().SetString(kAdRevenueByType, j.dump());
}

void AdManager::RecordAdRevenue(ADType type, double revenue, const sdk::AdInfo& info) {
  // A negative amount is dropped entirely: no record, no sum and no impression event. Zero still
  // counts as an impression.
  if (revenue < 0) return;
  // Each impression goes to its own type and to the total. Passing SumAd as the type would add it
  // twice.
  for (ADType t : {type, ADType::SumAd}) {
    AdRevenueRecord& r = m_ADRevenue[t];
    r.count += 1;
    r.revenue += revenue;
  }
  auto& store = eng::SettingsStore::Get();
  float pending01 = store.GetFloat(kAdRevenuePending01, 0.f) + static_cast<float>(revenue);
  float pending001 = store.GetFloat(kAdRevenuePending001, 0.f) + static_cast<float>(revenue);
  store.SetFloat(kAdRevenuePending01, pending01);
  store.SetFloat(kAdRevenuePending001, pending001);
  StoreRevenueByType();

  AdRevenueRecord& sum = m_ADRevenue[ADType::SumAd];
  // The whole total restarts and any excess is dropped: 0.003 plus 0.004 makes 0.007, sends one
  // event and leaves 0. A single impression of 0.02 also sends just one.
  if (sum.revenue >= 0.005) {
    sum = AdRevenueRecord{};
    StoreRevenueByType();
    TrackerManager::SendEvent("value005");
  }
  // The event carries the full sum, not the threshold: 0.098 stored plus 0.004 sends about 0.102,
  // then the stored sum returns to 0. The 0.01 sum below works alike and independently, so one
  // impression can trigger both.
  if (pending01 >= 0.1f) {
    TrackerManager::SendEvent("Total_Ads_Revenue_01", {{sdk::Analytics::ParameterValue, pending01},
                                                       {sdk::Analytics::ParameterCurrency, "USD"}});
    store.SetFloat(kAdRevenuePending01, 0.f);
  }
  if (pending001 >= 0.01f) {
    TrackerManager::SendEvent("Total_Ads_Revenue_001", {{sdk::Analytics::ParameterValue, pending001},
                                                        {sdk::Analytics::ParameterCurrency, "USD"}});
    store.SetFloat(kAdRevenuePending001, 0.f);
  }
  TrackerManager::SendEvent(sdk::Analytics::EventAdImpression,
                            {{sdk::Analytics::ParameterAdPlatform, adImpressionPlatform},
                             {sdk::Analytics::ParameterAdSource, info.networkName},
                             {sdk::Analytics::ParameterAdFormat, info.adFormat},
                             {sdk::Analytics::ParameterAdUnitName, info.adUnitIdentifier},
                             {sdk::Analytics::ParameterValue, revenue},
                             {sdk::Analytics::ParameterCurrency, "USD"}});
}
