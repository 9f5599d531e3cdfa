/*
 * Turns a language code into amounts and an icon, and turns floats into figure texts and back. The
 * amount functions take the price table from the caller, find the language's row and read one tier
 * of it; a language without a row falls back to fixed defaults. F2 and FigureValue work as a pair,
 * one writing a figure and the other reading it again.
 */
#include "wallet/WalletValues.h"

#include <charconv>

#include "audio_text/MoneyText.h"
#include "engine/util/Compat.h"

namespace wallet {

namespace {

const PriceRow kEuroRow = {{0, 0.02f}, {1, 0.06f}, {2, 0.08f}, {3, 0.1f}, {4, 0.17f}, {5, 1.6f}};

// One icon per currency; the nine languages with an own currency share five designs.
const std::map<std::string, std::string>& IconOfLanguage() {
  static const std::map<std::string, std::string> icons = {
      {"de", "Textures/wallet/currency_eur"},         {"fr", "Textures/wallet/currency_eur"},
      {"it", "Textures/wallet/currency_eur"},         {"nl", "Textures/wallet/currency_eur"},
      {"pt", "Textures/wallet/currency_eur"},         {"ru", "Textures/wallet/currency_rub"},
      {"zh-Hant-HK", "Textures/wallet/currency_twd"}, {"ko", "Textures/wallet/currency_krw"},
      {"ja", "Textures/wallet/currency_jpy"}};
  return icons;
}

}  // namespace

// Builds a new table on each call, so a caller may change its copy without touching another's.
PriceTable CountryMappingPrice() {
  return {
      {"de", kEuroRow},
      {"fr", kEuroRow},
      {"it", kEuroRow},
      {"nl", kEuroRow},
      {"pt", kEuroRow},
      {"ru", {{0, 1.9f}, {1, 5.7f}, {2, 7.6f}, {3, 9.5f}, {4, 16.15f}, {5, 143.f}}},
      {"zh-Hant-HK", {{0, 0.64f}, {1, 1.92f}, {2, 2.56f}, {3, 3.2f}, {4, 5.44f}, {5, 51.f}}},
      {"ko", {{0, 26.6f}, {1, 79.8f}, {2, 106.4f}, {3, 133.f}, {4, 226.f}, {5, 2158.f}}},
      {"ja", {{0, 2.95f}, {1, 8.85f}, {2, 11.81f}, {3, 14.76f}, {4, 25.09f}, {5, 236.f}}},
  };
}

const PriceRow& DefaultPriceRow() {
  static const PriceRow row = {{0, 0.02f}, {1, 0.06f}, {2, 0.08f}, {3, 0.1f}, {4, 0.17f}};
  return row;
}

namespace {

// The pointer leads into the caller's table and is valid only while that table keeps the entry;
// null means the language has no row.
const PriceRow* RowOf(const PriceTable& table, const std::string& language) {
  auto it = table.find(language);
  return it == table.end() ? nullptr : &it->second;
}

// A missing tier counts as 0. The default row has no tier 5, so BonusAmount falls back to a
// constant instead of that row.
float Tier(const PriceRow& row, int tier) {
  auto it = row.find(tier);
  return it == row.end() ? 0.f : it->second;
}

}  // namespace

// Without a row, Mystery pays its own constant 0.07 rather than the default row's tier 2 (0.08),
// while Classic at level 2 does pay that 0.08.
float EliminationAmount(const PriceTable& table, GameMode mode, const std::string& language,
                        int classicLevel) {
  const PriceRow* row = RowOf(table, language);
  switch (mode) {
    case GameMode::Mystery:
      return row ? Tier(*row, kMysteryTier) : kDefaultMysteryAmount;
    case GameMode::Classic:
      // Keeps level 5 from reading the bonus tier, which for "ko" would pay 2158 for one
      // elimination.
      if (classicLevel < 0 || classicLevel >= kBonusTier) return 0.f;
      return Tier(row ? *row : DefaultPriceRow(), classicLevel);
    case GameMode::None:
      break;
  }
  return 0.f;
}

float BonusAmount(const PriceTable& table, const std::string& language) {
  const PriceRow* row = RowOf(table, language);
  return row ? Tier(*row, kBonusTier) : kDefaultBonusAmount;
}

std::string CurrencyIcon(const std::string& language) {
  auto it = IconOfLanguage().find(language);
  return it == IconOfLanguage().end() ? "Textures/wallet/currency_usd" : it->second;
}

bool HasOwnCurrencyIcon(const std::string& language) { return IconOfLanguage().count(language) > 0; }

std::string F2(float value) { return money::Plain(value, money::Digits::Two); }

std::string Shortest(float value) { return money::Plain(value, money::Digits::Shortest); }

float FigureValue(const std::string& figure) {
  float value = 0.f;
  auto [end, ec] = eng::FromChars(figure.data(), figure.data() + figure.size(), value);
  // The whole text must be consumed: "87.45" gives 87.45, but "87.45x" stops before the x and
  // gives 0.
  return ec == std::errc() && end == figure.data() + figure.size() ? value : 0.f;
}

}  // namespace wallet
