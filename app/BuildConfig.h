#pragma once
// The build's settings the app services read, from data/settings/build.json:
//
//   adsSdkKey, bannerAdUnitId, interstitialAdUnitId, rewardedAdUnitId   the ads mediation SDK
//   attributionAppKey (32 upper-case letters and digits), storeType ("GooglePlay", "AppStore")
//   adImpressionPlatform   the mediation platform's name sent with every ad impression
//   enableRemoteServices   remote configuration and analytics at launch (default false)
//   clearDataOnLaunch      wipe the stored settings at launch (default false; --clear-data)
//
// A missing field takes its default, a bad one its default with a warning (SettingsFile).
#include <string>

struct BuildConfig {
  std::string adsSdkKey;
  std::string bannerAdUnitId;
  std::string interstitialAdUnitId;
  std::string rewardedAdUnitId;
  std::string attributionAppKey;
  std::string storeType = "GooglePlay";
  std::string adImpressionPlatform = "LocalMediation";
  bool enableRemoteServices = false;
  bool clearDataOnLaunch = false;

  static BuildConfig Load();
};
