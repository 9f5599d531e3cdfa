#pragma once
// The daily board in play: the board of a date, made once and kept; the texts of a result, written in
// the player's language with the digits it uses; and the driver's {"cmd":"state","of":"daily"}.
//
//   const game::DailyBoard* board = daily::BoardOf(daily::Today());   // none: no proved board
//   label->text = daily::ResultLine(result);         // "Cleared in 2:31, 114 taps"
//   eng::Clipboard::SetText(daily::ShareText(date, result, streak));
//
// A board takes 10 to 150 ms to make and prove (tiles/rules/DailyBoard.h); the latest date asked is
// kept, so replaying the day or reading the state costs nothing more. The share text holds the game's
// name, the date, the result and the streak: nothing of the player or the device. Main thread only.
#include <string>

#include "tiles/DailyRecord.h"
#include "tiles/rules/DailyBoard.h"

namespace daily {

const game::DailyBoard* BoardOf(game::CivilDate date);

// The digits of the current language in place of 0-9 ("٢٠٢٧-٠١-٠٣" in Arabic).
std::string LocalDigits(const std::string& ascii);
// The date as yyyy-MM-dd in the language's digits; right-to-left languages join it with '/', which
// holds Arabic-Indic digits together in one left-to-right run where '-' would scatter them.
std::string DateShown(game::CivilDate date);
// "2:31", "61:05": minutes and seconds.
std::string Duration(int seconds);
// A count as the language writes numbers ("1,234", "١٬٢٣٤").
std::string Count(int value);

// "Cleared in 2:31, 114 taps" or "Not cleared, 57 taps".
std::string ResultLine(const DailyResult& result);
// "Streak: 5".
std::string StreakLine(int streak);
// "TileMerge daily 2027-01-03: cleared in 2:31, 114 taps, streak 5".
std::string ShareText(game::CivilDate date, const DailyResult& result, int streak);

// Registers the driver's "daily" state and "clipboard" state (what the game copied last).
void RegisterDailyDriverState();

}  // namespace daily
