#pragma once
#include <cstdint>
#include <string>

namespace eng {

// The one wall-clock source of the game (daily rewards, date keys in the store). Tests and the
// automation driver pin it with SetOverride(); the frame loop then moves it with Advance(dt), so
// virtual time and game time stay together. Without an override it reads the system clock and
// Advance() does nothing. Local fields come from localtime_r, so $TZ is honoured.
struct LocalDateTime {
  int year = 1970;
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int hour = 0;       // 0..23
  int minute = 0;     // 0..59
  int second = 0;     // 0..60 (leap second)
  int dayOfYear = 1;  // 1..366
  int weekday = 4;    // 0 = Sunday .. 6 = Saturday
};

class DateTime {
 public:
  static std::int64_t NowUtcSeconds();
  static LocalDateTime NowLocal();
  // "yyyy-MM-dd" of the local date.
  static std::string TodayString();

  static void SetOverride(std::int64_t utcSeconds);
  static void ClearOverride();
  static bool HasOverride();
  // Moves the override by dt seconds (fractions add up across frames); no-op without one.
  static void Advance(double seconds);

  static LocalDateTime ToLocal(std::int64_t utcSeconds);
  static std::string DateString(const LocalDateTime& t);
};

}  // namespace eng
