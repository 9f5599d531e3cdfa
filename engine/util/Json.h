#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

// JSON helpers for the game's records.
//
// Reading: keys match without regard to letter case ("type" and "Type" are one key; ASCII folding,
// an exact match wins over a folded one). A missing key or a value of the wrong kind leaves the field
// as it was. Writing: records go out as nlohmann::ordered_json, keys in the order the record declares
// them.
//
// A record declares both with one line at namespace scope, in the record's own namespace:
//   struct UserSetting { bool soundEffectsOn = true; bool musicOn = true; };
//   TM_JSON_RECORD(UserSetting, soundEffectsOn, musicOn)
// after which j.get<UserSetting>() reads case-insensitively (from json or ordered_json) and
// nlohmann::ordered_json(record) writes in order. Nested records, vectors and maps of records work
// through nlohmann's own conversions. Records whose JSON keys differ from the member names write the
// two functions by hand with JsonReadCI / JsonWrite.

namespace json_detail {
inline bool EqualsCI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
template <class J>
inline constexpr bool kIsJson = nlohmann::detail::is_basic_json<std::decay_t<J>>::value;
}  // namespace json_detail

// The member of obj named key in any letter case, or nullptr (also when obj is not an object).
template <class J, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
const J* FindCI(const J& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto exact = obj.find(key);
  if (exact != obj.end()) return &*exact;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (json_detail::EqualsCI(it.key(), key)) return &*it;
  return nullptr;
}

// Reads key into field when present and convertible; true when it did.
template <class J, class T, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
bool JsonReadCI(const J& obj, std::string_view key, T& field) {
  const J* v = FindCI(obj, key);
  if (!v || v->is_null()) return false;
  try {
    T tmp = v->template get<T>();
    field = std::move(tmp);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

template <class T, class J, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
T GetCI(const J& obj, std::string_view key, T def = T()) {
  JsonReadCI(obj, key, def);
  return def;
}

// Appends key: value; on an ordered_json the key keeps its place after the earlier ones.
template <class J, class T, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
void JsonWrite(J& obj, const char* key, const T& value) {
  obj[key] = value;
}

// Never throws. Bad text gives null with *ok false (and *error the parser's message when asked).
nlohmann::json ParseOrNull(std::string_view text, bool* ok = nullptr, std::string* error = nullptr);
nlohmann::ordered_json ParseOrderedOrNull(std::string_view text, bool* ok = nullptr,
                                          std::string* error = nullptr);

// A record written in declared order, as text.
template <class T>
std::string DumpOrdered(const T& record, int indent = -1) {
  return nlohmann::ordered_json(record).dump(indent);
}

}  // namespace eng

#define TM_JSON_DETAIL_READ(m) ::eng::JsonReadCI(j, #m, o.m);
#define TM_JSON_DETAIL_WRITE(m) j[#m] = o.m;

#define TM_JSON_RECORD(Type, ...)                                                             \
  template <class BasicJsonType,                                                              \
            std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  inline void to_json(BasicJsonType& j, const Type& o) {                                      \
    j = BasicJsonType::object();                                                              \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TM_JSON_DETAIL_WRITE, __VA_ARGS__))              \
  }                                                                                           \
  template <class BasicJsonType,                                                              \
            std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  inline void from_json(const BasicJsonType& j, Type& o) {                                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TM_JSON_DETAIL_READ, __VA_ARGS__))               \
  }
