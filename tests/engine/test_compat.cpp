// The portable number text (engine/util/Compat.h), which the browser build uses, against the
// library's std::to_chars/std::from_chars, byte for byte: what one build stores, the other reads.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <version>

#include "engine/util/Compat.h"

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

namespace {

using eng::compat::PortableFromChars;
using eng::compat::PortableToChars;

// Fixed notation writes every digit of a large value: room for the largest double.
template <class F>
std::string LibraryText(F v, std::chars_format format) {
  char buf[400];
  // General is compared with the overload that takes no format, which picks the shorter of fixed
  // and scientific: 100000 gives "1e+05". Passing chars_format::general would choose by the rules
  // of printf's %g and could give another text.
  auto r = format == std::chars_format::general ? std::to_chars(buf, buf + sizeof buf, v)
                                                : std::to_chars(buf, buf + sizeof buf, v, format);
  return std::string(buf, r.ptr);
}

template <class F>
std::string PortableText(F v, std::chars_format format) {
  char buf[400];
  auto r = PortableToChars(buf, buf + sizeof buf, v, format);
  // ASSERT_EQ returns from the function without a value, so it cannot be used in one that returns
  // a string.
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

// Checks one value in both directions: the three notations must match the library's text, and the
// general text must read back to the same value. It takes the bit pattern instead of the value so
// that NaNs and the sign of zero arrive unchanged. Bits is deduced from the argument, which
// therefore needs the width of F.
template <class F, class Bits>
void ExpectSameText(Bits bits) {
  const F v = eng::BitCast<F>(bits);
  for (auto format : {std::chars_format::fixed, std::chars_format::scientific})
    ASSERT_EQ(PortableText(v, format), LibraryText(v, format)) << "bits 0x" << std::hex << bits;
  const std::string want = LibraryText(v, std::chars_format::general);
  ASSERT_EQ(PortableText(v, std::chars_format::general), want) << "bits 0x" << std::hex << bits;
  // The text of a NaN does not carry its full bit pattern, so reading it back cannot be expected
  // to restore the bits.
  if (std::isnan(v)) return;
  F back = 0;
  auto r = PortableFromChars(want.data(), want.data() + want.size(), back);
  ASSERT_EQ(r.ec, std::errc()) << want;
  ASSERT_EQ(r.ptr, want.data() + want.size()) << want;
  // Bits are compared because -0.0 == 0.0 would hide a lost sign.
  ASSERT_EQ(eng::BitCast<Bits>(back), bits) << want;
}

// Powers of two (where the gap below a value is half the gap above), their neighbours, the ends of
// the ranges, subnormals and integers past the exact ones.
TEST(CompatNumberText, WritesWhatTheLibraryWritesAtTheEdges) {
  // The exponent field stops before 255, which is kept for infinities and NaNs; field 0 covers
  // zero and the subnormals. The mantissas are the lowest three, all ones and the top bit alone.
  for (std::uint32_t e = 0; e < 255; ++e)
    for (std::uint32_t m : {0u, 1u, 2u, 0x7FFFFFu, 0x400000u}) {
      const std::uint32_t bits = (e << 23) | m;
      ExpectSameText<float>(bits);
      ExpectSameText<float>(bits | 0x80000000u);
      // Stepping the bits down by one gives the neighbour below: 0x3F800000 is 1.0f and 0x3F7FFFFF
      // the largest float under it. Zero is left out because it would wrap to 0xFFFFFFFF, a NaN.
      if (bits) ExpectSameText<float>(bits - 1);
    }
  // The same walk for double, with 52 mantissa bits and 2047 as the reserved exponent.
  for (std::uint64_t e = 0; e < 2047; ++e)
    for (std::uint64_t m : {0ull, 1ull, 2ull, 0xFFFFFFFFFFFFFull, 0x8000000000000ull}) {
      const std::uint64_t bits = (e << 52) | m;
      ExpectSameText<double>(bits);
      if (bits) ExpectSameText<double>(bits - 1);
    }
  // Infinities and NaNs come in here, since the loops above stop short of them. 16777217 is 2^24 +
  // 1, which a float cannot hold, so the value tested is 16777216.
  for (float f :
       {0.1f, 0.3f, 1.0f / 3, 100.0f, 1e7f, 123456792.0f, 1e20f, 0.0001f, 0.001f, 1e-5f, 16777217.0f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()})
    ExpectSameText<float>(eng::BitCast<std::uint32_t>(f));
  for (double d : {0.1, 0.2 + 0.1, 1e23, 9007199254740993.0, 5e-324, 1.7976931348623157e308, 1e-7, 123.456})
    ExpectSameText<double>(eng::BitCast<std::uint64_t>(d));
}

TEST(CompatNumberText, WritesWhatTheLibraryWritesForRandomValues) {
  // The seed is fixed and the generator's sequence is set by the standard, so a failing value
  // turns up again on the next run.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    ExpectSameText<float>(static_cast<std::uint32_t>(rng()));
    ExpectSameText<double>(rng());
  }
  // Values a game stores: prices, volumes, seconds.
  for (int i = 0; i < 20000; ++i) {
    // Hundredths from 0 to 999.99, then thousandths from 0 to 9999.999: short decimals that random
    // bit patterns would hardly ever hit.
    ExpectSameText<float>(eng::BitCast<std::uint32_t>(static_cast<float>(rng() % 100000) / 100));
    ExpectSameText<double>(eng::BitCast<std::uint64_t>(static_cast<double>(rng() % 10000000) / 1000));
  }
}

TEST(CompatNumberText, ReportsAFullBufferAsTheLibraryDoes) {
  char buf[4];
  // "0.125" needs five characters and the buffer has four, so the call must report value_too_large
  // and point at the end. "0.5" fills its three characters exactly, which shows that no room is
  // needed for a terminator.
  auto r = PortableToChars(buf, buf + sizeof buf, 0.125f);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
  r = PortableToChars(buf, buf + 3, 0.5);
  EXPECT_EQ(r.ec, std::errc());
  EXPECT_EQ(std::string(buf, r.ptr), "0.5");
}

template <class F>
void ExpectSameParse(const std::string& text) {
  // Both results start at the same 7, so a parser that changes its output on a failed read is
  // caught when the library leaves it alone.
  F want = 7, got = 7;
  const char* b = text.data();
  const char* e = b + text.size();
  auto lr = std::from_chars(b, e, want);
  auto pr = PortableFromChars(b, e, got);
  EXPECT_EQ(pr.ec, lr.ec) << '"' << text << '"';
  EXPECT_EQ(pr.ptr - b, lr.ptr - b) << '"' << text << '"';
  // A NaN is unequal to itself and -0 equals 0, so NaNs are tested by kind and the sign is
  // compared apart.
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << text;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << text;
  } else {
    EXPECT_EQ(got, want) << '"' << text << '"';
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << '"' << text << '"';
  }
}

