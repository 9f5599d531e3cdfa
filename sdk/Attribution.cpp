/*
 * Install data and the deferred deeplink come from one local file and reach callbacks through
 * SdkClock, while ad revenue notifications are summed in counters. GetInstance must accept a key
 * before Connect has an effect, and Connect must come before either request, or the request is
 * dropped. Both requests share Answer, which waits, reads the file and picks one of its two parts.
 * Deliver bypasses the file and the wait, and calls the attribution callback kept from the last
 * accepted request.
 */
#include "sdk/Attribution.h"

#include "engine/device/Device.h"
#include "engine/util/FileRead.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "sdk/AdsNetwork.h"
#include "sdk/SdkClock.h"
#include "sdk/SettingsFile.h"

namespace sdk {
namespace {
// Far above any real install record; a larger file is damaged.
constexpr std::size_t kMaxFileBytes = 1u << 20;
}  // namespace

Attribution& Attribution::Instance() {
  static Attribution a;
  return a;
}

Attribution& Attribution::GetInstance(const std::string& appKey) {
  Attribution& a = Instance();
  // An accepted key passed again skips the check, while a refused one is checked and logged on
  // each call.
  if (a.appKey_ != appKey || !a.usable_) {
    a.appKey_ = appKey;
    a.usable_ = IsValidAppKey(appKey);
    if (!a.usable_) eng::Log::Error("attribution: the app key is not 32 upper-case letters and digits");
  }
  return a;
}

bool Attribution::IsValidAppKey(const std::string& appKey) {
  if (appKey.size() != 32) return false;
  for (char c : appKey)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::filesystem::path Attribution::File() { return eng::Paths::ConfigHome() / "attribution.json"; }

void Attribution::Connect() {
  if (!usable_) return;
  connected_ = true;
  eng::Log::Info("attribution: connected");
}

void Attribution::SubscribeAdRevenue(AdsNetwork& network) {
  auto forward = [this](const std::string& unitId, const AdInfo& info) {
    // The flags are tested at each notification, so subscribing before Connect or OptIn is fine:
    // impressions count from the moment both are set, and earlier ones are not made up for.
    if (!connected_ || !optedIn_) return;
    ++forwarded_;
    forwardedRevenue_ += info.revenue;
    eng::Log::Infof("attribution: ad revenue {0} USD from {1} forwarded", info.revenue, unitId);
  };
  // A second subscription replaces the first.
  life_.Reset();
  network.Interstitial.OnAdRevenuePaidEvent.Add(forward, life_);
  network.Rewarded.OnAdRevenuePaidEvent.Add(forward, life_);
}

Attribution::Data Attribution::ToData(const nlohmann::json& object) {
  Data d;
  // Strings are copied without quotes and other kinds become JSON text: {"a":"x","n":5,"b":true}
  // gives x, 5 and true.
  for (auto it = object.begin(); it != object.end(); ++it)
    d[it.key()] = it->is_string() ? it->get<std::string>()
                                  : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return d;
}

void Attribution::Read(Data& attribution, Data& deeplink) const {
  // The organic answer is set before the first early return, so a missing, unreadable or malformed
  // file leaves the caller with complete data.
  attribution = {{"ad_network", "organic"}};
  deeplink.clear();
  const auto file = File();
  eng::FileText text = eng::ReadRegularFile(file, kMaxFileBytes);
  if (text.status == eng::FileStatus::Missing) return;
  if (text.status != eng::FileStatus::Ok) {
    eng::Log::Warnf("attribution: {0}; the install reads as organic", text.why);
    return;
  }
  bool ok = false;
  auto j = eng::ParseOrNull(text.text, &ok);
  if (!ok || !j.is_object()) {
    eng::Log::Warnf("attribution: {0} is not a JSON object; the install reads as organic", file);
    return;
  }
  if (auto it = j.find("deeplink"); it != j.end()) {
    if (it->is_object()) deeplink = ToData(*it);
    // Erased even when it is not an object, so "deeplink" never turns up among the attribution
    // data.
    j.erase(it);
  }
  attribution = ToData(j);
}

void Attribution::Answer(Callback cb, bool deeplink) {
  if (!connected_) return;
  // The epoch at the time of asking goes with the answer; a reset in between changes epoch_, and
  // the answer is dropped. The file is read only when the wait ends, so edits made during the wait
  // count.
  const int epoch = epoch_;
  SdkClock::After(SettingsFile("settings/services").Section("attribution").Number("latency", 1.5, 0, 600),
                  [this, epoch, deeplink, cb = std::move(cb)] {
                    if (epoch != epoch_ || !cb) return;
                    Data attribution, link;
                    Read(attribution, link);
                    cb(deeplink ? link : attribution);
                  });
}

void Attribution::GetDeferredDeeplink(Callback cb) { Answer(std::move(cb), true); }

void Attribution::GetAttributionInfo(Callback cb) {
  // The copy is taken before cb is moved into Answer, and it stays after the answer so that
  // Deliver can call it again. A request made before Connect is not kept.
  if (connected_) attributionCallback_ = cb;
  Answer(std::move(cb), false);
}

bool Attribution::Deliver(const nlohmann::json& value) {
  if (!value.is_object()) return false;
  if (attributionCallback_)
    attributionCallback_(ToData(value));
  else
    eng::Log::Warn("attribution: nobody asked for attribution data yet; the data is dropped");
  return true;
}

void Attribution::RegisterDriverSetter() {
  eng::Device::RegisterSetter("attribution", [](const nlohmann::json& v) { return Instance().Deliver(v); });
}

void Attribution::ResetForTests() {
  // The assignment below puts epoch_ back to its initial value, so the next number is saved first;
  // otherwise an answer still waiting could match again.
  const int epoch = epoch_ + 1;
  *this = Attribution();
  life_.Reset();
  epoch_ = epoch;
}

}  // namespace sdk
