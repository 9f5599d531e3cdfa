/*
 * Decides once, from the settings, whether ads exist in this run, and then passes requests to the
 * ad wrapper or grants them on the spot. Awake creates the wrapper and fills in its keys, Init
 * starts it, and the three show methods choose their route through AdsOn on every call, so
 * switching adsOff later takes effect at once. The driver commands use the same show methods as
 * the game and keep their latest answer in lastAnswer_ for the state report.
 */
#include "app/AdService.h"

#include "app/AdManager.h"
#include "app/BuildConfig.h"
#include "engine/driver/Driver.h"
#include "engine/util/Log.h"
#include "sdk/SettingsFile.h"

namespace {

// Only MediationA turns ads on. Every other name becomes None, and all but a plain "None" leave a
// line in the log, so a mistyped setting can be noticed.
AdIntegrationPlatform PlatformOf(const std::string& name) {
  if (name == "MediationA") return AdIntegrationPlatform::MediationA;
  if (name == "MediationB") {
    eng::Log::Error("ads: MediationB has no implementation; ads are off");
    return AdIntegrationPlatform::None;
  }
  if (name != "None") eng::Log::Warnf("ads: unknown integrationPlatform \"{0}\"; ads are off", name);
  return AdIntegrationPlatform::None;
}

}  // namespace

void AdService::Awake() {
  sdk::SettingsFile settings("settings/ads");
  integrationPlatform = PlatformOf(settings.String("integrationPlatform", "None"));
  // Starts from the platform setting; a caller that wants ads off for the run must set adsOff
  // after this has run.
  adsOff = integrationPlatform == AdIntegrationPlatform::None;
  if (integrationPlatform == AdIntegrationPlatform::MediationA) {
    const BuildConfig build = BuildConfig::Load();
    // The wrapper gets its own child node, on which its timers and event subscriptions hang.
    adManager = node()->createChild("AdManager")->add<AdManager>();
    // The key and unit ids must be filled in before Init, which hands the key to the SDK and leads
    // to the first loads.
    adManager->sdkKey = build.adsSdkKey;
    adManager->bannerAdUnitId = build.bannerAdUnitId;
    adManager->interstitialAdUnitId = build.interstitialAdUnitId;
    adManager->rewardedAdUnitId = build.rewardedAdUnitId;
    adManager->adImpressionPlatform = build.adImpressionPlatform;
    adManager->adTestMode = settings.Bool("adTestMode", false);
    // Both pointers refer to the same object: gameAd serves requests through the interface,
    // adManager gives State the wrapper's details.
    gameAd = adManager;
  }
  // Registered with ads off too, so the driver can still read the state and make requests.
  RegisterDriverCommands();
}

void AdService::Init() {
  if (!AdsOn()) {
    eng::Log::Info("ads: off; every request is granted at once");
    return;
  }
  gameAd->Init();
}

void AdService::ShowInterstitial(const std::string& placement, std::function<void()> onShowFinish) {
  if (AdsOn()) return gameAd->ShowInterstitial(placement, std::move(onShowFinish));
  eng::Log::Infof("ads: interstitial {0} (ads off)", placement);
  if (onShowFinish) onShowFinish();
}

void AdService::ShowRewarded(const std::string& placement, std::function<void(bool)> callback) {
  if (AdsOn()) return gameAd->ShowRewarded(placement, std::move(callback));
  eng::Log::Infof("ads: rewarded {0} (ads off)", placement);
  // With ads off the player gets the reward without an ad, and the callback runs before this
  // method returns.
  if (callback) callback(true);
}

void AdService::ShowBetterPayingAd(const std::string& placement, std::function<void(bool)> callback) {
  if (AdsOn()) return gameAd->ShowBetterPayingAd(placement, std::move(callback));
  eng::Log::Infof("ads: better-paying {0} (ads off)", placement);
  if (callback) callback(true);
}

