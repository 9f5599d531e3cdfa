#pragma once
// Code point classes the text stack decides by: scripts, marks, joiners, spaces, emoji and clusters, and
// which languages run right to left. Pure functions over fixed tables (and, for the languages, their
// locales); line breaks are ICU's (LineBreaks.h).
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::sdl {

// ISO 15924 tag of the code point's script ("Arab", "Thai", ...), or null for common and inherited
// characters (digits, punctuation, spaces, combining marks), which take the script of their neighbours.
const char* ScriptOf(char32_t cp);
bool IsRtlLanguage(const std::string& code);
// Language codes and font families compare without case.
std::string AsciiLower(std::string s);

// Combining marks and vowel signs: they belong to the character before and never start a line.
bool IsMark(char32_t cp);
// Invisible characters that steer the glyph before them: joiners, variation selectors, emoji modifiers.
bool IsJoiner(char32_t cp);
bool IsSpace(char32_t cp);
// Characters with emoji presentation by default (the common ones; others need U+FE0F).
bool IsEmojiPresentation(char32_t cp);
// False where a line may not start at t[i] without splitting a cluster (Thai leading vowels stay with the
// consonant); the two ends of t are boundaries.
bool IsClusterBoundary(std::u32string_view t, std::size_t i);

}  // namespace eng::sdl
