#pragma once
#include "foundation/GameClassicData.h"
#include "foundation/Prefs.h"
#include "foundation/UserRecords.h"

// The three records of the player, each under its own key. The cells and their default records are
// made on first use in a run.
class PrefsStore {
 public:
  static constexpr const char* kGameClassicDataKey = "game_classic_data";
  static constexpr const char* kUserSettingKey = "game_user_setting";
  static constexpr const char* kUserCoreTripleTileKey = "game_user_classic_tripleTile";

  static PrefJson<GameClassicData>& gameClassicData();
  static PrefJson<UserSetting>& userSetting();
  static PrefJson<UserCoreTripleTile>& userCoreTripleTile();

  // Forgets the cells, as a new run would (tests).
  static void ResetForTests();
};
