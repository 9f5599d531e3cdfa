#pragma once
// The two goal lists the wallet advances and stores: elimination goals ("Eliminate 8 times total"
// ...) under "CoreTripleTileGoalsClear" and pass-level goals ("Easy Stage", "Hard") under
// "CoreTripleTileGoals". The goals window reads the stored lists and claims through the Mark calls.
//
//   auto clears = WalletGoals::CreateClearGoals();   // stored list, else the table, stored
//   WalletGoals::AddClearProgress(clears);           // one credited elimination
//
// Texts are stored already localized, in the language current when a list is first made. A stored
// list that cannot be read is logged and replaced by a fresh table.
#include <string>
#include <vector>

#include "engine/util/Json.h"

struct ClearGoal {
  int goalId = 0;
  std::string text;
  int progress = 0;
  int target = 0;
  int reward = 0;
  bool claimed = false;
  bool operator==(const ClearGoal&) const = default;
};
TM_JSON_RECORD(ClearGoal, goalId, text, progress, target, reward, claimed)

struct LevelGoal {
  int goalId = 0;
  std::string title;
  std::string text;
  int progress = 0;
  int target = 0;
  int reward = 0;
  bool claimed = false;
  bool operator==(const LevelGoal&) const = default;
};
TM_JSON_RECORD(LevelGoal, goalId, title, text, progress, target, reward, claimed)

namespace WalletGoals {

inline constexpr const char* kClearGoalsKey = "CoreTripleTileGoalsClear";
inline constexpr const char* kLevelGoalsKey = "CoreTripleTileGoals";

std::vector<ClearGoal> CreateClearGoals();
std::vector<LevelGoal> CreateLevelGoals();
// Every unfinished goal of the list gains one; the list is stored.
void AddClearProgress(std::vector<ClearGoal>& goals);
void AddLevelProgress(std::vector<LevelGoal>& goals);
void MarkClearGoalClaimed(std::vector<ClearGoal>& goals, int goalId);
void MarkLevelGoalClaimed(std::vector<LevelGoal>& goals, int goalId);
// The stored lists as they are, for the goals window and the driver: none while the key is empty or
// holds no list (logged), and nothing is created or stored.
std::vector<ClearGoal> StoredClearGoals();
std::vector<LevelGoal> StoredLevelGoals();

}  // namespace WalletGoals
