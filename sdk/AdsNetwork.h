#pragma once
// Stand-in for the ads mediation SDK: one network of house ads, drawn by the game itself.
//
//   auto& ads = sdk::AdsNetwork::Get();
//   ads.OnSdkInitializedEvent.Add([](const sdk::SdkConfiguration& c) { ... }, owner);
//   ads.SetSdkKey(key); ads.SetUserId(id); ads.InitializeSdk();
//   ads.Interstitial.OnAdLoadedEvent.Add(..., owner); ads.LoadInterstitial(unitId);
//   if (ads.IsInterstitialReady(unitId)) ads.ShowInterstitial(unitId, "ReplayChallengeGame");
//
// Timing: every answer comes later, on the services' clock (SdkClock), never inside the call that
// asked: the start after "startLatency", a load after its "loadLatency", a show after "showLatency".
// A load fills with the unit's "fill" rate and carries a revenue drawn from the unit's "revenue"
// range; latency, fill and revenue draw on the game's seeded random source at the moment of the
// request, so a seed replays them. All tuning is in data/settings/ads.json; the driver's
// {"cmd":"set","what":"ads"} steers the fill of later loads and the revenue of later loads and
// impressions.
//
// A shown ad is the house ad screen (UIPrefab/UIHouseAd) above every layer: one of the creatives, a
// countdown of the unit's "countdown" seconds, then the close button btn_CloseAd. Notifications, in
// order: displayed, revenue paid; for a rewarded ad reward received when the countdown ends; hidden
// when the player closes it. A tap on the creative sends clicked. One ad shows at a time.
//
// Failures: a load before the start, or a load that does not fill, fails with an error code and
// message; a show of an ad that is not ready, or while another shows, fails to display. Nothing
// throws. Notifications go to listeners added with an owner; a gone owner hears nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace sdk {

struct SdkConfiguration {
  bool isSuccessfullyInitialized = false;
};

struct AdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;  // "INTER" or "REWARDED"
  std::string networkName;
  std::string placement;
  double revenue = 0;  // US dollars for this impression
};

struct AdError {
  int code = 0;
  std::string message;
};

// Error codes the network answers with.
namespace AdErrorCode {
constexpr int NoFill = 204;
constexpr int NotInitialized = -5601;
constexpr int AlreadyShowing = -23;
constexpr int NotReady = -24;
constexpr int CannotDraw = -5602;
}  // namespace AdErrorCode

enum class AdFormat { Interstitial, Rewarded };

// The notifications of one ad format, each with the ad unit identifier.
struct AdCallbacks {
  eng::Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
  eng::Event<const std::string&, const AdError&> OnAdLoadFailedEvent;
  eng::Event<const std::string&, const AdInfo&> OnAdDisplayedEvent;
  eng::Event<const std::string&, const AdInfo&> OnAdClickedEvent;
  eng::Event<const std::string&, const AdInfo&> OnAdHiddenEvent;
  eng::Event<const std::string&, const AdError&, const AdInfo&> OnAdDisplayFailedEvent;
  eng::Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
  eng::Event<const std::string&, const AdInfo&> OnAdReceivedRewardEvent;  // rewarded ads only
};

class AdsNetwork {
 public:
  static AdsNetwork& Get();

  eng::Event<const SdkConfiguration&> OnSdkInitializedEvent;
  AdCallbacks Interstitial;
  AdCallbacks Rewarded;

  void SetSdkKey(const std::string& key) { sdkKey_ = key; }
  void SetUserId(const std::string& id) { userId_ = id; }
  // Reads data/settings/ads.json and reports the start later; an empty key always fails.
  void InitializeSdk();
  bool IsInitialized() const { return initialized_; }

  void LoadInterstitial(const std::string& unitId) { Load(AdFormat::Interstitial, unitId); }
  bool IsInterstitialReady(const std::string& unitId) const {
    return IsReady(AdFormat::Interstitial, unitId);
  }
  void ShowInterstitial(const std::string& unitId, const std::string& placement = "") {
    Show(AdFormat::Interstitial, unitId, placement);
  }
  void LoadRewardedAd(const std::string& unitId) { Load(AdFormat::Rewarded, unitId); }
  bool IsRewardedAdReady(const std::string& unitId) const { return IsReady(AdFormat::Rewarded, unitId); }
  void ShowRewardedAd(const std::string& unitId, const std::string& placement = "") {
    Show(AdFormat::Rewarded, unitId, placement);
  }

  // Steering: the fill rate of later loads (both formats), the revenue of later loads and
  // impressions of one format (none: back to the unit's range).
  void SetFill(double fill);
  void SetRevenue(AdFormat format, std::optional<double> revenue);
  // {"fill":F,"interstitialRevenue":R,"rewardedRevenue":R}, missing fields unchanged; false when a
  // field is not a number in range (nothing changes then).
  bool Steer(const nlohmann::json& value);
  static void RegisterDriverSetter();

  // The format of the ad on screen, if any.
  std::optional<AdFormat> Showing() const { return showing_; }
  // The house ad screen while one shows.
  eng::Node* HouseAdNode() const { return view_.get(); }

  // Forgets the start, every loaded ad and every listener (tests).
  void ResetForTests();

 private:
  struct UnitTuning {
    std::pair<double, double> loadLatency{0.5, 1.5};
    double fill = 1;
    std::pair<double, double> revenue{0.004, 0.012};
    double countdown = 3;
  };
  struct Unit {
    std::string id;
    bool loading = false;
    std::optional<AdInfo> loaded;
    std::string creative;  // chosen with the load
    int generation = 0;    // drops answers of a load that was superseded
  };

  void ReadSettings();
  UnitTuning& Tuning(AdFormat f) { return f == AdFormat::Interstitial ? interTuning_ : rewardedTuning_; }
  AdCallbacks& Callbacks(AdFormat f) { return f == AdFormat::Interstitial ? Interstitial : Rewarded; }
  Unit& UnitOf(AdFormat f, const std::string& id);
  const Unit* FindUnit(AdFormat f, const std::string& id) const;
  void Load(AdFormat f, const std::string& unitId);
  bool IsReady(AdFormat f, const std::string& unitId) const;
  void Show(AdFormat f, const std::string& unitId, const std::string& placement);
  void Display(AdFormat f, AdInfo info);
  void Close(AdFormat f, const AdInfo& info);
  void FailDisplay(AdFormat f, const std::string& unitId, AdError error, AdInfo info);

  std::string sdkKey_, userId_;
  bool initialized_ = false;
  bool starting_ = false;
  int startsTried_ = 0;
  // Tuning read at the start.
  std::string networkName_ = "House";
  double startLatency_ = 0.3;
  int startFailures_ = 0;  // -1: every start fails
  double showLatency_ = 0.3;
  std::vector<std::string> creatives_;
  UnitTuning interTuning_;
  UnitTuning rewardedTuning_{{0.5, 1.5}, 1, {0.008, 0.024}, 5};
  // Steering.
  std::optional<double> fillOverride_;
  std::optional<double> interRevenueOverride_, rewardedRevenueOverride_;

  std::vector<std::pair<AdFormat, Unit>> units_;
  std::optional<AdFormat> showing_;
  eng::NodeHandle view_;
  int epoch_ = 0;  // answers filed before a reset are dropped
};

}  // namespace sdk