TEST(CompatNumberText, ReadsWhatTheLibraryReads) {
  // Besides plain numbers, the table holds texts that must be refused, such as "+1" and " 1", and
  // texts where reading stops early: "0x10" ends after the 0, and "1e+" ends after the 1 because
  // its exponent has no digits. The rest covers infinity and NaN spellings and the limits of both
  // types.
  const char* const cases[] = {"",
                               "-",
                               "+1",
                               " 1",
                               "1 ",
                               "0x10",
                               "0X1p3",
                               ".5",
                               "5.",
                               "-.5",
                               ".",
                               "-.",
                               "1e",
                               "1e+",
                               "1e-",
                               "1E5",
                               "1e+05x",
                               "2.5e-3",
                               "00012.50",
                               "-0",
                               "-0.0e9",
                               "inf",
                               "-INF",
                               "Infinity",
                               "infinit",
                               "infx",
                               "nan",
                               "-NaN",
                               "nan()",
                               "nan(abc_1)",
                               "nan(",
                               "nan(a-b)",
                               "1e400",
                               "-1e400",
                               "1e-400",
                               "1e-40",
                               "1e-45",
                               "3.4028235e38",
                               "3.4028236e38",
                               "3.5e38",
                               "1.17549435e-38",
                               "123456789012345678901234567890",
                               "0.000000000000000000000000000001",
                               "1.7976931348623157e308",
                               "1.8e308",
                               "4.9e-324",
                               "2.4e-324",
                               "12abc",
                               "1..2",
                               "1.2.3",
                               "e5",
                               "-e5"};
  // Each text is read as both types because their ranges differ: 3.5e38 overflows a float but is
  // an ordinary double.
  for (const char* c : cases) {
    ExpectSameParse<float>(c);
    ExpectSameParse<double>(c);
  }
}

}  // namespace

#endif
