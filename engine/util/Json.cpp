/*
 * Runs the JSON parser for both public functions through one template that turns a parser
 * exception into a null result.
 */
#include "engine/util/Json.h"

namespace eng {
namespace {

template <class J>
J Parse(std::string_view text, bool* ok, std::string* error) {
  try {
    J j = J::parse(text.begin(), text.end());
    if (ok) *ok = true;
    return j;
  } catch (const nlohmann::json::exception& e) {
    // The text "null" also parses to null, so only ok tells that from a failure.
    if (ok) *ok = false;
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace

nlohmann::json ParseOrNull(std::string_view text, bool* ok, std::string* error) {
  return Parse<nlohmann::json>(text, ok, error);
}

nlohmann::ordered_json ParseOrderedOrNull(std::string_view text, bool* ok, std::string* error) {
  return Parse<nlohmann::ordered_json>(text, ok, error);
}

}  // namespace eng
