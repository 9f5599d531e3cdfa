#pragma once
// The rank window's data: a generated leaderboard of 30 rows per day the window is opened.
//
//   int day = RankList::UpdateLoginDay();            // +1 on the first opening of a later date
//   auto rows = RankList::LoadOrGenerate(day);       // the day's stored list, or a new stored one
//
// Scores fall strictly from rank 1 to rank 30 and scale with the day number, as do the amounts;
// titles come from a fixed list of 40 without repeats (stored in English, localized when shown).
// No row stands for the player. Dates come from the game's date-time source and are stored as
// ISO 8601 ("2026-12-23"); a stored date that does not parse counts as absent, so the day advances.
#include <functional>
#include <string>
#include <vector>

#include "engine/util/Json.h"

struct RankEntry {
  std::string rankText;
  std::string displayName;
  std::string scoreText;
  std::string amountText;
  bool operator==(const RankEntry&) const = default;
};
TM_JSON_RECORD(RankEntry, rankText, displayName, scoreText, amountText)

class RankList {
 public:
  static constexpr int kRows = 30;
  static constexpr const char* kLastLoginDate = "LastLoginDate";
  static constexpr const char* kRankOpenDay = "RankOpenDay";
  // A day a hundred thousand logins away; the stored day is read inside 0..kMaxDay.
  static constexpr int kMaxDay = 100000;
  // Draws a uniform integer in [min, max] (both included).
  using RandomFn = std::function<int(int, int)>;

  static const std::vector<std::string>& Titles();

  // The login day step of opening the window; answers the day number ("RankOpenDay").
  static int UpdateLoginDay();
  static void AdvanceRankDay();
  static int RankOpenDay();
  static std::string ListKey(int day);

  // The day's stored list when there is one, else a new list, stored. randomNumbers gets the scores
  // by row index (rank 30 first) when the list is new.
  static std::vector<RankEntry> LoadOrGenerate(int day, std::vector<int>* randomNumbers = nullptr,
                                               RandomFn random = {});
  // A new list for day D, rank 1 first.
  static std::vector<RankEntry> GenerateRankList(int day, std::vector<int>* randomNumbers = nullptr,
                                                 RandomFn random = {});
};
