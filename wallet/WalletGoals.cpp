/*
 * Makes, advances, claims and reads back the two goal lists, each kept as one JSON array under its
 * own key. A change is made in the caller's vector first, then the whole list is written over the
 * stored one. Reading goes through nlohmann while writing is done by hand here, so a field added
 * to a goal's TM_JSON_RECORD must be added to its AppendGoal too, at the same place.
 */
#include "wallet/WalletGoals.h"

#include <charconv>
#include <cstdio>

#include "audio_text/LocalizedString.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

namespace {

// The stored form is nlohmann's dump of the list, written here without building a document: goals
// are stored at every elimination.
// Well-formed UTF-8, as the library's writer accepts it: no overlong forms, surrogates or code points
// past U+10FFFF.
bool ValidUtf8(const std::string& s) {
  // The lead byte gives the sequence's length and, for four lead values, a narrower range for the
  // second byte. A stray continuation byte (80 to bf) or a lead of c0, c1 or above f4 fits no
  // branch and fails.
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
      n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 3;
      // Below e0 a0 the code point would fit in two bytes. Above ed 9f, which ends at U+D7FF, the
      // surrogates begin.
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 4;
      // The same two limits for four bytes: f0 90 starts at U+10000, and f4 8f ends at U+10FFFF.
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop below could index past
    // it.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) return false;
    }
    i += n;
  }
  return true;
}

// Expects text that ValidUtf8 has passed: bytes from 0x20 up, multi-byte characters included, are
// copied as they are, apart from the quote and the backslash.
void AppendQuoted(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, a platform with signed char would see the bytes of multi-byte
        // characters as negative and escape them as control characters.
        if (static_cast<unsigned char>(ch) < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(ch));
          out += u;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// to_chars writes no terminating zero, so the digits are appended by their end pointer.
void AppendField(std::string& out, const char* name, int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append("\"").append(name).append("\":").append(digits, end);
}
// A string literal passed as a value would pick this overload, since a pointer converts to bool
// before it converts to std::string. Text values must therefore be std::string.
void AppendField(std::string& out, const char* name, bool value) {
  out.append("\"").append(name).append("\":").append(value ? "true" : "false");
}
void AppendField(std::string& out, const char* name, const std::string& value) {
  out.append("\"").append(name).append("\":");
  AppendQuoted(out, value);
}

// name, value, name, value ... as an object's members.
void AppendFields(std::string&) {}
// Takes one name and value per step until the empty overload ends the recursion. The comma depends
// on the last character, so the caller must have written the opening brace; a finished value never
// ends in one, as strings end in their quote.
template <class V, class... Rest>
void AppendFields(std::string& out, const char* name, const V& value, const Rest&... rest) {
  if (out.back() != '{') out += ',';
  AppendField(out, name, value);
  AppendFields(out, rest...);
}

// Each in the order of its TM_JSON_RECORD; false for a text nlohmann refuses to write.
bool AppendGoal(std::string& out, const ClearGoal& g) {
  // Checked before anything is appended, so a refused goal leaves no half-written object behind.
  if (!ValidUtf8(g.text)) return false;
  out += '{';
  AppendFields(out, "goalId", g.goalId, "text", g.text, "progress", g.progress, "target", g.target, "reward",
               g.reward, "claimed", g.claimed);
  out += '}';
  return true;
}
bool AppendGoal(std::string& out, const LevelGoal& g) {
  if (!ValidUtf8(g.title) || !ValidUtf8(g.text)) return false;
  out += '{';
  AppendFields(out, "goalId", g.goalId, "title", g.title, "text", g.text, "progress", g.progress, "target",
               g.target, "reward", g.reward, "claimed", g.claimed);
  out += '}';
  return true;
}

// Writes the full list on each call; an empty one becomes "[]".
template <class Goal>
void Store(const char* key, const std::vector<Goal>& goals) {
  // Kept between calls (the main thread's), so a store reuses their room.
  static std::string keyText, text;
  keyText = key;
  text = '[';
  bool written = true;
  for (std::size_t i = 0; i < goals.size() && written; ++i) {
    if (i) text += ',';
    written = AppendGoal(text, goals[i]);
  }
  text += ']';
  // A text that is not UTF-8 fails as the library fails on it.
  if (!written) text = nlohmann::ordered_json(goals).dump();
  // For invalid UTF-8 the dump above throws, so this line is not reached and the list stored
  // before stays.
  eng::SettingsStore::Get().SetString(keyText, text);
}

// The stored list; false when the key is empty or holds no list of goals (*damaged says which).
template <class Goal>
bool Read(const char* key, std::vector<Goal>& out, bool* damaged) {
  *damaged = false;
  // An empty key is the normal first run and is not reported as damage. An empty array, by
  // contrast, counts as a stored list.
  const std::string text = eng::SettingsStore::Get().GetString(key, "");
  if (text.empty()) return false;
  bool ok = false;
  nlohmann::json j = eng::ParseOrNull(text, &ok);
  if (ok && j.is_array()) {
    try {
      // The conversion throws when an element does not fit the goal type. The assignment then
      // never happens, so out keeps what it held, and the list is reported as damaged.
      out = j.get<std::vector<Goal>>();
      return true;
    } catch (const nlohmann::json::exception&) {
    }
  }
  *damaged = true;
  return false;
}

// Used by the Create functions, which must build and store the table when this answers false; the
// log message relies on that.
template <class Goal>
bool Load(const char* key, std::vector<Goal>& out) {
  bool damaged = false;
  if (Read(key, out, &damaged)) return true;
  if (damaged) eng::Log::Errorf("wallet: \"{0}\" holds no goal list; a fresh one replaces it", key);
  return false;
}

// The read-only counterpart of Load: damage is logged and the stored text left alone.
template <class Goal>
std::vector<Goal> Stored(const char* key) {
  std::vector<Goal> goals;
  bool damaged = false;
  if (!Read(key, goals, &damaged) && damaged) eng::Log::Errorf("goals: \"{0}\" holds no goal list", key);
  return goals;
}

// Progress stops at the target: a goal at 7 of 8 goes to 8 and stays there. The vector passed in
// replaces the stored list, so progress or claims made on another copy are lost at the next call.
template <class Goal>
void AddProgress(const char* key, std::vector<Goal>& goals) {
  for (Goal& g : goals)
    if (g.progress < g.target) ++g.progress;
  Store(key, goals);
}

// Progress is not compared with the target here, so whether a goal may be claimed is for the
// caller to settle. An id not in the list changes no goal.
template <class Goal>
void MarkClaimed(const char* key, std::vector<Goal>& goals, int goalId) {
  for (Goal& g : goals)
    if (g.goalId == goalId) g.claimed = true;
  Store(key, goals);
}

}  // namespace

namespace WalletGoals {

// A readable stored list wins over the table, so edited targets, rewards or texts reach only
// players who have no such list yet.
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

// Goal ids are unique only within one list: 1 to 10 occur in both, so an id must go to the Mark
// call of its own list.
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
  // Localized once and joined with each target, so goal 3, with target 5, reads "Level 5" in
  // English.
  const std::string level = Localized("Level");
  for (const Row& r : rows)
    goals.push_back(
        {r.goalId, Localized(r.title), level + " " + std::to_string(r.target), 0, r.target, r.reward, false});
  Store(kLevelGoalsKey, goals);
  return goals;
}

// These wrappers tie each goal type to its key, so a list cannot be stored under the other one's.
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
