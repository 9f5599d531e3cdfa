#include "foundation/GameClassicData.h"

#include <charconv>

#include "engine/util/Json.h"

namespace {

template <class J>
void writeGroup(J& j, const GroupData& o) {
  j = J::object();
  j["StatusEnum"] = o.StatusEnum;
  j["GroupIndex"] = o.GroupIndex;
  j["SpriteName"] = o.SpriteName;
  j["PieceCount"] = o.PieceCount;
}

template <class J>
void readGroup(const J& j, GroupData& o) {
  eng::JsonReadCI(j, "StatusEnum", o.StatusEnum);
  eng::JsonReadCI(j, "GroupIndex", o.GroupIndex);
  eng::JsonReadCI(j, "SpriteName", o.SpriteName);
  eng::JsonReadCI(j, "PieceCount", o.PieceCount);
}

template <class J>
void writeContainer(J& j, const ContainerData& o) {
  j = J::object();
  j["Index"] = o.Index;
  j["TypeEnum"] = o.TypeEnum;
  j["StatusEnum"] = o.StatusEnum;
  J groups = J::array();
  for (const auto& g : o.Groups) {
    J gj;
    writeGroup(gj, g);
    groups.push_back(std::move(gj));
  }
  j["Groups"] = std::move(groups);
}

template <class J>
void readContainer(const J& j, ContainerData& o) {
  eng::JsonReadCI(j, "Index", o.Index);
  eng::JsonReadCI(j, "TypeEnum", o.TypeEnum);
  eng::JsonReadCI(j, "StatusEnum", o.StatusEnum);
  if (const J* groups = eng::FindCI(j, "Groups"); groups && groups->is_array())
    for (const auto& g : *groups)
      if (g.is_object()) readGroup(g, o.Groups.emplace_back());
}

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
    J list = J::array();
    for (const auto& c : *o.Containers) {
      J cj;
      writeContainer(cj, c);
      list.push_back(std::move(cj));
    }
    j["Containers"] = std::move(list);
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
      if (c.is_object()) readContainer(c, o.Containers->emplace_back());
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

void to_json(nlohmann::json& j, const GroupData& o) { writeGroup(j, o); }
void to_json(nlohmann::ordered_json& j, const GroupData& o) { writeGroup(j, o); }
void from_json(const nlohmann::json& j, GroupData& o) { readGroup(j, o); }
void from_json(const nlohmann::ordered_json& j, GroupData& o) { readGroup(j, o); }
void to_json(nlohmann::json& j, const ContainerData& o) { writeContainer(j, o); }
void to_json(nlohmann::ordered_json& j, const ContainerData& o) { writeContainer(j, o); }
void from_json(const nlohmann::json& j, ContainerData& o) { readContainer(j, o); }
void from_json(const nlohmann::ordered_json& j, ContainerData& o) { readContainer(j, o); }
void to_json(nlohmann::json& j, const GameClassicData& o) { writeRecord(j, o); }
void to_json(nlohmann::ordered_json& j, const GameClassicData& o) { writeRecord(j, o); }
void from_json(const nlohmann::json& j, GameClassicData& o) { readRecord(j, o); }
void from_json(const nlohmann::ordered_json& j, GameClassicData& o) { readRecord(j, o); }
