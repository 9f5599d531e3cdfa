#include "engine/util/Compat.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define TM_LIBRARY_FLOAT_CHARCONV 1
#else
#define TM_LIBRARY_FLOAT_CHARCONV 0
#endif

namespace eng {
namespace compat {
namespace {

template <class F>
struct Kind;
template <>
struct Kind<float> {
  static constexpr int kMaxDigits = 9;  // enough for every float to read back
  static float Parse(const char* s, char** end) { return std::strtof(s, end); }
};
template <>
struct Kind<double> {
  static constexpr int kMaxDigits = 17;
  static double Parse(const char* s, char** end) { return std::strtod(s, end); }
};

// m × 10^scale read as F; the text has no decimal point, so the locale cannot change it.
template <class F>
F ReadScaled(std::uint64_t m, int scale) {
  char t[48];
  std::snprintf(t, sizeof t, "%llue%d", static_cast<unsigned long long>(m), scale);
  return Kind<F>::Parse(t, nullptr);
}

long double Distance(std::uint64_t m, int scale, long double v) {
  char t[48];
  std::snprintf(t, sizeof t, "%llue%d", static_cast<unsigned long long>(m), scale);
  return std::fabs(std::strtold(t, nullptr) - v);
}

// The shortest decimal that reads back to v (positive, finite, not zero), the nearest to v among
// those: its digits without trailing zeros, and the exponent of the first digit.
template <class F>
void Shortest(F v, std::string& digits, int& exponent) {
  auto take = [&](std::uint64_t m, int scale) {
    digits = std::to_string(m);
    exponent = scale + static_cast<int>(digits.size()) - 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  };
  char buf[64];
  for (int p = 1; p <= Kind<F>::kMaxDigits; ++p) {
    // The nearest decimal of p digits (printf rounds the exact binary value correctly).
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
    std::uint64_t n = 0;
    const char* c = buf;
    for (; *c != 'e'; ++c)
      if (*c != '.') n = n * 10 + static_cast<std::uint64_t>(*c - '0');
    const int scale = std::atoi(c + 1) - (p - 1);
    if (ReadScaled<F>(n, scale) == v) return take(n, scale);
    // Just above a power of two the gap below is half the gap above, so a neighbour of the nearest
    // one can read back when the nearest does not.
    const bool below = n > 1 && ReadScaled<F>(n - 1, scale) == v;
    const bool above = ReadScaled<F>(n + 1, scale) == v;
    if (below && above)
      return Distance(n - 1, scale, v) <= Distance(n + 1, scale, v) ? take(n - 1, scale) : take(n + 1, scale);
    if (below) return take(n - 1, scale);
    if (above) return take(n + 1, scale);
  }
  std::snprintf(buf, sizeof buf, "%.*e", Kind<F>::kMaxDigits - 1, static_cast<double>(v));
  std::uint64_t n = 0;
  const char* c = buf;
  for (; *c != 'e'; ++c)
    if (*c != '.') n = n * 10 + static_cast<std::uint64_t>(*c - '0');
  take(n, std::atoi(c + 1) - (Kind<F>::kMaxDigits - 1));
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (last - first < static_cast<std::ptrdiff_t>(text.size())) return {last, std::errc::value_too_large};
  // Number text is not null-terminated: to_chars writes just the characters.
  std::copy(text.begin(), text.end(), first);
  return {first + text.size(), std::errc()};
}

template <class F>
std::to_chars_result Write(char* first, char* last, F v, std::chars_format format) {
  const bool negative = std::signbit(v);
  std::string sign = negative ? "-" : "";
  if (std::isnan(v)) return Put(first, last, sign + "nan");
  if (std::isinf(v)) return Put(first, last, sign + "inf");
  if (v == 0) return Put(first, last, sign + (format == std::chars_format::scientific ? "0e+00" : "0"));
  std::string d;
  int e = 0;
  Shortest(std::fabs(v), d, e);
  const int n = static_cast<int>(d.size());
  // Scientific: d[.ddd]e±XX, the exponent of at least two digits.
  std::string sci = d.substr(0, 1);
  if (n > 1) sci += "." + d.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  sci += exp;
  // Fixed: the same digits with the point placed; a whole number is written with all its exact
  // digits (as long as the shortest digits padded with zeros, and what the library writes).
  std::string fixed;
  if (e < 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d;
  } else if (n <= e + 1) {
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(v)));
    fixed = whole;
  } else {
    const std::size_t whole = static_cast<std::size_t>(e) + 1;  // e >= 0 here
    fixed = d.substr(0, whole) + "." + d.substr(whole);
  }
  if (format == std::chars_format::fixed) return Put(first, last, sign + fixed);
  if (format == std::chars_format::scientific) return Put(first, last, sign + sci);
  return Put(first, last, sign + (fixed.size() <= sci.size() ? fixed : sci));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <class F>
std::from_chars_result Read(const char* first, const char* last, F& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  auto word = [&](const char* w) {
    const std::size_t n = std::strlen(w);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if ((p[i] | 0x20) != w[i]) return false;
    return true;
  };
  if (word("inf")) {
    p += 3;
    if (word("inity")) p += 5;
    value = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    return {p, std::errc()};
  }
  if (word("nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    const F nan = std::numeric_limits<F>::quiet_NaN();
    value = negative ? -nan : nan;
    return {p, std::errc()};
  }
  int digits = 0;
  while (p != last && IsDigit(*p)) ++p, ++digits;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  // strtod reads the locale's decimal point; the text is in the "C" locale's.
  std::string text(first, p);
  const char point = *std::localeconv()->decimal_point;
  if (point != '.')
    for (char& c : text)
      if (c == '.') c = point;
  errno = 0;
  char* end = nullptr;
  const F v = Kind<F>::Parse(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc()};
}

}  // namespace

std::to_chars_result PortableToChars(char* first, char* last, float value, std::chars_format format) {
  return Write(first, last, value, format);
}
std::to_chars_result PortableToChars(char* first, char* last, double value, std::chars_format format) {
  return Write(first, last, value, format);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
  return Read(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
  return Read(first, last, value);
}
bool LibraryHasFloatCharconv() { return TM_LIBRARY_FLOAT_CHARCONV; }

}  // namespace compat

namespace {
// The library's where it has them.
template <class F>
std::to_chars_result Out(char* first, char* last, F value, std::chars_format format) {
#if TM_LIBRARY_FLOAT_CHARCONV
  return format == std::chars_format::general ? std::to_chars(first, last, value)
                                              : std::to_chars(first, last, value, format);
#else
  return compat::PortableToChars(first, last, value, format);
#endif
}
template <class F>
std::from_chars_result In(const char* first, const char* last, F& value) {
#if TM_LIBRARY_FLOAT_CHARCONV
  return std::from_chars(first, last, value);
#else
  return compat::PortableFromChars(first, last, value);
#endif
}
}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value) {
  return Out(first, last, value, std::chars_format::general);
}
std::to_chars_result ToChars(char* first, char* last, double value) {
  return Out(first, last, value, std::chars_format::general);
}
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format) {
  return Out(first, last, value, format);
}
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format) {
  return Out(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return In(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return In(first, last, value);
}

}  // namespace eng
