#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/PrefsStore.h"

// What the sound switches do to playing sounds. The sound manager lives in a higher layer and plugs
// these in when it starts; until then a switch only changes the stored value.
struct SoundSwitchHooks {
  std::function<void()> stopSoundEffects;  // every playing effect, one-shot and looping
  std::function<void()> playMusic;         // the background music, looping
  std::function<void()> stopMusic;         // every playing music sound
};

// The player's persisted state, one property per value. The first read of a record keeps its object
// for the rest of the run; setters change that object and write the whole record.
class UserData {
 public:
  static std::shared_ptr<::UserSetting> UserSetting();
  static std::shared_ptr<::UserCoreTripleTile> UserCoreTripleTile();
  static std::shared_ptr<::GameClassicData> GameClassicData();
  // Replaces the record and writes it, always. None deletes the key; the next read gives the default.
  static void SetGameClassicData(std::shared_ptr<::GameClassicData> value);

  static int ClassicLevel();
  static void SetClassicLevel(int value);
  static bool NeedTileTutorial();
  static void SetNeedTileTutorial(bool value);
  static bool SoundEffectsOn();
  static void SetSoundEffectsOn(bool value);
  static bool MusicOn();
  static void SetMusicOn(bool value);
  static bool VibrationOn();
  static void SetVibrationOn(bool value);
  // Calm motion (eng::Motion), stored with the other switches; off by default.
  static bool ReduceMotionOn();
  static void SetReduceMotionOn(bool value);
  static bool HasRated();
  static void SetHasRated(bool value);
  static bool PrivacyAccepted();
  static void SetPrivacyAccepted(bool value);
  static std::int64_t FirstOpenTimestamp();
  // The triple-tile mode's dead-end hint; on unless the player turned it off.
  static bool DeadEndHintOn();
  static void SetDeadEndHintOn(bool value);

  static void SetSoundHooks(SoundSwitchHooks hooks);

  // Forgets the cached records and the store cells, as a new run would (tests). Keeps the hooks.
  static void ResetForTests();
};
