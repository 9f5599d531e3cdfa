#pragma once
#include "engine/util/Json.h"

// The two balances of the wallet, stored together as JSON under "walletData". Play money: display
// values of the game, never paid out.
struct WalletData {
  float cashBalance = 0.f;
  float diamondBalance = 0.f;
  bool operator==(const WalletData&) const = default;
};
TM_JSON_RECORD(WalletData, cashBalance, diamondBalance)
