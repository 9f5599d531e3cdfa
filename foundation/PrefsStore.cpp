/*
 * Makes the default records and owns the three cells that persist them. The cells share one slot,
 * filled as a whole by whichever accessor runs first, and the accessors return references into it.
 * ResetForTests empties that slot, so a reference taken earlier must not be used afterwards.
 */
#include "foundation/PrefsStore.h"

#include <memory>

#include "engine/util/DateTime.h"

namespace {

struct Cells {
  PrefJson<GameClassicData> gameClassicData{PrefsStore::kGameClassicDataKey,
                                            std::make_shared<GameClassicData>(GameClassicData::Defaults())};
  PrefJson<UserSetting> userSetting{PrefsStore::kUserSettingKey,
                                    std::make_shared<UserSetting>(UserSetting::Defaults())};
  PrefJson<UserCoreTripleTile> userCoreTripleTile{
      PrefsStore::kUserCoreTripleTileKey,
      std::make_shared<UserCoreTripleTile>(UserCoreTripleTile::Defaults())};
};

std::unique_ptr<Cells>& cellsSlot() {
  static std::unique_ptr<Cells> c;
  return c;
}

Cells& cells() {
  auto& c = cellsSlot();
  if (!c) c = std::make_unique<Cells>();
  return *c;
}

}  // namespace

UserSetting UserSetting::Defaults() {
  UserSetting s;
  s.soundEffectsOn = true;
  s.musicOn = true;
  // Read while the cells are being built, so first use of any cell, even the board's, fixes this
  // time.
  s.firstOpenTimestamp = eng::DateTime::NowUtcSeconds();
  return s;
}

UserCoreTripleTile UserCoreTripleTile::Defaults() {
  UserCoreTripleTile t;
  t.needTutorial = true;
  return t;
}

PrefJson<GameClassicData>& PrefsStore::gameClassicData() { return cells().gameClassicData; }
PrefJson<UserSetting>& PrefsStore::userSetting() { return cells().userSetting; }
PrefJson<UserCoreTripleTile>& PrefsStore::userCoreTripleTile() { return cells().userCoreTripleTile; }
void PrefsStore::ResetForTests() { cellsSlot().reset(); }
