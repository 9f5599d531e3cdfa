#include "engine/util/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace eng {
namespace {

std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}
bool g_hasOverride = false;
// Whole seconds and the fraction apart, so thousands of small frame steps do not drift.
std::int64_t g_seconds = 0;
double g_fraction = 0;  // [0, 1)

}  // namespace

std::int64_t DateTime::NowUtcSeconds() {
  {
    std::lock_guard<std::mutex> lock(Mu());
    if (g_hasOverride) return g_seconds;
  }
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

LocalDateTime DateTime::NowLocal() { return ToLocal(NowUtcSeconds()); }

std::string DateTime::TodayString() { return DateString(NowLocal()); }

void DateTime::SetOverride(std::int64_t utcSeconds) {
  std::lock_guard<std::mutex> lock(Mu());
  g_hasOverride = true;
  g_seconds = utcSeconds;
  g_fraction = 0;
}

void DateTime::ClearOverride() {
  std::lock_guard<std::mutex> lock(Mu());
  g_hasOverride = false;
}

bool DateTime::HasOverride() {
  std::lock_guard<std::mutex> lock(Mu());
  return g_hasOverride;
}

void DateTime::Advance(double seconds) {
  std::lock_guard<std::mutex> lock(Mu());
  if (!g_hasOverride || !std::isfinite(seconds)) return;
  double whole = std::floor(seconds);
  g_fraction += seconds - whole;
  // Frame steps like 1/60 do not add up to exactly 1 in binary; a hair below counts as a full second.
  double carry = std::floor(g_fraction + 1e-9);
  g_fraction = std::max(0.0, g_fraction - carry);
  g_seconds += static_cast<std::int64_t>(whole + carry);
}

LocalDateTime DateTime::ToLocal(std::int64_t utcSeconds) {
  // localtime_r need not look at $TZ again; tzset() makes a changed TZ take effect.
  tzset();
  std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  LocalDateTime out;
  if (!localtime_r(&t, &tm)) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.dayOfYear = tm.tm_yday + 1;
  out.weekday = tm.tm_wday;
  return out;
}

std::string DateTime::DateString(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace eng
