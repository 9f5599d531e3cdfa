#pragma once
// Amounts written as the player's language writes money, and the wallet's other figures as it writes
// numbers, through ICU's number formatter:
//
//   label->text = money::Cash(1234.5f);                         // "1.234,50 €" German, "$1,234.50" English
//   label->text = money::Cash(0.1f, {.plus = true});            // "+0,10 €"
//   label->text = money::Cash(1.6f, {.digits = money::Digits::Shortest});  // "1,6 €"
//   label->text = money::CashIn("de", "$", 87.45f);             // "87,45 $": another symbol, German writing
//   label->text = money::Number(3.f);                           // "3,00": diamonds, no symbol
//
// The symbol is the language table's text for "$" (each table names its own currency); the locale
// decides the symbol's side and spacing, the separators, the digits and the direction marks (Arabic
// writes "‏٠٫٠٦ $" with a right-to-left mark). The value is written with the digits the form asks for,
// rounded as the two-decimal text "%.2f" rounds it, so only the writing differs from that text.
//
// The amounts are play money that only grows: a negative or non-finite value shows as 0 rather than as
// a debt. A code ICU has no data for is written as ICU's root locale writes it; a formatter that cannot
// be built falls back to the symbol followed by the plain text. One formatter per language, symbol and
// form is built on first use and kept. Main thread only; nothing throws.
#include <string>

namespace money {

enum class Digits {
  Two,       // "12.50"
  Whole,     // "0": the fresh balance
  Shortest,  // "1.6", "2158": the bonus
};

struct Style {
  Digits digits = Digits::Two;
  bool plus = false;  // a credit: "+0,10 €", the sign where the locale puts it
};

// In the current language with its table's symbol.
std::string Cash(float amount, Style style = {});
// In language code with the symbol given.
std::string CashIn(const std::string& language, const std::string& symbol, float amount, Style style = {});
// A figure without a symbol, in the current language or in language code.
std::string Number(float value, Style style = {});
std::string NumberIn(const std::string& language, float value, Style style = {});

// The value in the form's digits as plain text, the way the stored figures and the log write it:
// "12.50", "0", "1.6"; a negative value keeps its sign here.
std::string Plain(float value, Digits digits);

// The current table's symbol: its text for "$", "$" when it has none.
std::string Symbol();
// The locale ICU knows a game code by: "fu" -> "fi", "Hindi" -> "hi", "ur_PK" -> "ur-PK".
std::string LocaleTag(const std::string& code);
// The currency a symbol names ("€" -> "EUR"); "USD" for "$" and any symbol not known.
std::string CurrencyCode(const std::string& symbol);

}  // namespace money
