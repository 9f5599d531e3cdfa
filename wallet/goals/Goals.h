#pragma once
// The two goal lists that pay diamonds: elimination goals (every credited elimination of either mode
// counts) and pass-level goals (every cleared triple-tile board counts once for each unfinished goal).
//
//   Goals::CreateClearGoals(); Goals::CreateLevelGoals();   // when the wallet window opens
//   Goals::OnElimination();                                  // with each credited elimination
//   Goals::OnTileLevelPassed();                              // with each cleared board
//   Goals::MarkClearGoalClaimed(11);                         // the goals window's claim
//
// Each list is stored as a JSON array under its key after every change. Texts are stored localized in
// the language current when the list was first made, and keep it. Progress never passes the target.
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

class Goals {
 public:
  static constexpr const char* kClearKey = "CoreTripleTileGoalsClear";
  static constexpr const char* kLevelKey = "CoreTripleTileGoals";

  // The stored list, or the table made now (localized), stored.
  static std::vector<ClearGoal>& CreateClearGoals();
  static std::vector<LevelGoal>& CreateLevelGoals();
  // The lists as the model holds them (made on first use).
  static std::vector<ClearGoal>& ClearGoals();
  static std::vector<LevelGoal>& LevelGoals();
  // The stored lists as they are now, for the goals window (which reads the store, not the model).
  static std::vector<ClearGoal> StoredClearGoals();
  static std::vector<LevelGoal> StoredLevelGoals();

  static void OnElimination();
  static void OnTileLevelPassed();
  static void MarkClearGoalClaimed(int goalId);
  static void MarkLevelGoalClaimed(int goalId);

  // Forgets the model's lists, as a new run would (tests).
  static void ResetForTests();
};
