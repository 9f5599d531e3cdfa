#pragma once
// The wallet's display values: what one elimination pays in each mode, language and level, the
// bonus amount, the currency icon of a language and the plain figures (the labels write them as the
// language writes money, audio_text/MoneyText.h).
//
//   float cash = wallet::EliminationAmount(table, GameMode::Classic, "ko", 2);   // 106.4
//   std::string figure = wallet::F2(cash);                                        // "106.40"
//
// The amounts are play money computed on the device: nothing is paid out and nothing is asked of a
// server. Pure functions, safe to call at any time.
#include <map>
#include <string>

#include "foundation/GameMode.h"

namespace wallet {

// Tiers 0..4 pay one elimination at triple-tile levels 0..4; tier 5 is the bonus amount.
using PriceRow = std::map<int, float>;
inline constexpr int kBonusTier = 5;
// Tier of the merge mode's flat amount.
inline constexpr int kMysteryTier = 2;
inline constexpr float kDefaultMysteryAmount = 0.07f;
inline constexpr float kDefaultBonusAmount = 1.6f;

// The per-language table: language code -> its row. Languages without a row use the default.
using PriceTable = std::map<std::string, PriceRow>;
PriceTable CountryMappingPrice();
const PriceRow& DefaultPriceRow();

// What one elimination credits: Mystery pays the flat tier, Classic the tier of the triple-tile level
// (0 beyond level 4), any other mode nothing.
float EliminationAmount(const PriceTable& table, GameMode mode, const std::string& language,
                        int classicLevel);
float BonusAmount(const PriceTable& table, const std::string& language);

// Sprite of the currency icon for a language; the dollar for languages without their own.
std::string CurrencyIcon(const std::string& language);
bool HasOwnCurrencyIcon(const std::string& language);

// "12.50": two decimals.
std::string F2(float value);
// "1.6", "143", "2158": the shortest text that reads back as the value.
std::string Shortest(float value);
// The value of a figure written by F2 ("87.45"); 0 for a text that is not one.
float FigureValue(const std::string& figure);

}  // namespace wallet
