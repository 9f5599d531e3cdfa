/*
 * Holds the two goal lists in memory, advances or claims their entries, and mirrors them to the
 * settings store as JSON. A list is filled on first use, from the store if that yields at least
 * one goal, otherwise from a built-in table. Each change goes to the list in memory and then
 * writes the whole list back, so the functions that read the store see it at once. The Create
 * functions go to the store even when a list is already in memory, and replace it.
 */
#include "wallet/goals/Goals.h"

#include <optional>

#include "audio_text/LanguageManager.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

namespace {

struct Lists {
  // An empty optional means not loaded yet, which differs from a loaded list without entries.
  std::optional<std::vector<ClearGoal>> clear;
  std::optional<std::vector<LevelGoal>> level;
};

Lists& lists() {
  static Lists l;
  return l;
}

template <class T>
std::optional<std::vector<T>> Read(const char* key) {
  const std::string text = eng::SettingsStore::Get().GetString(key, "");
  // A missing key and an empty text are the normal first run and go unlogged; text that does not
  // parse to an array is reported below.
  if (text.empty()) return std::nullopt;
  bool ok = false;
  auto j = eng::ParseOrNull(text, &ok);
  if (!ok || !j.is_array()) {
    eng::Log::Errorf("goals: the stored list {0} is damaged; it is made again", key);
    return std::nullopt;
  }
  std::vector<T> out;
  // Elements that are not objects are dropped, so the result can be shorter than the stored array
  // or even empty. The Create functions treat an empty result like an absent one.
  for (const auto& e : j)
    if (e.is_object()) out.push_back(e.get<T>());
  return out;
}

template <class T>
void Store(const char* key, const std::vector<T>& list) {
  eng::SettingsStore::Get().SetString(key, nlohmann::ordered_json(list).dump());
}

std::vector<ClearGoal> MakeClearGoals() {
  struct Row {
    int id, target, reward;
    const char* text;
  };
  // The ids do not follow the list order: 11 to 14 come before 1 to 10. Claims match by id, so a
  // row may move but must keep its id.
  static const Row rows[] = {
      {11, 8, 1, "Eliminate 8 times total"},     {12, 50, 2, "Eliminate 50 times total"},
      {13, 100, 3, "Eliminate 100 times total"}, {14, 150, 4, "Eliminate 150 times total"},
      {1, 199, 5, "Eliminate 199 times total"},  {2, 299, 10, "Eliminate 299 times total"},
      {3, 399, 15, "Eliminate 399 times total"}, {4, 499, 20, "Eliminate 499 times total"},
      {5, 599, 25, "Eliminate 599 times total"}, {6, 699, 35, "Eliminate 699 times total"},
      {7, 799, 40, "Eliminate 799 times total"}, {8, 899, 45, "Eliminate 899 times total"},
      {9, 999, 50, "Eliminate 999 times total"}, {10, 1000, 99, "Eliminate 9999 times total"}};
  std::vector<ClearGoal> out;
  for (const Row& r : rows)
    out.push_back({r.id, LanguageManager::GetText(r.text), 0, r.target, r.reward, false});
  return out;
}

std::vector<LevelGoal> MakeLevelGoals() {
  struct Row {
    int id, target, reward;
    const char* title;
  };
  static const Row rows[] = {{1, 1, 1, "Easy Stage"},   {2, 2, 3, "Easy Stage"},   {3, 5, 5, "Easy Stage"},
                             {4, 20, 10, "Easy Stage"}, {5, 35, 15, "Easy Stage"}, {6, 40, 20, "Hard"},
                             {7, 50, 30, "Hard"},       {8, 60, 40, "Hard"},       {9, 70, 50, "Hard"},
                             {10, 199, 99, "Hard"}};
  std::vector<LevelGoal> out;
  // The word is looked up once and joined to each target; in English the fourth row reads "Level
  // 20".
  const std::string level = LanguageManager::GetText("Level");
  for (const Row& r : rows)
    out.push_back({r.id, LanguageManager::GetText(r.title), level + " " + std::to_string(r.target), 0,
                   r.target, r.reward, false});
  return out;
}

}  // namespace

std::vector<ClearGoal>& Goals::CreateClearGoals() {
  if (auto stored = Read<ClearGoal>(kClearKey); stored && !stored->empty()) {
    // The old vector's contents are replaced here, so pointers or references to single goals taken
    // before this call must not be used after it.
    lists().clear = std::move(*stored);
  } else {
    lists().clear = MakeClearGoals();
    Store(kClearKey, *lists().clear);
  }
  return *lists().clear;
}

std::vector<LevelGoal>& Goals::CreateLevelGoals() {
  if (auto stored = Read<LevelGoal>(kLevelKey); stored && !stored->empty()) {
    lists().level = std::move(*stored);
  } else {
    lists().level = MakeLevelGoals();
    Store(kLevelKey, *lists().level);
  }
  return *lists().level;
}

std::vector<ClearGoal>& Goals::ClearGoals() { return lists().clear ? *lists().clear : CreateClearGoals(); }
std::vector<LevelGoal>& Goals::LevelGoals() { return lists().level ? *lists().level : CreateLevelGoals(); }

std::vector<ClearGoal> Goals::StoredClearGoals() {
  return Read<ClearGoal>(kClearKey).value_or(std::vector<ClearGoal>{});
}
std::vector<LevelGoal> Goals::StoredLevelGoals() {
  return Read<LevelGoal>(kLevelKey).value_or(std::vector<LevelGoal>{});
}

void Goals::OnElimination() {
  auto& list = ClearGoals();
  // One elimination counts for all unfinished goals together. After eight, goal 11 stands at 8 of
  // 8 and stays there, while goal 12 goes on from 8 of 50.
  for (auto& g : list)
    if (g.progress < g.target) ++g.progress;
  Store(kClearKey, list);
}

void Goals::OnTileLevelPassed() {
  auto& list = LevelGoals();
  for (auto& g : list)
    if (g.progress < g.target) ++g.progress;
  Store(kLevelKey, list);
}

void Goals::MarkClearGoalClaimed(int goalId) {
  auto& list = ClearGoals();
  // Only the id is compared, not the progress. An unknown id changes no goal, though the list is
  // still written.
  for (auto& g : list)
    if (g.goalId == goalId) g.claimed = true;
  Store(kClearKey, list);
}

void Goals::MarkLevelGoalClaimed(int goalId) {
  auto& list = LevelGoals();
  for (auto& g : list)
    if (g.goalId == goalId) g.claimed = true;
  Store(kLevelKey, list);
}

// The stored lists remain, so the next access loads them again instead of starting from the
// tables.
void Goals::ResetForTests() { lists() = {}; }
