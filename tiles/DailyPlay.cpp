/*
 * Makes the day's board on demand and turns results into text in the player's language. Translated
 * templates carry numbered slots; Fill puts in dates, durations and counts that have already
 * passed through LocalDigits or Count, so one line uses a single set of digits. Both get their
 * digits from money::Number and strip the invisible direction marks around them. The driver state
 * reads the same board and stored results but reports plain numbers and ASCII dates.
 */
#include "tiles/DailyPlay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/MoneyText.h"
#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/util/Log.h"

namespace daily {

namespace {

// Writes length only when it returns true. Near the end of the string compare() sees just the
// bytes that are left, so a cut sequence doesn't match; i must not be past the end.
bool IsDirectionMark(const std::string& s, std::size_t i, std::size_t* length) {
  // U+200E, U+200F (E2 80 8E/8F) and U+061C (D8 9C), which ICU puts around numbers of some languages.
  if (s.compare(i, 3, "\xE2\x80\x8E") == 0 || s.compare(i, 3, "\xE2\x80\x8F") == 0) return *length = 3, true;
  if (s.compare(i, 2, "\xD8\x9C") == 0) return *length = 2, true;
  return false;
}

std::string WithoutMarks(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    if (IsDirectionMark(s, i, &n)) {
      i += n;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// Replaces the first occurrence only, and a text without the slot comes back unchanged. Nested
// calls search values put in earlier too, which works because dates, durations and counts hold no
// braces.
std::string Fill(std::string text, const std::string& slot, const std::string& value) {
  if (auto at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), value);
  return text;
}

}  // namespace

// The pointer stays valid until another date is asked for, since that replaces the kept board.
const game::DailyBoard* BoardOf(game::CivilDate date) {
  static std::optional<game::CivilDate> keptDate;
  static std::unique_ptr<game::DailyBoard> kept;
  if (!keptDate || *keptDate != date) {
    auto board = game::MakeDailyBoard(date);
    kept = board ? std::make_unique<game::DailyBoard>(std::move(*board)) : nullptr;
    // Set even when no board came out, so a date without one isn't tried again on every call.
    keptDate = date;
  }
  return kept.get();
}

std::string LocalDigits(const std::string& ascii) {
  std::string digits[10];
  for (int d = 0; d < 10; ++d)
    digits[d] = WithoutMarks(money::Number(static_cast<float>(d), {.digits = money::Digits::Whole}));
  std::string out;
  for (char c : ascii) {
    // A digit whose formatted form is empty stays ASCII; separators such as ':' and '-' pass
    // through as they are.
    if (c >= '0' && c <= '9' && !digits[c - '0'].empty())
      out += digits[c - '0'];
    else
      out += c;
  }
  return out;
}

std::string DateShown(game::CivilDate date) {
  std::string text = game::CivilDateText(date);
  if (LanguageManager::IsRightToLeft()) std::replace(text.begin(), text.end(), '-', '/');
  return LocalDigits(text);
}

std::string Duration(int seconds) {
  seconds = std::max(seconds, 0);
  char buf[32];
  // 151 gives "2:31" and 3665 gives "61:05": minutes run on past an hour.
  std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  return LocalDigits(buf);
}

std::string Count(int value) {
  return WithoutMarks(
      money::Number(static_cast<float>(std::max(value, 0)), {.digits = money::Digits::Whole}));
}

std::string ResultLine(const DailyResult& result) {
  if (result.won)
    return Fill(Fill(Localized("Cleared in {0}, {1} taps"), "{0}", Duration(result.seconds)), "{1}",
                Count(result.taps));
  return Fill(Localized("Not cleared, {0} taps"), "{0}", Count(result.taps));
}

std::string StreakLine(int streak) { return Fill(Localized("Streak: {0}"), "{0}", Count(streak)); }

std::string ShareText(game::CivilDate date, const DailyResult& result, int streak) {
  const std::string day = DateShown(date);
  if (result.won)
    return Fill(
        Fill(Fill(Fill(Localized("TileMerge daily {0}: cleared in {1}, {2} taps, streak {3}"), "{0}", day),
                  "{1}", Duration(result.seconds)),
             "{2}", Count(result.taps)),
        "{3}", Count(streak));
  return Fill(Fill(Fill(Localized("TileMerge daily {0}: not cleared, {1} taps, streak {2}"), "{0}", day),
                   "{1}", Count(result.taps)),
              "{2}", Count(streak));
}

namespace {

// Open shares the fallback "missed", so DailyState filters out open days before it asks for a
// name.
const char* MarkName(DayMark m) {
  switch (m) {
    case DayMark::Won:
      return "won";
    case DayMark::Lost:
      return "lost";
    case DayMark::Missed:
    case DayMark::Open:
      break;
  }
  return "missed";
}

nlohmann::ordered_json DailyState() {
  using Json = nlohmann::ordered_json;
  const game::CivilDate today = Today();
  const game::DailyBoard* board = BoardOf(today);
  // Loaded once, so that the result, the streak and the calendar below describe the same set.
  const Results results = DailyRecord::Load();
  Json a;
  a["ok"] = true;
  a["date"] = game::CivilDateText(today);
  a["seed"] = board ? game::HashText(board->seed) : game::HashText(game::DailySeed(today));
  // Rounded to two decimals: 0.4567 becomes 45.67, then 46, then 0.46.
  a["difficulty"] = board ? std::round(board->difficulty * 100) / 100 : 0.0;
  auto it = results.find(today);
  a["played"] = it != results.end();
  a["result"] =
      it == results.end()
          ? Json(nullptr)
          : Json{{"won", it->second.won}, {"seconds", it->second.seconds}, {"taps", it->second.taps}};
  a["streak"] = StreakOf(results, today);
  Json calendar = Json::array();
  // Today is left out until it has a result, so the list has 34 entries before that and 35 after.
  for (const CalendarDay& d : CalendarOf(results, today))
    if (d.mark != DayMark::Open)
      calendar.push_back({{"date", game::CivilDateText(d.date)}, {"result", MarkName(d.mark)}});
  a["calendar"] = calendar;
  return a;
}

}  // namespace

void RegisterDailyDriverState() {
  auto& driver = eng::Driver::Get();
  driver.RegisterState("daily", [] { return DailyState(); });
  driver.RegisterState("clipboard", [] {
    nlohmann::ordered_json a;
    a["ok"] = true;
    a["text"] = eng::Clipboard::Text();
    return a;
  });
}

}  // namespace daily
