#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/util/Json.h"

// The saved merge board. Enumerations are kept as their integer values; the board maps them back.
struct GroupData {
  int StatusEnum = 0;  // 0 face up, 1 face down
  int GroupIndex = 0;
  std::string SpriteName;
  int PieceCount = 0;
  bool operator==(const GroupData&) const = default;
};

TM_JSON_RECORD(GroupData, StatusEnum, GroupIndex, SpriteName, PieceCount)

struct ContainerData {
  int Index = 0;
  int TypeEnum = 0;
  int StatusEnum = 0;
  std::vector<GroupData> Groups;  // bottom to top, placeholder excluded
  bool operator==(const ContainerData&) const = default;
};
TM_JSON_RECORD(ContainerData, Index, TypeEnum, StatusEnum, Groups)

struct GameClassicData {
  bool ReservedFlagA = false;
  bool ReservedFlagB = false;
  int BatterCount = 0;
  int Score = 0;
  bool IsFirstGame = false;
  int ReservedCount = 0;
  // Absent (written as null) until a board has been saved.
  std::optional<std::map<int, std::string>> GroupIndexMapSpriteName;
  std::optional<std::vector<ContainerData>> Containers;
  int StartTarget = 0;
  int EndTarget = 0;
  int CurrentTarget = 0;

  // What a player who never entered the merge mode has.
  static GameClassicData Defaults();
  bool operator==(const GameClassicData&) const = default;
};

// Written with keys in the order above, map keys as decimal strings, absent parts as null; read
// without regard to case. By hand, since the sprite map's keys are numbers written as text.
void to_json(nlohmann::json& j, const GameClassicData& o);
void to_json(nlohmann::ordered_json& j, const GameClassicData& o);
void from_json(const nlohmann::json& j, GameClassicData& o);
void from_json(const nlohmann::ordered_json& j, GameClassicData& o);
