/*
 * Counts login days and produces one leaderboard for each day number. UpdateLoginDay compares
 * today's date with the stored one and answers the day, which the caller passes to LoadOrGenerate;
 * that returns the stored list or has a new one generated and stored. Draws go through a
 * replaceable function, with the shared generator as the default. Each day number has its own key,
 * so a new day's list does not overwrite an earlier one.
 */
#include "wallet/rank/RankList.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

namespace {

// "yyyy-MM-dd" as one number that orders like the date; -1 when the text is not such a date.
long DateNumber(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Exactly three conversions must succeed. The fourth catches leftover text: "2026-1-234" has ten
  // characters too, but its last "4" fills tail and the date is refused. "2026-12-23" becomes
  // 20261223.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return -1;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return -1;
  return (static_cast<long>(y) * 100 + m) * 100 + d;
}

RankList::RandomFn OrShared(RankList::RandomFn f) {
  if (f) return f;
  // Range excludes its upper bound for integers, while RandomFn includes it, hence hi + 1.
  return [](int lo, int hi) { return eng::Random::Shared().Range(lo, hi + 1); };
}

}  // namespace

const std::vector<std::string>& RankList::Titles() {
  static const std::vector<std::string> t = {
      "Shadow Challenger",   "Bold Adventurer",    "Cosmic Explorer",     "Guardian Hero",
      "Mystic Challenger",   "Silent Adventurer",  "Twilight Explorer",   "Iron Hero",
      "Phantom Challenger",  "Rogue Adventurer",   "Starbound Explorer",  "Eternal Hero",
      "Arcane Challenger",   "Lone Adventurer",    "Horizon Explorer",    "Legendary Hero",
      "Spectral Challenger", "Nomad Adventurer",   "Nebula Explorer",     "Valor Hero",
      "Enigma Challenger",   "Wild Adventurer",    "Celestial Explorer",  "Brave Hero",
      "Veiled Challenger",   "Lost Adventurer",    "Deepsea Explorer",    "Noble Hero",
      "Wraith Challenger",   "Ancient Adventurer", "Storm Challenger",    "Daring Adventurer",
      "Galactic Explorer",   "Titan Hero",         "Void Challenger",     "Fabled Adventurer",
      "Skyward Explorer",    "Crimson Hero",       "Obsidian Challenger", "Wanderlust Adventurer"};
  return t;
}

// A stored day outside what logins can reach is damage; held inside, the day's scores stay in range.
int RankList::RankOpenDay() {
  return std::clamp(eng::SettingsStore::Get().GetInt(kRankOpenDay, 0), 0, kMaxDay);
}

void RankList::AdvanceRankDay() {
  const int day = std::min(RankOpenDay() + 1, kMaxDay);
  eng::SettingsStore::Get().SetInt(kRankOpenDay, day);
  eng::Log::Info("今天是登录的第 " + std::to_string(day) + " 天");
}

int RankList::UpdateLoginDay() {
  auto& store = eng::SettingsStore::Get();
  const std::string today = eng::DateTime::TodayString();
  const long last = store.HasKey(kLastLoginDate) ? DateNumber(store.GetString(kLastLoginDate)) : -1;
  // The same or an earlier date leaves the day number alone; a missing or unreadable one gives -1
  // and advances it.
  if (last < 0 || DateNumber(today) > last) AdvanceRankDay();
  store.SetString(kLastLoginDate, today);
  return RankOpenDay();
}

std::string RankList::ListKey(int day) { return "RankList_" + std::to_string(day); }

std::vector<RankEntry> RankList::GenerateRankList(int day, std::vector<int>* randomNumbers, RandomFn random) {
  random = OrShared(std::move(random));
  std::vector<std::string> names = Titles();
  std::vector<RankEntry> rows;
  if (randomNumbers) randomNumbers->assign(kRows, 0);
  int previous = INT_MAX;
  // Rows are made from rank 1 (i = 29) down to rank 30 (i = 0), each bounded by the base before
  // it. Rows 1 and 0 both use the factor 1, as a factor of 0 would make the last score zero.
  for (int i = kRows - 1; i >= 0; --i) {
    const int m = i == 0 ? 1 : i;
    int base = 0;
    if (i == 0 && previous <= 40) {
      // Rank 29 drew the lowest base, so no draw from 40..49 can lie below it.
      base = previous - 1;
    } else {
      // Redraws until the base falls below the rank above. After 1160 at i = 29, a draw of 42
      // gives 28 * 42 = 1176 and is repeated, while 41 gives 1148 and is kept. A draw of 40 fits
      // at each row down to 1, so the random function has to be able to reach low values.
      do base = m * random(40, 49);
      while (base >= previous);
    }
    // At the highest day the largest score is 29 * 49 * 100000 = 142100000, which still fits an
    // int.
    const int score = base * day;
    if (randomNumbers) (*randomNumbers)[static_cast<std::size_t>(i)] = score;
    const int k = random(0, static_cast<int>(names.size()) - 1);
    const int amount = random(200, 299) * day;
    rows.push_back({std::to_string(kRows - i), names[static_cast<std::size_t>(k)], std::to_string(score),
                    std::to_string(amount)});
    // Removing the used title prevents repeats. There are 40 titles for 30 rows, so the list never
    // runs empty; kRows must not exceed their number.
    names.erase(names.begin() + k);
    previous = base;
  }
  eng::SettingsStore::Get().SetString(ListKey(day), nlohmann::ordered_json(rows).dump());
  return rows;
}

std::vector<RankEntry> RankList::LoadOrGenerate(int day, std::vector<int>* randomNumbers, RandomFn random) {
  const std::string stored = eng::SettingsStore::Get().GetString(ListKey(day), "");
  if (!stored.empty()) {
    bool ok = false;
    auto j = eng::ParseOrNull(stored, &ok);
    if (ok && j.is_array() && !j.empty()) {
      std::vector<RankEntry> rows;
      for (const auto& e : j)
        if (e.is_object()) rows.push_back(e.get<RankEntry>());
      return rows;
    }
    eng::Log::Errorf("rank: the stored list {0} is damaged; a new one is made", ListKey(day));
  }
  return GenerateRankList(day, randomNumbers, std::move(random));
}
