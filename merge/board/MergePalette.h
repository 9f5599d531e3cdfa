#pragma once
// The merge board's colours and artwork by sprite name (data/Textures/merge.sprites.json).
//
// Fifteen palette sprites, pieceColor01 .. pieceColor15, give the values their colours; their names
// are stored in the saved board, so they never change. Each has a target-indicator twin and a fixed
// colour for the number printed on it. A level uses ten palette entries in a row: 0 to 9 or 5 to 14.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace merge {

inline constexpr int kPaletteSize = 15;

// pieceColor01 .. pieceColor15, in palette order.
const std::vector<std::string>& PieceColorsSprites();
// The target-indicator sprites, parallel to PieceColorsSprites().
const std::vector<std::string>& PieceColorsSpritesOfTarget();
// Palette sprite name to the HTML colour of the number printed on it.
const std::map<std::string, std::string>& PieceColorsSpritesNameMapColor16();
// "#RRGGBB" to an opaque colour; black for text that is no HTML colour.
eng::Color HtmlColor(const std::string& html);
// The number colour for a sprite by its exact name; black for a name outside the table.
eng::Color NumberColorOf(const std::string& spriteName);
// Whether a name is one of the fifteen palette sprites.
bool IsPaletteSprite(const std::string& spriteName);
// The palette entry the level colour rule gives a value: entries from 0 (odd start targets) or 5
// (even ones) onwards, one per value from start - 4, wrapping after the fifteenth.
const std::string& PaletteSpriteForValue(int value, int fromTargetScore);

// The rest of the board's artwork.
inline constexpr const char* kSpriteContainer = "merge/container";
inline constexpr const char* kSpriteOutline = "merge/outline";
inline constexpr const char* kSpriteHidePiece = "merge/piece_hide";
inline constexpr const char* kSpriteHideCover = "merge/group_hide";
inline constexpr const char* kSpriteOverBase = "merge/over_base";
inline constexpr const char* kSpriteOverBaseWaitOpen = "merge/over_base_wait";
inline constexpr const char* kSpriteOverDisposable = "merge/over_disposable";
inline constexpr const char* kSpriteLockGray = "merge/lock_gray";
inline constexpr const char* kSpriteLockBlack = "merge/lock_black";
inline constexpr const char* kSpriteUnlockYellow = "merge/unlock_yellow";
inline constexpr const char* kSpriteBadgePlusOne = "merge/badge_plus1";
inline constexpr const char* kSpriteBadgeVideo = "merge/badge_video";
inline constexpr const char* kSpriteSpark = "merge/spark";

}  // namespace merge
