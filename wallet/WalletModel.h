#pragma once
// The wallet window's state, made each time the window opens and dropped when it closes. The
// balances and goals live in the store and are read again at the next opening; the cadence counter
// and the piggy-bank progress start at zero with every window.
//
//   WalletModel model;
//   bool fresh = model.LoadWalletData();                  // true: a zero record was just stored
//   float cash = model.EarningsPerElimination(false, GameMode::Classic);
//   model.AddBalances(0, cash);                           // stored at once
#include <string>
#include <vector>

#include "foundation/GameMode.h"
#include "foundation/Prefs.h"
#include "wallet/WalletData.h"
#include "wallet/WalletGoals.h"
#include "wallet/WalletValues.h"

class FlyToWallet;

class WalletModel {
 public:
  static constexpr const char* kWalletDataKey = "walletData";
  // The piggy bank opens the bonus once its progress passes this.
  static constexpr int kPigFull = 8;

  WalletModel();

  std::shared_ptr<WalletData> trueColorData;
  std::vector<ClearGoal> onlyGoalsClears;
  std::vector<LevelGoal> onlyGoalsPassLevels;
  int pigProgress = 0;
  // The effects not in flight; the back is the next to fly.
  std::vector<FlyToWallet*> qianControllers, diamondControllers;
  int eliminationsSinceAd = 0;
  wallet::PriceTable countryMappingPrice = wallet::CountryMappingPrice();

  // Reads the stored balances; with none stored, stores a zero record and answers true.
  bool LoadWalletData();
  // Counts the elimination (or starts the count again) and answers what it pays in the mode, at the
  // current language and triple-tile level.
  float EarningsPerElimination(bool resetCounter, GameMode mode);
  // Adds to both balances and stores the record.
  void AddBalances(float diamonds, float cash);
  // Adds to the piggy bank; true when it passed full, which empties it.
  bool AddPigProgress(int count);

 private:
  PrefJson<WalletData> stored_;
  void Store();
};
