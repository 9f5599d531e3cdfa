#include "foundation/GameClassicData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

template <class J>
void writeRecord(J& j, const GameClassicData& o) {
  j = J::object();
  j["ReservedFlagA"] = o.ReservedFlagA;
  j["ReservedFlagB"] = o.ReservedFlagB;
  j["BatterCount"] = o.BatterCount;
  j["Score"] = o.Score;
  j["IsFirstGame"] = o.IsFirstGame;
  j["ReservedCount"] = o.ReservedCount;
  if (o.GroupIndexMapSpriteName) {
    J map = J::object();
    // JSON object keys must be strings, so 3 is written as "3"; parseInt turns it back on reading.
    for (const auto& [value, name] : *o.GroupIndexMapSpriteName) map[std::to_string(value)] = name;
    j["GroupIndexMapSpriteName"] = std::move(map);
  } else {
    j["GroupIndexMapSpriteName"] = nullptr;
  }
  if (o.Containers) {
    j["Containers"] = *o.Containers;
  } else {
    j["Containers"] = nullptr;
  }
  j["StartTarget"] = o.StartTarget;
  j["EndTarget"] = o.EndTarget;
  j["CurrentTarget"] = o.CurrentTarget;
}

// Accepts a string only when all of it is one decimal int. "12a" stops before its end and ""
// yields an error code, so both give false, as does a number too large for int.
bool parseInt(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Stored boards are the game's own output, but a damaged one must not cost the player more than the
// board: these bounds are far above anything the game writes.
constexpr std::size_t kMaxContainers = 64;
constexpr std::size_t kMaxGroups = 64;

// An int from a JSON number that holds one exactly; false for anything else.
template <class J>
bool readInt(const J& v, int& out) {
  if (v.is_number_integer()) {
    const auto wide = v.template get<long long>();
    // Checked while still 64 bits wide, so 3000000000 is refused rather than wrapped by the cast
    // below.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(wide);
    return true;
  }
  if (v.is_number_unsigned()) {
    const auto wide = v.template get<unsigned long long>();
    if (wide > static_cast<unsigned long long>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(wide);
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.template get<double>();
    // The range test is negated so that NaN, which fails every comparison, is refused too. It also
    // keeps the cast below defined. 5.0 passes as 5, while 5.5 differs from its floor and fails.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::floor(d))
      return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

// Reads key when present; a present value that is no int makes the entry damaged.
template <class J>
bool readIntField(const J& obj, const char* key, int& out, bool required) {
  const J* v = eng::FindCI(obj, key);
  // An absent or null optional field counts as success and leaves out untouched, so callers must
  // set their fallback beforehand.
  if (!v || v->is_null()) return !required;
  return readInt(*v, out);
}

// A number of the record; one that is no int leaves the field as it was.
template <class J>
void readNumber(const J& j, const char* key, int& field) {
  // Starts from the current value, so an absent key simply writes the same number back.
  int value = field;
  if (readIntField(j, key, value, false))
    field = value;
  else
    eng::Log::Warnf("GameClassicData: \"{0}\" holds no whole number, kept at {1}", key, field);
}

template <class J>
bool readGroup(const J& j, GroupData& g) {
  if (!j.is_object()) return false;
  // A bad status only falls back to face up; a bad GroupIndex or PieceCount below fails the group,
  // and with it the board.
  if (!readIntField(j, "StatusEnum", g.StatusEnum, false)) g.StatusEnum = 0;
  eng::JsonReadCI(j, "SpriteName", g.SpriteName);
  return readIntField(j, "GroupIndex", g.GroupIndex, true) &&
         readIntField(j, "PieceCount", g.PieceCount, true);
}

// One stored container. A status that is missing or no number reads as -1, which names no status.
template <class J>
bool readContainer(const J& j, ContainerData& c, std::string& why) {
  // The comma operator stores the reason first and then yields false as the result.
  if (!j.is_object()) return why = "a container is no object", false;
  readIntField(j, "Index", c.Index, false);
  readIntField(j, "TypeEnum", c.TypeEnum, false);
  // Set before the read because a missing status counts as success and writes nothing; the
  // struct's initial 0 would otherwise stand.
  c.StatusEnum = -1;
  if (!readIntField(j, "StatusEnum", c.StatusEnum, false)) c.StatusEnum = -1;
  const J* groups = eng::FindCI(j, "Groups");
  // A container without groups is valid and simply stays empty.
  if (!groups || groups->is_null()) return true;
  if (!groups->is_array()) return why = "a container's groups are no list", false;
  // Tested before any group is built, so an oversized list costs no copying: 64 groups pass, 65 do
  // not.
  if (groups->size() > kMaxGroups) return why = "a container holds too many groups", false;
  for (const auto& g : *groups) {
    GroupData d;
    if (!readGroup(g, d)) return why = "a group is unreadable", false;
    c.Groups.push_back(std::move(d));
  }
  return true;
}

// On failure out may already hold the containers read before the bad one, so the caller must
// discard it.
template <class J>
bool readContainers(const J& list, std::vector<ContainerData>& out, std::string& why) {
  if (!list.is_array()) return why = "\"Containers\" is no list", false;
  if (list.size() > kMaxContainers) return why = "too many containers", false;
  for (const auto& c : list) {
    ContainerData d;
    if (!readContainer(c, d, why)) return false;
    out.push_back(std::move(d));
  }
  return true;
}

// Levels start at 5 and advance by 5, each spanning its start less 4 up to its end, its start plus 5;
// the current target runs from the start to the end. The top start keeps every sum the mode makes
// with a target far inside int, and is far beyond any level a player reaches.
constexpr int kFirstStartTarget = 5;
constexpr int kLevelStep = 5;
constexpr int kMaxStartTarget = 1'000'000;
constexpr int kValuesBelowStart = 4;

// Why the record's targets or values are none the mode makes; empty when they are.
std::string outsideTheLevel(const GameClassicData& o) {
  const int start = o.StartTarget;
  if (start < kFirstStartTarget || start > kMaxStartTarget || start % kLevelStep != 0)
    return "the start target " + std::to_string(start) + " starts no level";
  if (o.EndTarget != start + kLevelStep)
    return "the end target " + std::to_string(o.EndTarget) + " is not the level's " +
           std::to_string(start + kLevelStep);
  if (o.CurrentTarget < start || o.CurrentTarget > o.EndTarget)
    return "the current target " + std::to_string(o.CurrentTarget) + " lies outside the level";
  auto inLevel = [&](int value) { return value >= start - kValuesBelowStart && value <= o.EndTarget; };
  if (o.GroupIndexMapSpriteName)
    for (const auto& [value, name] : *o.GroupIndexMapSpriteName)
      if (!inLevel(value)) return "the colour of value " + std::to_string(value) + " lies outside the level";
  if (o.Containers)
    for (const ContainerData& c : *o.Containers)
      for (const GroupData& g : c.Groups)
        if (!inLevel(g.GroupIndex))
          return "a piece of value " + std::to_string(g.GroupIndex) + " lies outside the level";
  return {};
}

template <class J>
void readRecord(const J& j, GameClassicData& o) {
  eng::JsonReadCI(j, "ReservedFlagA", o.ReservedFlagA);
  eng::JsonReadCI(j, "ReservedFlagB", o.ReservedFlagB);
  readNumber(j, "BatterCount", o.BatterCount);
  readNumber(j, "Score", o.Score);
  eng::JsonReadCI(j, "IsFirstGame", o.IsFirstGame);
  readNumber(j, "ReservedCount", o.ReservedCount);
  if (const J* map = eng::FindCI(j, "GroupIndexMapSpriteName"); map && map->is_object()) {
    o.GroupIndexMapSpriteName.emplace();
    for (auto it = map->begin(); it != map->end(); ++it) {
      int value = 0;
      if (parseInt(it.key(), value) && it->is_string())
        (*o.GroupIndexMapSpriteName)[value] = it->template get<std::string>();
    }
  }
  if (const J* list = eng::FindCI(j, "Containers"); list && !list->is_null()) {
    std::vector<ContainerData> containers;
    std::string why;
    if (readContainers(*list, containers, why)) {
      o.Containers = std::move(containers);
    } else {
      // The rest of the record stands; the board starts afresh at the stored targets.
      eng::Log::Errorf("GameClassicData: the stored board is damaged ({0}); the board starts afresh", why);
      o.Containers.reset();
      o.GroupIndexMapSpriteName.reset();
    }
  }
  readNumber(j, "StartTarget", o.StartTarget);
  readNumber(j, "EndTarget", o.EndTarget);
  readNumber(j, "CurrentTarget", o.CurrentTarget);
  // Targets or values the mode never makes would deal a level of impossible pieces: the record is
  // damaged as a whole, and its reader sets it aside.
  if (std::string why = outsideTheLevel(o); !why.empty()) {
    eng::Log::Errorf("GameClassicData: the stored level is damaged ({0})", why);
    throw nlohmann::json::other_error::create(501, why, nullptr);
  }
}

}  // namespace

// The counters stay at zero and both optional parts stay absent, so the record describes a player
// without a saved board.
GameClassicData GameClassicData::Defaults() {
  GameClassicData d;
  d.IsFirstGame = true;
  d.StartTarget = 5;
  d.EndTarget = 10;
  d.CurrentTarget = 5;
  return d;
}

// nlohmann finds these four by argument-dependent lookup, so they must stay in the record's own
// namespace. PrefJson writes through the ordered type, which keeps the key sequence, and reads
// through the plain one.
void to_json(nlohmann::json& j, const GameClassicData& o) { writeRecord(j, o); }
void to_json(nlohmann::ordered_json& j, const GameClassicData& o) { writeRecord(j, o); }
void from_json(const nlohmann::json& j, GameClassicData& o) { readRecord(j, o); }
void from_json(const nlohmann::ordered_json& j, GameClassicData& o) { readRecord(j, o); }