// Can be called at any time: without a wrapper, the readiness is false and the numbers are 0.
// "showing" comes from the network while "placement" comes from the wrapper, so the two are
// separate views of the same moment.
nlohmann::ordered_json AdService::State() const {
  nlohmann::ordered_json a;
  a["ok"] = true;
  a["adsOff"] = !AdsOn();
  a["initialized"] = adManager && adManager->initialized;
  auto showing = sdk::AdsNetwork::Get().Showing();
  a["showing"] = !showing ? nlohmann::ordered_json(nullptr)
                          : nlohmann::ordered_json(*showing == sdk::AdFormat::Interstitial ? "interstitial"
                                                                                           : "rewarded");
  a["placement"] = adManager && !adManager->showingPlacement.empty()
                       ? nlohmann::ordered_json(adManager->showingPlacement)
                       : nlohmann::ordered_json(nullptr);
  // One builder for both formats; the flag selects which set of the wrapper's fields is read.
  auto unit = [&](bool inter) {
    nlohmann::ordered_json u;
    u["ready"] = adManager && (inter ? adManager->InterstitialReady() : adManager->RewardedReady());
    u["revenue"] = adManager ? (inter ? adManager->interRevenue : adManager->rewRevenue) : 0.0;
    u["retries"] =
        adManager ? (inter ? adManager->interstitialRetryCount : adManager->rewardedRetryCount) : 0;
    return u;
  };
  a["interstitial"] = unit(true);
  a["rewarded"] = unit(false);
  a["lastAnswer"] = lastAnswer_.is_null() ? nlohmann::ordered_json(nullptr) : lastAnswer_;
  return a;
}

void AdService::RegisterDriverCommands() {
  auto& driver = eng::Driver::Get();
  // The handlers look up the service on each call instead of capturing it, so a command that
  // arrives without one gets an error reply.
  driver.RegisterState("ads", [] {
    AdService* s = Instance();
    return s ? s->State() : eng::Driver::Error("ads: no ads service");
  });
  // A request as a feature would make it; the answer shows in the reply when it comes at once, and
  // in the state's "lastAnswer" when it comes later.
  driver.Register("ad", [](const nlohmann::json& c) {
    AdService* s = Instance();
    if (!s) return eng::Driver::Error("ad: no ads service");
    // All checks come before lastAnswer_ is touched, so a malformed command leaves the previous
    // answer readable.
    if (!c.contains("show") || !c["show"].is_string()) return eng::Driver::Error("ad needs \"show\"");
    const std::string show = c["show"].get<std::string>();
    if (show != "interstitial" && show != "rewarded" && show != "better")
      return eng::Driver::Error("ad: \"show\" is interstitial, rewarded or better");
    std::string placement = "DriverRequest";
    if (c.contains("placement")) {
      if (!c["placement"].is_string()) return eng::Driver::Error("ad: \"placement\" must be a string");
      placement = c["placement"].get<std::string>();
    }
    // Shared, because the callback may run after this handler has returned and still needs
    // somewhere to write.
    auto answered = std::make_shared<nlohmann::ordered_json>(nullptr);
    // Reset before the request is made; doing it afterwards would wipe an answer that came at
    // once. With ads off, "rewarded" records true during the call and the reply says true; with an
    // ad showing, the reply says null and lastAnswer_ is filled in when it closes.
    s->lastAnswer_ = {{"show", show}, {"placement", placement}, {"answer", nullptr}};
    // Carries its own show and placement, so a late answer is stored under the request it belongs
    // to, even if another command came in between.
    auto record = [placement, show, answered](nlohmann::ordered_json answer) {
      *answered = answer;
      if (AdService* self = Instance())
        self->lastAnswer_ = {{"show", show}, {"placement", placement}, {"answer", answer}};
    };
    // An interstitial has no result to report, so the text "finished" marks that its callback ran.
    if (show == "interstitial")
      s->ShowInterstitial(placement, [record] { record("finished"); });
    else if (show == "rewarded")
      s->ShowRewarded(placement, [record](bool paid) { record(paid); });
    else
      s->ShowBetterPayingAd(placement, [record](bool paid) { record(paid); });
    eng::Driver::Json a;
    a["ok"] = true;
    a["answer"] = *answered;
    return a;
  });
}
