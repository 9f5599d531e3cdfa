/*
 * Writes money amounts and plain numbers in a language's own style through ICU. Cash and Number
 * supply the current language, and all four entry points end in Write, which first makes a decimal
 * string with Plain and then gives it to a formatter cached per language, symbol and style. When
 * ICU cannot build or run the formatter, that same decimal string is shown with its sign and
 * symbol in front.
 */
#include "audio_text/MoneyText.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "audio_text/LanguageManager.h"
#include "engine/util/Compat.h"
#include "engine/util/Log.h"

namespace money {

namespace {

namespace num = icu::number;

// Shortest is left unlimited because Plain has already chosen the digits, and a limit here would
// round them again.
num::Precision PrecisionOf(Digits digits) {
  switch (digits) {
    case Digits::Two:
      return num::Precision::fixedFraction(2);
    case Digits::Whole:
      return num::Precision::integer();
    case Digits::Shortest:
      break;
  }
  return num::Precision::unlimited();
}

// The format may be used only while ok is true; a failed build leaves the pointer set as well.
struct Formatter {
  bool ok = false;
  std::unique_ptr<num::LocalizedNumberFormatter> format;
};

// A formatter for a language, a symbol (none: a plain number) and a style. A failure is kept too, so
// it is logged once.
Formatter Build(const std::string& code, const std::string* symbol, Style style) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(LocaleTag(code), status);
  if (U_FAILURE(status)) {
    // ICU calls do nothing when handed a failed status, so it is cleared before going on with the
    // root locale.
    status = U_ZERO_ERROR;
    locale = icu::Locale::getRoot();
  }
  // An explicit precision overrides the currency's own number of decimals, so yen written with
  // Digits::Two still shows two.
  num::UnlocalizedNumberFormatter f = num::NumberFormatter::with()
                                          .precision(PrecisionOf(style.digits))
                                          .sign(style.plus ? UNUM_SIGN_ALWAYS : UNUM_SIGN_AUTO);
  if (symbol) {
    // The currency gives the pattern its currency form; the table's symbol replaces ICU's own.
    icu::DecimalFormatSymbols symbols(locale, status);
    symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, icu::UnicodeString::fromUTF8(*symbol));
    icu::UnicodeString iso = icu::UnicodeString::fromUTF8(CurrencyCode(*symbol));
    f = f.unit(icu::CurrencyUnit(iso.getTerminatedBuffer(), status)).symbols(symbols);
  }
  Formatter out;
  out.format = std::make_unique<num::LocalizedNumberFormatter>(f.locale(locale));
  out.ok = U_SUCCESS(status);
  if (!out.ok)
    eng::Log::Warnf("money: no number formatter for {0} ({1}); amounts keep the plain writing", code,
                    u_errorName(status));
  return out;
}

// The newlines keep the key's parts apart, and "c" or "n" tells an empty symbol from none.
// References into an unordered_map survive later insertions, so the returned one stays valid.
const Formatter& Cached(const std::string& code, const std::string* symbol, Style style) {
  static std::unordered_map<std::string, Formatter> cache;
  std::string key = code;
  key += '\n';
  key += symbol ? "c" + *symbol : "n";
  key += '\n';
  key += static_cast<char>('0' + static_cast<int>(style.digits));
  key += style.plus ? '+' : ' ';
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, Build(code, symbol, style)).first;
  return it->second;
}

std::string Write(const std::string& code, const std::string* symbol, float value, Style style) {
  // Negative, infinite and NaN values are all written as zero.
  const std::string decimal = Plain(std::isfinite(value) && value > 0.f ? value : 0.f, style.digits);
  const Formatter& f = Cached(code, symbol, style);
  if (f.ok) {
    UErrorCode status = U_ZERO_ERROR;
    // The decimal string is passed instead of the float because 0.1f widened to double is
    // 0.10000000149..., which an unlimited precision would print.
    icu::UnicodeString text = f.format->formatDecimal(decimal, status).toString(status);
    std::string out;
    if (U_SUCCESS(status)) return text.toUTF8String(out);
  }
  // For 1.5 with "$", Digits::Two and a plus, this gives "+$1.50".
  return (style.plus ? "+" : "") + (symbol ? *symbol : "") + decimal;
}

}  // namespace

std::string Cash(float amount, Style style) {
  return CashIn(LanguageManager::CurrentLanguage, Symbol(), amount, style);
}

std::string CashIn(const std::string& language, const std::string& symbol, float amount, Style style) {
  return Write(language, &symbol, amount, style);
}

std::string Number(float value, Style style) {
  return NumberIn(LanguageManager::CurrentLanguage, value, style);
}

std::string NumberIn(const std::string& language, float value, Style style) {
  return Write(language, nullptr, value, style);
}

std::string Plain(float value, Digits digits) {
  // Room enough for the largest float, which has 39 digits before the point.
  char buf[64];
  switch (digits) {
    case Digits::Two:
      std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
      return buf;
    case Digits::Whole:
      std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
      return buf;
    case Digits::Shortest:
      break;
  }
  // Gives the fewest digits that read back as the same float, without an exponent. The output has
  // no terminating null, so the string is built from the range.
  auto [end, ec] = eng::ToChars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : Plain(value, Digits::Two);
}

// Each language's table can name its own symbol under the key "$"; without an entry it stays "$".
std::string Symbol() { return LanguageManager::GetText("$", "$"); }

// ICU expects language tags, which "fu" and "Hindi" are not; for the rest only the separator
// changes, as in "ur_PK" to "ur-PK".
std::string LocaleTag(const std::string& code) {
  if (code == "fu") return "fi";
  if (code == "Hindi") return "hi";
  std::string tag = code;
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

// An unlisted symbol is treated as US dollars for the currency form, while Build still displays
// the symbol given.
std::string CurrencyCode(const std::string& symbol) {
  static const std::unordered_map<std::string, std::string> codes = {
      {"€", "EUR"}, {"₽", "RUB"}, {"NT$", "TWD"}, {"₩", "KRW"}, {"¥", "JPY"}, {"円", "JPY"}};
  auto it = codes.find(symbol);
  return it == codes.end() ? "USD" : it->second;
}

}  // namespace money
