#include "foundation/GameClassicData.h"

#include <charconv>

#include "engine/util/Json.h"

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

bool parseInt(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

template <class J>
void readRecord(const J& j, GameClassicData& o) {
  eng::JsonReadCI(j, "ReservedFlagA", o.ReservedFlagA);
  eng::JsonReadCI(j, "ReservedFlagB", o.ReservedFlagB);
  eng::JsonReadCI(j, "BatterCount", o.BatterCount);
  eng::JsonReadCI(j, "Score", o.Score);
  eng::JsonReadCI(j, "IsFirstGame", o.IsFirstGame);
  eng::JsonReadCI(j, "ReservedCount", o.ReservedCount);
  if (const J* map = eng::FindCI(j, "GroupIndexMapSpriteName"); map && map->is_object()) {
    o.GroupIndexMapSpriteName.emplace();
    for (auto it = map->begin(); it != map->end(); ++it) {
      int value = 0;
      if (parseInt(it.key(), value) && it->is_string())
        (*o.GroupIndexMapSpriteName)[value] = it->template get<std::string>();
    }
  }
  if (const J* list = eng::FindCI(j, "Containers"); list && list->is_array()) {
    o.Containers.emplace();
    for (const auto& c : *list)
      if (c.is_object()) o.Containers->push_back(c.template get<ContainerData>());
  }
  eng::JsonReadCI(j, "StartTarget", o.StartTarget);
  eng::JsonReadCI(j, "EndTarget", o.EndTarget);
  eng::JsonReadCI(j, "CurrentTarget", o.CurrentTarget);
}

}  // namespace

GameClassicData GameClassicData::Defaults() {
  GameClassicData d;
  d.IsFirstGame = true;
  d.StartTarget = 5;
  d.EndTarget = 10;
  d.CurrentTarget = 5;
  return d;
}

void to_json(nlohmann::json& j, const GameClassicData& o) { writeRecord(j, o); }
void to_json(nlohmann::ordered_json& j, const GameClassicData& o) { writeRecord(j, o); }
void from_json(const nlohmann::json& j, GameClassicData& o) { readRecord(j, o); }
void from_json(const nlohmann::ordered_json& j, GameClassicData& o) { readRecord(j, o); }
