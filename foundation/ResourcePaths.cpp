/*
 * Cuts a fixed count of leading characters: "Resources/UIPrefab/X" becomes "UIPrefab/X".
 */
#include "foundation/ResourcePaths.h"

namespace {
constexpr std::size_t kPrefixLength = 10;  // "Resources/"
}

std::optional<std::string> ToResourceKey(std::string_view path) {
  if (path.size() < kPrefixLength) return std::nullopt;
  return std::string(path.substr(kPrefixLength));
}
