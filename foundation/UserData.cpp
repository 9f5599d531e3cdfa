/*
 * Holds the run's working copy of the three stored records and serves each value from it. A getter
 * fills its cache slot from the PrefsStore cell when the slot is empty. Most setters compare
 * first, change the shared object in place, then hand that object back to the cell, so a write
 * carries the other fields too. The sound and motion switches also act on the running game.
 */
#include "foundation/UserData.h"

#include "engine/core/Motion.h"
#include "engine/util/Log.h"

namespace {

struct Cache {
  std::shared_ptr<UserSetting> setting;
  std::shared_ptr<UserCoreTripleTile> tripleTile;
  std::shared_ptr<GameClassicData> classic;
};

Cache& cache() {
  static Cache c;
  return c;
}

SoundSwitchHooks& hooks() {
  static SoundSwitchHooks h;
  return h;
}

// Calling an empty std::function throws, so a hook that was not plugged in is skipped.
void call(const std::function<void()>& f) {
  if (f) f();
}

void saveSetting() { PrefsStore::userSetting().Set(UserData::UserSetting()); }
void saveTripleTile() { PrefsStore::userCoreTripleTile().Set(UserData::UserCoreTripleTile()); }

}  // namespace

std::shared_ptr<UserSetting> UserData::UserSetting() {
  auto& c = cache().setting;
  if (!c) {
    c = PrefsStore::userSetting().Get();
    // The stored choice reaches the engine here, when the record is first loaded.
    eng::Motion::SetReduced(c->reduceMotionOn);
  }
  return c;
}

std::shared_ptr<UserCoreTripleTile> UserData::UserCoreTripleTile() {
  auto& c = cache().tripleTile;
  if (c) return c;
  c = PrefsStore::userCoreTripleTile().Get();
  // A level below the first would open no board, on every start: the record is mended and kept.
  if (c->classicLevel < 0) {
    eng::Log::Errorf("prefs: the stored level {0} is below the first; playing from level 1", c->classicLevel);
    c->classicLevel = 0;
    // Saving calls this getter again. That ends at once because the slot is filled and the level
    // is already 0: a stored -3 is logged, becomes 0 and is written once.
    saveTripleTile();
  }
  return c;
}

std::shared_ptr<GameClassicData> UserData::GameClassicData() {
  auto& c = cache().classic;
  if (!c) c = PrefsStore::gameClassicData().Get();
  return c;
}

void UserData::SetGameClassicData(std::shared_ptr<::GameClassicData> value) {
  // Copied before the move below empties value. A null leaves the slot empty, so the next getter
  // call asks the cell again.
  cache().classic = value;
  PrefsStore::gameClassicData().Set(std::move(value));
}

int UserData::ClassicLevel() { return UserCoreTripleTile()->classicLevel; }
void UserData::SetClassicLevel(int value) {
  auto r = UserCoreTripleTile();
  if (r->classicLevel == value) return;
  r->classicLevel = value;
  saveTripleTile();
}

bool UserData::NeedTileTutorial() { return UserCoreTripleTile()->needTutorial; }
void UserData::SetNeedTileTutorial(bool value) {
  auto r = UserCoreTripleTile();
  if (r->needTutorial == value) return;
  r->needTutorial = value;
  saveTripleTile();
}

bool UserData::SoundEffectsOn() { return UserSetting()->soundEffectsOn; }
void UserData::SetSoundEffectsOn(bool value) {
  auto r = UserSetting();
  if (r->soundEffectsOn == value) return;
  r->soundEffectsOn = value;
  if (!value) call(hooks().stopSoundEffects);
  saveSetting();
}

bool UserData::MusicOn() { return UserSetting()->musicOn; }
void UserData::SetMusicOn(bool value) {
  auto r = UserSetting();
  if (r->musicOn == value) return;
  // The music starts before the switch reads on; music plays whatever the switch says.
  call(value ? hooks().playMusic : hooks().stopMusic);
  r->musicOn = value;
  saveSetting();
}

bool UserData::VibrationOn() { return UserSetting()->vibrationOn; }
void UserData::SetVibrationOn(bool value) {
  auto r = UserSetting();
  if (r->vibrationOn == value) return;
  r->vibrationOn = value;
  saveSetting();
}

bool UserData::ReduceMotionOn() { return UserSetting()->reduceMotionOn; }
void UserData::SetReduceMotionOn(bool value) {
  auto r = UserSetting();
  // Ahead of the comparison, so the engine follows the call even when the stored value already
  // matches.
  eng::Motion::SetReduced(value);
  if (r->reduceMotionOn == value) return;
  r->reduceMotionOn = value;
  saveSetting();
}

bool UserData::HasRated() { return UserSetting()->hasRated; }
void UserData::SetHasRated(bool value) {
  auto r = UserSetting();
  if (r->hasRated == value) return;
  r->hasRated = value;
  saveSetting();
}

bool UserData::PrivacyAccepted() { return UserSetting()->privacyAccepted; }
// Writes even when the value is unchanged, unlike the other switches.
void UserData::SetPrivacyAccepted(bool value) {
  UserSetting()->privacyAccepted = value;
  saveSetting();
}

// With nothing stored, this is the time the default record was made in this run; the first save of
// the settings fixes it.
std::int64_t UserData::FirstOpenTimestamp() { return UserSetting()->firstOpenTimestamp; }

bool UserData::DeadEndHintOn() { return !UserSetting()->deadEndHintOff; }
void UserData::SetDeadEndHintOn(bool value) {
  auto r = UserSetting();
  // The field is inverted: turning the hint on (true) while deadEndHintOff is false compares false
  // with false and returns.
  if (r->deadEndHintOff == !value) return;
  r->deadEndHintOff = !value;
  saveSetting();
}

void UserData::SetSoundHooks(SoundSwitchHooks h) { hooks() = std::move(h); }

void UserData::ResetForTests() {
  cache() = Cache{};
  PrefsStore::ResetForTests();
}
