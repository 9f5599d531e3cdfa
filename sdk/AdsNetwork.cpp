/*
 * Plays the part of an ad network inside the program: no request goes out, and fill, revenue and
 * delays come from settings and the shared random source. The calls build on each other:
 * InitializeSdk, then Load for a unit, then Show, which uses up the loaded ad. Results arrive as
 * events through SdkClock. Each delayed step carries the epoch it was scheduled in and does
 * nothing once ResetForTests has moved it on.
 */
#include "sdk/AdsNetwork.h"

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "sdk/HouseAdView.h"
#include "sdk/SdkClock.h"
#include "sdk/SettingsFile.h"

namespace sdk {
namespace {

const char* FormatName(AdFormat f) { return f == AdFormat::Interstitial ? "INTER" : "REWARDED"; }
const char* FormatWord(AdFormat f) { return f == AdFormat::Interstitial ? "interstitial" : "rewarded"; }

// Maps one random value onto the range: with {0.5, 1.5}, a value of 0.25 gives 0.75. It takes a
// value even when both ends are equal, so the settings do not shift later draws.
double Draw(std::pair<double, double> range) {
  const double u = eng::Random::Shared().Value();
  return range.first + (range.second - range.first) * u;
}

}  // namespace

AdsNetwork& AdsNetwork::Get() {
  static AdsNetwork n;
  return n;
}

// Runs at every start attempt, so edited settings count at the next try. Each unit kind has its
// own defaults, and the creative list is cleared first so that names do not pile up over retries.
void AdsNetwork::ReadSettings() {
  SettingsFile file("settings/ads");
  SettingsFile net = file.Section("network");
  networkName_ = net.String("name", "House");
  startLatency_ = net.Number("startLatency", 0.3, 0, 60);
  startFailures_ = static_cast<int>(net.Number("startFailures", 0, -1, 1000));
  showLatency_ = net.Number("showLatency", 0.3, 0, 10);
  auto unit = [](const SettingsFile& s, UnitTuning def) {
    UnitTuning t;
    t.loadLatency = s.Range("loadLatency", def.loadLatency, 0, 600);
    t.fill = s.Number("fill", def.fill, 0, 1);
    t.revenue = s.Range("revenue", def.revenue, 0, 100);
    t.countdown = s.Number("countdown", def.countdown, 0.5, 60);
    return t;
  };
  interTuning_ = unit(file.Section("interstitial"), UnitTuning{});
  rewardedTuning_ = unit(file.Section("rewarded"), UnitTuning{{0.5, 1.5}, 1, {0.008, 0.024}, 5});
  creatives_.clear();
  if (const auto* c = eng::FindCI(file.Json(), "creatives"); c && c->is_array())
    for (const auto& name : *c)
      if (name.is_string()) creatives_.push_back(name.get<std::string>());
}

void AdsNetwork::InitializeSdk() {
  // Calls during a start or after a successful one do nothing. A failed start clears starting_ and
  // leaves initialized_ false, so the caller may try again.
  if (initialized_ || starting_) return;
  ReadSettings();
  starting_ = true;
  ++startsTried_;
  // With startFailures at 2, attempts 1 and 2 fail and the third succeeds. A negative value fails
  // every attempt, as does an empty key.
  const bool fails = sdkKey_.empty() || startFailures_ < 0 || startsTried_ <= startFailures_;
  const int epoch = epoch_;
  SdkClock::After(startLatency_, [this, fails, epoch] {
    if (epoch != epoch_) return;
    starting_ = false;
    initialized_ = !fails;
    if (fails)
      eng::Log::Warn(sdkKey_.empty() ? "ads network: no SDK key; the start failed"
                                     : "ads network: the start failed");
    else
      // The user id is the device id: it stays out of the log, which is read by whoever gets the file.
      eng::Log::Info("ads network: started");
    // Sent for failed starts too, with false inside. The flags are set first, so a handler can
    // load an ad or retry the start at once.
    OnSdkInitializedEvent.Invoke(SdkConfiguration{initialized_});
  });
}

// Finds the unit or creates it. Format and id together are the key, so one id used for both
// formats gives two separate units.
AdsNetwork::Unit& AdsNetwork::UnitOf(AdFormat f, const std::string& id) {
  for (auto& [format, unit] : units_)
    if (format == f && unit.id == id) return unit;
  Unit fresh;
  fresh.id = id;
  units_.push_back({f, std::move(fresh)});
  return units_.back().second;
}

// Only looks: asking whether an unknown unit is ready does not create it.
const AdsNetwork::Unit* AdsNetwork::FindUnit(AdFormat f, const std::string& id) const {
  for (auto& [format, unit] : units_)
    if (format == f && unit.id == id) return &unit;
  return nullptr;
}

void AdsNetwork::Load(AdFormat f, const std::string& unitId) {
  const int epoch = epoch_;
  if (!initialized_) {
    // The failure goes through the clock with no delay instead of being raised here, so it comes
    // the same way as other load results.
    SdkClock::After(0, [this, f, unitId, epoch] {
      if (epoch == epoch_)
        Callbacks(f).OnAdLoadFailedEvent.Invoke(unitId,
                                                {AdErrorCode::NotInitialized, "The SDK is not initialized"});
    });
    return;
  }
  Unit& unit = UnitOf(f, unitId);
  // A unit holds one ad and runs one load at a time; a further request is logged and raises no
  // event.
  if (unit.loading || unit.loaded) {
    eng::Log::Infof("ads network: {0} {1} is already {2}", FormatWord(f), unitId,
                    unit.loading ? "loading" : "loaded");
    return;
  }
  // Everything the load will answer is drawn now, in this order, so a seed replays it.
  const UnitTuning& t = Tuning(f);
  const double latency = Draw(t.loadLatency);
  const bool filled = eng::Random::Shared().Value() < fillOverride_.value_or(t.fill);
  const auto& revenueOverride =
      f == AdFormat::Interstitial ? interRevenueOverride_ : rewardedRevenueOverride_;
  // The argument of value_or is worked out even when an override is set, so revenue is drawn
  // either way and the random sequence stays the same. The fill draw above works likewise.
  const double revenue = revenueOverride.value_or(Draw(t.revenue));
  const std::string creative =
      creatives_.empty() ? ""
                         : creatives_[eng::Random::Shared().Range(0, static_cast<int>(creatives_.size()))];
  unit.loading = true;
  const int generation = ++unit.generation;
  SdkClock::After(latency, [this, f, unitId, epoch, generation, filled, revenue, creative] {
    if (epoch != epoch_) return;
    // Looked up again by id, as the reference taken in Load is not kept over the delay. The
    // generation check then drops an answer that belongs to an older load of this unit.
    Unit& u = UnitOf(f, unitId);
    if (u.generation != generation) return;
    // Cleared before either event, so a handler told of a failure can call Load again straight
    // away.
    u.loading = false;
    if (!filled) {
      Callbacks(f).OnAdLoadFailedEvent.Invoke(unitId, {AdErrorCode::NoFill, "No Fill"});
      return;
    }
    AdInfo info{unitId, FormatName(f), networkName_, "", revenue};
    // Stored before the event, so that a handler can show the ad at once.
    u.loaded = info;
    u.creative = creative;
    Callbacks(f).OnAdLoadedEvent.Invoke(unitId, info);
  });
}

bool AdsNetwork::IsReady(AdFormat f, const std::string& unitId) const {
  const Unit* u = FindUnit(f, unitId);
  return initialized_ && u && u->loaded.has_value();
}

void AdsNetwork::FailDisplay(AdFormat f, const std::string& unitId, AdError error, AdInfo info) {
  const int epoch = epoch_;
  eng::Log::Warnf("ads network: {0} {1} cannot show: {2}", FormatWord(f), unitId, error.message);
  SdkClock::After(0, [this, f, unitId, error = std::move(error), info = std::move(info), epoch] {
    if (epoch == epoch_) Callbacks(f).OnAdDisplayFailedEvent.Invoke(unitId, error, info);
  });
}

void AdsNetwork::Show(AdFormat f, const std::string& unitId, const std::string& placement) {
  AdInfo bare{unitId, FormatName(f), networkName_, "", 0};
  // Checked before readiness: an ad refused because another is showing stays loaded for later.
  if (showing_) return FailDisplay(f, unitId, {AdErrorCode::AlreadyShowing, "Another ad is showing"}, bare);
  if (!IsReady(f, unitId))
    return FailDisplay(f, unitId, {AdErrorCode::NotReady, "The ad is not ready"}, bare);
  Unit& unit = UnitOf(f, unitId);
  AdInfo info = *unit.loaded;
  info.placement = placement;
  const std::string creative = unit.creative;
  // Used up here, before anything is drawn. If the view then cannot be built, the unit still has
  // to be loaded again.
  unit.loaded.reset();
  const auto& revenueOverride =
      f == AdFormat::Interstitial ? interRevenueOverride_ : rewardedRevenueOverride_;
  // An override set after the ad was loaded still applies to it.
  if (revenueOverride) info.revenue = *revenueOverride;
  // Set before the delay, so a second Show during showLatency_ is refused too.
  showing_ = f;
  const int epoch = epoch_;
  SdkClock::After(showLatency_, [this, f, info, creative, epoch] {
    if (epoch != epoch_) return;
    // Under the services' own node, which outlives scene changes.
    auto* view =
        HouseAdView::Build(SdkClock::ServicesNode(), f == AdFormat::Rewarded, creative, Tuning(f).countdown);
    if (!view) {
      // Released first, or every later Show would be refused as already showing.
      showing_.reset();
      FailDisplay(f, info.adUnitIdentifier, {AdErrorCode::CannotDraw, "The ad cannot be drawn"}, info);
      return;
    }
    view_ = view->node()->handle();
    view->onClick = [this, f, info] { Callbacks(f).OnAdClickedEvent.Invoke(info.adUnitIdentifier, info); };
    // The reward comes with the end of the countdown, not with closing. An interstitial counts
    // down too but raises nothing.
    view->onCountdownEnd = [this, f, info] {
      if (f == AdFormat::Rewarded) Callbacks(f).OnAdReceivedRewardEvent.Invoke(info.adUnitIdentifier, info);
    };
    view->onClose = [this, f, info] { Close(f, info); };
    eng::Log::Infof("ads network: showing {0} {1} for {2}", FormatWord(f), info.adUnitIdentifier,
                    info.placement);
    Callbacks(f).OnAdDisplayedEvent.Invoke(info.adUnitIdentifier, info);
    Callbacks(f).OnAdRevenuePaidEvent.Invoke(info.adUnitIdentifier, info);
  });
}

// The view and showing_ are cleared before the hidden event, so a handler can show the next ad
// from inside it. The node may already be gone, hence the check.
void AdsNetwork::Close(AdFormat f, const AdInfo& info) {
  if (eng::Node* n = view_.get()) eng::Node::Destroy(n);
  view_ = eng::NodeHandle();
  showing_.reset();
  eng::Node::markChanged();
  Callbacks(f).OnAdHiddenEvent.Invoke(info.adUnitIdentifier, info);
}

void AdsNetwork::SetFill(double fill) { fillOverride_ = std::clamp(fill, 0.0, 1.0); }

// An empty value removes the override, and revenue goes back to what was drawn at load.
void AdsNetwork::SetRevenue(AdFormat format, std::optional<double> revenue) {
  (format == AdFormat::Interstitial ? interRevenueOverride_ : rewardedRevenueOverride_) = revenue;
}

// Checks all the values before applying one: {"fill": 0.5, "rewardedRevenue": 200} returns false
// and leaves the fill as it was. Absent keys keep their current setting, and unknown keys are
// ignored.
bool AdsNetwork::Steer(const nlohmann::json& value) {
  if (!value.is_object()) return false;
  auto number = [&](const char* key, double max, std::optional<double>& out) {
    auto it = value.find(key);
    if (it == value.end()) return true;
    if (!it->is_number() || it->get<double>() < 0 || it->get<double>() > max) return false;
    out = it->get<double>();
    return true;
  };
  std::optional<double> fill, inter, rewarded;
  if (!number("fill", 1, fill) || !number("interstitialRevenue", 100, inter) ||
      !number("rewardedRevenue", 100, rewarded))
    return false;
  if (fill) SetFill(*fill);
  if (inter) SetRevenue(AdFormat::Interstitial, inter);
  if (rewarded) SetRevenue(AdFormat::Rewarded, rewarded);
  return true;
}

void AdsNetwork::RegisterDriverSetter() {
  eng::Device::RegisterSetter("ads", [](const nlohmann::json& v) { return Get().Steer(v); });
}

void AdsNetwork::ResetForTests() {
  if (eng::Node* n = view_.get()) eng::Node::Destroy(n);
  // Taken before the object is replaced by a fresh one and put back afterwards, one higher. If the
  // count began anew, callbacks still waiting on the clock could match it and act on the new
  // state.
  const int epoch = epoch_ + 1;
  *this = AdsNetwork();
  epoch_ = epoch;
}

}  // namespace sdk
