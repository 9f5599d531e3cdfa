#pragma once
// Shared by the rank tests: local time is UTC while a test runs, so dates fall where the clock says.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ranktest {

constexpr std::int64_t kDec23Noon = 1798027200;  // 2026-12-23 12:00 UTC
constexpr std::int64_t kDay = 86400;

struct UtcZone {
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) saved = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (saved)
      setenv("TZ", saved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;
  std::optional<std::string> saved;
};

}  // namespace ranktest
