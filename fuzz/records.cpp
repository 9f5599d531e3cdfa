// The player's stored records, as they come back from the settings store: read, written, read again.
// A record read from any text must write out as text that reads back as the same record.
#include "FuzzSupport.h"
#include "engine/store/SettingsStore.h"
#include "foundation/PrefsStore.h"
#include "foundation/UserData.h"

namespace {

template <class T>
void RoundTrip(PrefJson<T>& cell, std::string_view text) {
  auto& store = eng::SettingsStore::Get();
  const std::string key = cell.key();
  store.SetString(key, std::string(text));
  T copy = *cell.Get();
  cell.Set(std::make_shared<T>(copy));
  bool ok = false;
  auto j = eng::ParseOrNull(store.GetString(key), &ok);
  if (!ok || !(j.template get<T>() == copy)) abort();
}

void Init() {}
void Run(std::string_view text) {
  if (text.empty()) return;
  char which = text[0];
  text.remove_prefix(1);
  switch (which % 3) {
    case 0:
      RoundTrip(PrefsStore::userSetting(), text);
      break;
    case 1:
      eng::SettingsStore::Get().SetString(PrefsStore::kUserCoreTripleTileKey, std::string(text));
      if (UserData::ClassicLevel() < 0) abort();  // mended on reading
      UserData::ResetForTests();
      RoundTrip(PrefsStore::userCoreTripleTile(), text);
      break;
    default:
      RoundTrip(PrefsStore::gameClassicData(), text);
  }
  UserData::ResetForTests();
  eng::SettingsStore::Get().DeleteAll();
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
