#pragma once
// Stand-in for the attribution SDK: where the install came from.
//
//   auto& a = sdk::Attribution::GetInstance(appKey);
//   a.SetAppStoreType(sdk::StoreType::GooglePlay);
//   a.Connect(); a.OptIn();
//   a.SubscribeAdRevenue(sdk::AdsNetwork::Get());
//   a.GetDeferredDeeplink([](const sdk::Attribution::Data& d) { ... });
//   a.GetAttributionInfo([](const sdk::Attribution::Data& d) { ... });
//
// The answers come a little later ("latency" in data/settings/services.json, section
// "attribution") from attribution.json beside remote-config.json in the config folder: a JSON
// object whose members are the attribution data (strings kept, other values as their JSON text),
// except "deeplink", an object that is the deferred deeplink's data. No file means an organic
// install: {"ad_network":"organic"} and no deeplink data. A file that is not a JSON object is
// logged and read as no file. The driver's {"cmd":"set","what":"attribution","value":{...}}
// delivers attribution data now, as a late answer of the service would.
//
// An app key that is not 32 upper-case letters and digits is refused: the instance is logged as
// unusable and never answers, as a real SDK with a wrong key would not. Nothing is requested before
// Connect. Forwarded ad revenue is only counted and logged.
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Owner.h"

namespace sdk {

class AdsNetwork;

enum class StoreType { GooglePlay, AppStore, Other };

class Attribution {
 public:
  using Data = std::map<std::string, std::string>;
  using Callback = std::function<void(const Data&)>;

  // The instance for the app key (the stand-in has one, configured by the last call).
  static Attribution& GetInstance(const std::string& appKey);
  static Attribution& Instance();
  static bool IsValidAppKey(const std::string& appKey);

  void SetAppStoreType(StoreType type) { storeType_ = type; }
  void Connect();
  void OptIn() { optedIn_ = true; }
  void SubscribeAdRevenue(AdsNetwork& network);
  void GetDeferredDeeplink(Callback cb);
  void GetAttributionInfo(Callback cb);

  // Hands data to the attribution callback now; false when the value is not an object.
  bool Deliver(const nlohmann::json& value);
  static void RegisterDriverSetter();

  bool usable() const { return usable_; }
  bool connected() const { return connected_; }
  bool optedIn() const { return optedIn_; }
  StoreType storeType() const { return storeType_; }
  int forwardedImpressions() const { return forwarded_; }
  double forwardedRevenue() const { return forwardedRevenue_; }

  static std::filesystem::path File();
  void ResetForTests();

 private:
  // The file's data (or its deeplink part) to cb, after the latency.
  void Answer(Callback cb, bool deeplink);
  // The file's members, as attribution data and deeplink data.
  void Read(Data& attribution, Data& deeplink) const;
  static Data ToData(const nlohmann::json& object);

  std::string appKey_;
  bool usable_ = false;
  bool connected_ = false;
  bool optedIn_ = false;
  StoreType storeType_ = StoreType::Other;
  Callback attributionCallback_;
  int forwarded_ = 0;
  double forwardedRevenue_ = 0;
  int epoch_ = 0;
  eng::LifeToken life_;  // owns the revenue listeners
};

}  // namespace sdk
