#pragma once
#include <cstdint>

#include "engine/util/Json.h"

// Members start at zero: a stored record that lacks a key reads that field as zero. The defaults of a
// fresh install come from Defaults().
struct UserSetting {
  bool soundEffectsOn = false;
  bool musicOn = false;
  bool vibrationOn = false;
  std::int64_t firstOpenTimestamp = 0;
  bool reservedFlag = false;
  bool privacyAccepted = false;
  bool hasRated = false;
  bool reduceMotionOn = false;
  // Stored the other way round, so that a record written before the switch existed reads it as on.
  bool deadEndHintOff = false;

  // firstOpenTimestamp is the moment the default record is made.
  static UserSetting Defaults();
  bool operator==(const UserSetting&) const = default;
};
TM_JSON_RECORD(UserSetting, soundEffectsOn, musicOn, vibrationOn, firstOpenTimestamp, reservedFlag,
               privacyAccepted, hasRated, reduceMotionOn, deadEndHintOff)

struct UserCoreTripleTile {
  int classicLevel = 0;
  bool needTutorial = false;

  static UserCoreTripleTile Defaults();
  bool operator==(const UserCoreTripleTile&) const = default;
};
TM_JSON_RECORD(UserCoreTripleTile, classicLevel, needTutorial)
