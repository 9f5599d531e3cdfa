#include "engine/core/Text.h"

namespace eng {

namespace {
std::string& textLanguage() {
  static std::string code = "en";
  return code;
}
std::vector<std::string>& unbrokenWords() {
  static std::vector<std::string> words;
  return words;
}
}  // namespace

void TextSettings::SetLanguage(const std::string& code, std::vector<std::string> words) {
  if (code == textLanguage() && words == unbrokenWords()) return;
  textLanguage() = code;
  unbrokenWords() = std::move(words);
  LanguageChanged().Invoke(code);
}

const std::string& TextSettings::Language() { return textLanguage(); }

const std::vector<std::string>& TextSettings::UnbrokenWords() { return unbrokenWords(); }

Event<const std::string&>& TextSettings::LanguageChanged() {
  static Event<const std::string&> e;
  return e;
}

}  // namespace eng
