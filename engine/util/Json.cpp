/*
 * Runs the silent parser for both JSON object types and logs a warning when nesting is too deep.
 */
#include "engine/util/Json.h"

#include "engine/util/Log.h"

namespace eng {
namespace {

template <class J>
J Parse(std::string_view text, bool* ok, std::string* error) {
  bool tooDeep = false;
  std::string why;
  J j = ParseUnloggedOrNull<J>(text, ok, &why, &tooDeep);
  // Here why starts with "damaged JSON: nested deeper", which completes the phrase.
  if (tooDeep) Log::Warnf("json: refused {0} bytes of {1}", text.size(), why);
  // After a successful parse why is empty, so *error keeps its earlier text.
  if (error && !why.empty()) *error = why;
  return j;
}

}  // namespace

nlohmann::json ParseOrNull(std::string_view text, bool* ok, std::string* error) {
  return Parse<nlohmann::json>(text, ok, error);
}

nlohmann::ordered_json ParseOrderedOrNull(std::string_view text, bool* ok, std::string* error) {
  return Parse<nlohmann::ordered_json>(text, ok, error);
}

}  // namespace eng
