#pragma once
// What C++20 gives that not every standard library the game is built with has: the floating-point
// std::to_chars/std::from_chars (libc++ 13, the browser build's, has only the integer ones) and
// std::bit_cast. The game calls these instead of the std names.
//
//   char buf[32];
//   auto r = eng::ToChars(buf, buf + sizeof buf, 0.1f);   // "0.1", the shortest text that reads back
//   float f;
//   auto p = eng::FromChars(text.data(), text.data() + text.size(), f);
//   std::uint32_t bits = eng::BitCast<std::uint32_t>(f);
//
// ToChars and FromChars behave as the std overloads without a precision: the shortest text that
// reads back to the same value, in fixed or scientific notation, whichever is shorter (fixed on a
// tie), or in the one notation a format names (chars_format::fixed or scientific; hex is not
// offered); parsing takes an optional '-', no '+', no leading space, no "0x", and
// "inf", "infinity" and "nan" in any case. The text is always the "C" locale's, whatever the
// process's locale. On a full buffer ToChars answers value_too_large; FromChars answers
// invalid_argument on no number and result_out_of_range on a value the type cannot hold, and leaves
// the value unchanged on both.
//
// Where the library has the std overloads they are called, so the text is the library's to the
// byte; elsewhere the portable ones below do the work. The tests check that the portable ones write
// and read exactly what the library does.
#include <charconv>
#include <cstring>
#include <type_traits>

namespace eng {

std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// The integer overloads exist everywhere; these let templates call one name for every number.
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::to_chars_result ToChars(char* first, char* last, T value, int base = 10) {
  return std::to_chars(first, last, value, base);
}
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::from_chars_result FromChars(const char* first, const char* last, T& value, int base = 10) {
  return std::from_chars(first, last, value, base);
}

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "BitCast needs trivially copyable types");
  return __builtin_bit_cast(To, from);
}

// The portable implementations, for every platform's tests.
namespace compat {
std::to_chars_result PortableToChars(char* first, char* last, float value,
                                     std::chars_format format = std::chars_format::general);
std::to_chars_result PortableToChars(char* first, char* last, double value,
                                     std::chars_format format = std::chars_format::general);
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
// Whether ToChars and FromChars are the library's.
bool LibraryHasFloatCharconv();
}  // namespace compat

}  // namespace eng
