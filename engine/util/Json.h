#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

// JSON helpers for the game's records.
//
// Reading: keys match without regard to letter case ("type" and "Type" are one key; ASCII folding,
// an exact match wins over a folded one). A missing key, a value of the wrong kind or a number that
// does not fit the field (1e10 into an int, 1e300 into a float) leaves the field as it was; a list
// keeps the elements that fit. Nothing here throws. Writing: records go out as nlohmann::ordered_json, keys
// in the order the record declares them.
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

// Reads one JSON value into out when it fits; true when it did, out untouched otherwise. Numbers
// must fit the field: a float read into an int is cut towards zero only when the result is in range
// (an out-of-range conversion is undefined), a double into a float only when finite there. Vectors
// keep the elements that fit and skip the rest; other types go through nlohmann's conversion.
template <class J, class T, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
bool JsonReadValue(const J& v, T& out);

namespace json_detail {
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T, class J>
bool ReadNumber(const J& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
    out = v.template get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    using L = std::numeric_limits<T>;
    if (v.is_number_unsigned()) {
      auto u = v.template get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(L::max())) return false;
      out = static_cast<T>(u);
      return true;
    }
    if (v.is_number_integer()) {
      auto i = v.template get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (i < static_cast<std::int64_t>(L::min()) || i > static_cast<std::int64_t>(L::max())) return false;
      } else {
        if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(L::max())) return false;
      }
      out = static_cast<T>(i);
      return true;
    }
    if (v.is_number_float()) {
      double d = v.template get<double>();
      // Both bounds are powers of two, so they are exact as doubles; max + 1 is the first value out.
      const double lo = static_cast<double>(L::min()),
                   hiExclusive = static_cast<double>(L::max() / 2 + 1) * 2.0;
      if (!(d > lo - 1.0 && d < hiExclusive)) return false;
      out = static_cast<T>(d);
      return true;
    }
    return false;
  } else {
    if (!v.is_number()) return false;
    double d = v.template get<double>();
    if (!std::isfinite(d)) return false;
    if constexpr (sizeof(T) < sizeof(double)) {
      if (d > static_cast<double>(std::numeric_limits<T>::max()) ||
          d < -static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    }
    out = static_cast<T>(d);
    return true;
  }
}
}  // namespace json_detail

template <class J, class T, std::enable_if_t<json_detail::kIsJson<J>, int>>
bool JsonReadValue(const J& v, T& out) {
  if constexpr (std::is_arithmetic_v<T>) {
    return json_detail::ReadNumber(v, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return false;
    out = v.template get<std::string>();
    return true;
  } else if constexpr (json_detail::IsVector<T>::value) {
    if (!v.is_array()) return false;
    T tmp;
    tmp.reserve(v.size());
    for (const auto& e : v) {
      typename T::value_type x{};
      if (JsonReadValue(e, x)) tmp.push_back(std::move(x));
    }
    out = std::move(tmp);
    return true;
  } else {
    try {
      T tmp = v.template get<T>();
      out = std::move(tmp);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
}

// Reads key into field when present and it fits (JsonReadValue); true when it did.
template <class J, class T, std::enable_if_t<json_detail::kIsJson<J>, int> = 0>
bool JsonReadCI(const J& obj, std::string_view key, T& field) {
  const J* v = FindCI(obj, key);
  if (!v || v->is_null()) return false;
  return JsonReadValue(*v, field);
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

// How deep arrays and objects may nest in any text the game parses. Copies, comparisons, dump() and
// teardown recurse once per level, so a deeper text (a damaged or hostile file) would overflow the
// stack long after it was read; it is refused before a value is built. Shipped data nests 16 deep.
inline constexpr int kMaxJsonDepth = 64;

// Whether text opens more than kMaxJsonDepth arrays or objects at once, counting brackets outside
// strings. Cheap next to parsing, and says nothing of whether the text is otherwise JSON.
inline bool NestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      // Unbalanced closers are the parser's to refuse; they must not buy room for more openers.
      if (depth > 0) --depth;
    }
  }
  return false;
}

// The one way the game parses JSON. Never throws. Bad text gives null with *ok false (and *error the
// parser's message when asked); text nested deeper than kMaxJsonDepth is refused as damaged the same
// way, with a warning in the log.
nlohmann::json ParseOrNull(std::string_view text, bool* ok = nullptr, std::string* error = nullptr);
nlohmann::ordered_json ParseOrderedOrNull(std::string_view text, bool* ok = nullptr,
                                          std::string* error = nullptr);

// The same parse for code beneath the engine's log (the tile rules): it says nothing, and *tooDeep
// tells a refusal for depth from other bad text.
template <class J = nlohmann::json>
J ParseUnloggedOrNull(std::string_view text, bool* ok = nullptr, std::string* error = nullptr,
                      bool* tooDeep = nullptr) {
  if (ok) *ok = false;
  const bool deep = NestsTooDeep(text);
  if (tooDeep) *tooDeep = deep;
  if (deep) {
    if (error) *error = "damaged JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return nullptr;
  }
  try {
    J j = J::parse(text.begin(), text.end());
    if (ok) *ok = true;
    return j;
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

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
