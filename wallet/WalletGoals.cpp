#include "wallet/WalletGoals.h"

#include "audio_text/LocalizedString.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

namespace {

template <class Goal>
void Store(const char* key, const std::vector<Goal>& goals) {
  eng::SettingsStore::Get().SetString(key, nlohmann::ordered_json(goals).dump());
}

// The stored list; false when the key is empty or holds no list of goals (*damaged says which).
template <class Goal>
bool Read(const char* key, std::vector<Goal>& out, bool* damaged) {
  *damaged = false;
  const std::string text = eng::SettingsStore::Get().GetString(key, "");
  if (text.empty()) return false;
  bool ok = false;
  nlohmann::json j = eng::ParseOrNull(text, &ok);
  if (ok && j.is_array()) {
    try {
      out = j.get<std::vector<Goal>>();
      return true;
    } catch (const nlohmann::json::exception&) {
    }
  }
  *damaged = true;
  return false;
}

template <class Goal>
bool Load(const char* key, std::vector<Goal>& out) {
  bool damaged = false;
  if (Read(key, out, &damaged)) return true;
  if (damaged) eng::Log::Errorf("wallet: \"{0}\" holds no goal list; a fresh one replaces it", key);
  return false;
}

template <class Goal>
std::vector<Goal> Stored(const char* key) {
  std::vector<Goal> goals;
  bool damaged = false;
  if (!Read(key, goals, &damaged) && damaged) eng::Log::Errorf("goals: \"{0}\" holds no goal list", key);
  return goals;
}

template <class Goal>
void AddProgress(const char* key, std::vector<Goal>& goals) {
  for (Goal& g : goals)
    if (g.progress < g.target) ++g.progress;
  Store(key, goals);
}

template <class Goal>
void MarkClaimed(const char* key, std::vector<Goal>& goals, int goalId) {
  for (Goal& g : goals)
    if (g.goalId == goalId) g.claimed = true;
  Store(key, goals);
}

}  // namespace

namespace WalletGoals {

std::vector<ClearGoal> CreateClearGoals() {
  std::vector<ClearGoal> goals;
  if (Load(kClearGoalsKey, goals)) return goals;
  struct Row {
    int goalId;
    const char* text;
    int target, reward;
  };
  // The last goal completes at 1000 under its 9999 title.
  static const Row rows[] = {
      {11, "Eliminate 8 times total", 8, 1},     {12, "Eliminate 50 times total", 50, 2},
      {13, "Eliminate 100 times total", 100, 3}, {14, "Eliminate 150 times total", 150, 4},
      {1, "Eliminate 199 times total", 199, 5},  {2, "Eliminate 299 times total", 299, 10},
      {3, "Eliminate 399 times total", 399, 15}, {4, "Eliminate 499 times total", 499, 20},
      {5, "Eliminate 599 times total", 599, 25}, {6, "Eliminate 699 times total", 699, 35},
      {7, "Eliminate 799 times total", 799, 40}, {8, "Eliminate 899 times total", 899, 45},
      {9, "Eliminate 999 times total", 999, 50}, {10, "Eliminate 9999 times total", 1000, 99}};
  for (const Row& r : rows) goals.push_back({r.goalId, Localized(r.text), 0, r.target, r.reward, false});
  Store(kClearGoalsKey, goals);
  return goals;
}

std::vector<LevelGoal> CreateLevelGoals() {
  std::vector<LevelGoal> goals;
  if (Load(kLevelGoalsKey, goals)) return goals;
  struct Row {
    int goalId;
    const char* title;
    int target, reward;
  };
  static const Row rows[] = {{1, "Easy Stage", 1, 1},   {2, "Easy Stage", 2, 3},   {3, "Easy Stage", 5, 5},
                             {4, "Easy Stage", 20, 10}, {5, "Easy Stage", 35, 15}, {6, "Hard", 40, 20},
                             {7, "Hard", 50, 30},       {8, "Hard", 60, 40},       {9, "Hard", 70, 50},
                             {10, "Hard", 199, 99}};
  const std::string level = Localized("Level");
  for (const Row& r : rows)
    goals.push_back(
        {r.goalId, Localized(r.title), level + " " + std::to_string(r.target), 0, r.target, r.reward, false});
  Store(kLevelGoalsKey, goals);
  return goals;
}

void AddClearProgress(std::vector<ClearGoal>& goals) { AddProgress(kClearGoalsKey, goals); }
void AddLevelProgress(std::vector<LevelGoal>& goals) { AddProgress(kLevelGoalsKey, goals); }
void MarkClearGoalClaimed(std::vector<ClearGoal>& goals, int goalId) {
  MarkClaimed(kClearGoalsKey, goals, goalId);
}
void MarkLevelGoalClaimed(std::vector<LevelGoal>& goals, int goalId) {
  MarkClaimed(kLevelGoalsKey, goals, goalId);
}
std::vector<ClearGoal> StoredClearGoals() { return Stored<ClearGoal>(kClearGoalsKey); }
std::vector<LevelGoal> StoredLevelGoals() { return Stored<LevelGoal>(kLevelGoalsKey); }

}  // namespace WalletGoals
