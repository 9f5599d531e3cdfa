/*
 * Keeps the balances as a working record that is changed in memory and then stored, beside two
 * counters that live only as long as the model.
 */
#include "wallet/WalletModel.h"

#include "audio_text/LanguageManager.h"
#include "engine/store/SettingsStore.h"
#include "foundation/UserData.h"

WalletModel::WalletModel() : stored_(kWalletDataKey, std::make_shared<WalletData>()) {}

bool WalletModel::LoadWalletData() {
  const bool fresh = eng::SettingsStore::Get().GetString(kWalletDataKey, "").empty();
  // A fresh record of its own, so the cell's default stays zero for the next window.
  trueColorData = fresh ? std::make_shared<WalletData>() : std::make_shared<WalletData>(*stored_.Get());
  if (fresh) Store();
  return fresh;
}

float WalletModel::EarningsPerElimination(bool resetCounter, GameMode mode) {
  eliminationsSinceAd = resetCounter ? 0 : eliminationsSinceAd + 1;
  return wallet::EliminationAmount(countryMappingPrice, mode, LanguageManager::CurrentLanguage,
                                   UserData::ClassicLevel());
}

void WalletModel::AddBalances(float diamonds, float cash) {
  // Loads first if nothing is loaded yet, so the sums add to the stored balances.
  if (!trueColorData) LoadWalletData();
  trueColorData->diamondBalance += diamonds;
  trueColorData->cashBalance += cash;
  Store();
}

bool WalletModel::AddPigProgress(int count) {
  pigProgress += count;
  // Exactly 8 is not yet past full; 6 plus 3 gives 9, which is, and the excess is dropped.
  if (pigProgress <= kPigFull) return false;
  pigProgress = 0;
  return true;
}

// Stores a copy, so later changes to trueColorData do not reach the stored record before the next
// Store().
void WalletModel::Store() { stored_.Set(std::make_shared<WalletData>(*trueColorData)); }
