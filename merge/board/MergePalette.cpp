/*
 * Turns piece values and sprite names into palette sprites and number colours. The lists and
 * tables are built on first use and returned by reference, so callers share one copy for the run.
 * A value goes through PaletteSpriteForValue to a sprite name, and that name through NumberColorOf
 * to the colour of its printed number.
 */
#include "merge/board/MergePalette.h"

#include <nlohmann/json.hpp>

#include "engine/core/Template.h"

namespace merge {

namespace {

// Numbers start at 1 and are padded to two digits, so index 0 of the piece list is "pieceColor01"
// and index 14 is "pieceColor15".
std::vector<std::string> Numbered(const char* prefix) {
  std::vector<std::string> names;
  for (int i = 1; i <= kPaletteSize; ++i)
    names.push_back(prefix + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

}  // namespace

const std::vector<std::string>& PieceColorsSprites() {
  static const std::vector<std::string> names = Numbered("pieceColor");
  return names;
}

const std::vector<std::string>& PieceColorsSpritesOfTarget() {
  static const std::vector<std::string> names = Numbered("merge/target_");
  return names;
}

const std::map<std::string, std::string>& PieceColorsSpritesNameMapColor16() {
  static const std::map<std::string, std::string> table = {
      {"pieceColor01", "#9B4A12"}, {"pieceColor02", "#7D2324"}, {"pieceColor03", "#56255D"},
      {"pieceColor04", "#1A236E"}, {"pieceColor05", "#1A4674"}, {"pieceColor06", "#133F3B"},
      {"pieceColor07", "#405826"}, {"pieceColor08", "#6A6022"}, {"pieceColor09", "#263E4B"},
      {"pieceColor10", "#4B312B"}, {"pieceColor11", "#32284E"}, {"pieceColor12", "#28515B"},
      {"pieceColor13", "#30442C"}, {"pieceColor14", "#4F5122"}, {"pieceColor15", "#933118"},
  };
  return table;
}

eng::Color HtmlColor(const std::string& html) {
  return eng::ParseColor(nlohmann::json(html), eng::Color::Black());
}

eng::Color NumberColorOf(const std::string& spriteName) {
  // Read once: a number takes its colour at every deal and move.
  static const std::map<std::string, eng::Color> colors = [] {
    std::map<std::string, eng::Color> m;
    for (const auto& [sprite, html] : PieceColorsSpritesNameMapColor16()) m.emplace(sprite, HtmlColor(html));
    return m;
  }();
  auto it = colors.find(spriteName);
  return it == colors.end() ? eng::Color::Black() : it->second;
}

bool IsPaletteSprite(const std::string& spriteName) {
  return PieceColorsSpritesNameMapColor16().count(spriteName) != 0;
}

const std::string& PaletteSpriteForValue(int value, int fromTargetScore) {
  const int first = fromTargetScore % 2 != 0 ? 0 : 5;
  // With start target 8, first is 5: value 4 gives 5 + 4 - 4 = 5, pieceColor06, and value 14 gives
  // 15, which wraps to pieceColor01. The sum is taken in long long so that extreme values cannot
  // overflow an int.
  const long long index =
      static_cast<long long>(first) + value - (static_cast<long long>(fromTargetScore) - 4);
  // A C++ remainder keeps the sign of a negative index, hence the second step: -2 becomes 13.
  return PieceColorsSprites()[static_cast<std::size_t>(((index % kPaletteSize) + kPaletteSize) %
                                                       kPaletteSize)];
}

}  // namespace merge
