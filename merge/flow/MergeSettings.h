#pragma once
// The merge mode's tunable settings in GameContext::configs: the easy-mode bound, the easy-mode odds
// and the banner time, with their defaults 17, 2 and 180.
//
//   CarryMergeSettings();   // before reading them; again at any time
//
// The remote values of the launch replace only settings configs already holds, and the launch may
// apply them before the merge mode is first opened; so this adds the three settings where missing and
// takes the activated remote values of the same keys, if any. Whole numbers only; another remote
// value is logged and leaves the setting as it was.
inline constexpr const char* kLevelMaxEasyKey = "levelMaxEasy";
inline constexpr const char* kEasyProbabilityKey = "easyProbability";
inline constexpr const char* kFirstShowBannerTimeKey = "firstShowBannerTime";

void CarryMergeSettings();
