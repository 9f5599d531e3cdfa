/*
 * Reads the build settings file into a plain value that callers own and may change, as the
 * launcher does for its clear-data option.
 */
#include "app/BuildConfig.h"

#include "sdk/SettingsFile.h"

BuildConfig BuildConfig::Load() {
  sdk::SettingsFile f("settings/build");
  BuildConfig c;
  // Each field passes its own initial value as the fallback, so the defaults live only in the
  // struct.
  c.adsSdkKey = f.String("adsSdkKey", c.adsSdkKey);
  c.bannerAdUnitId = f.String("bannerAdUnitId", c.bannerAdUnitId);
  c.interstitialAdUnitId = f.String("interstitialAdUnitId", c.interstitialAdUnitId);
  c.rewardedAdUnitId = f.String("rewardedAdUnitId", c.rewardedAdUnitId);
  c.attributionAppKey = f.String("attributionAppKey", c.attributionAppKey);
  c.storeType = f.String("storeType", c.storeType);
  c.adImpressionPlatform = f.String("adImpressionPlatform", c.adImpressionPlatform);
  c.enableRemoteServices = f.Bool("enableRemoteServices", c.enableRemoteServices);
  c.clearDataOnLaunch = f.Bool("clearDataOnLaunch", c.clearDataOnLaunch);
  return c;
}
