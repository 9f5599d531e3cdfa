/*
 * Fills three settings in two passes over one table: defaults go in first, then fetched remote
 * values overwrite them. The table also serves as the filter, so other remote keys are ignored.
 */
#include "merge/flow/MergeSettings.h"

#include <exception>
#include <utility>

#include "app/GameContext.h"
#include "app/TrackerManager.h"
#include "engine/util/Log.h"
#include "merge/flow/CompositingModeModel.h"

void CarryMergeSettings() {
  auto* context = GameContext::GetOrCreate();
  if (!context) return;
  const std::pair<const char*, int> settings[] = {
      {kLevelMaxEasyKey, CompositingModeModel::kDefaultLevelMaxEasy},
      {kEasyProbabilityKey, CompositingModeModel::kDefaultEasyProbability},
      {kFirstShowBannerTimeKey, CompositingModeModel::kDefaultFirstShowBannerTime}};
  // try_emplace keeps a value that is already there, so a repeated call does not reset a setting
  // to its default.
  for (const auto& [key, value] : settings) context->configs.try_emplace(key, value);
  auto* tracker = TrackerManager::Instance();
  sdk::RemoteConfig* remote =
      tracker && tracker->remoteConfigManager ? tracker->remoteConfigManager->remoteConfig : nullptr;
  if (!remote) return;
  for (const auto& [key, value] : remote->AllValues()) {
    // Values from other sources, such as in-app defaults, must not replace the setting.
    if (value.Source != sdk::ValueSource::RemoteValue) continue;
    for (const auto& setting : settings) {
      if (key != setting.first) continue;
      try {
        context->configs[key] = value.LongValue();
      } catch (const std::exception&) {
        eng::Log::Warnf("merge settings: the remote value of {0} is no whole number: {1}", key,
                        value.StringValue());
      }
    }
  }
}
