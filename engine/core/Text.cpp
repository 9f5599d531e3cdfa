/*
 * Keeps the current text language, its reading direction and its unbroken words in function-local
 * statics, which exist from first use, and announces a change through one event.
 */
#include "engine/core/Text.h"

#include <unicode/uloc.h>

namespace eng {

namespace {
std::string& textLanguage() {
  static std::string code = "en";
  return code;
}
bool& rightToLeft() {
  static bool rtl = false;
  return rtl;
}
std::vector<std::string>& unbrokenWords() {
  static std::vector<std::string> words;
  return words;
}
}  // namespace

void TextSettings::SetLanguage(const std::string& code, std::vector<std::string> words) {
  // New words for the same language count as a change too.
  if (code == textLanguage() && words == unbrokenWords()) return;
  textLanguage() = code;
  rightToLeft() = RightToLeft(code);
  unbrokenWords() = std::move(words);
  // Comes last, so a listener that reads the settings back finds the new language, direction and
  // words together.
  LanguageChanged().Invoke(code);
}

const std::string& TextSettings::Language() { return textLanguage(); }

bool TextSettings::RightToLeft() { return rightToLeft(); }

// ICU reads both "ur_PK" and "zh-Hans-CN", and gives false for a code it cannot place ("fu", "Hindi").
bool TextSettings::RightToLeft(const std::string& code) {
  return !code.empty() && uloc_isRightToLeft(code.c_str());
}

const std::vector<std::string>& TextSettings::UnbrokenWords() { return unbrokenWords(); }

Event<const std::string&>& TextSettings::LanguageChanged() {
  static Event<const std::string&> e;
  return e;
}

}  // namespace eng
