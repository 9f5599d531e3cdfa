#pragma once
#include <optional>
#include <string>
#include <string_view>

// Screens name their resource "Resources/UIPrefab/X"; the loader's key drops that 10-character prefix.
// None for an empty path or one too short to carry the prefix.
std::optional<std::string> ToResourceKey(std::string_view path);
