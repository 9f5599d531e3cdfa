#include "engine/core/Text.h"

namespace eng {

namespace {
std::string& textLanguage() {
  static std::string code = "en";
  return code;
}
}  // namespace

void TextSettings::SetLanguage(const std::string& code) {
  if (code == textLanguage()) return;
  textLanguage() = code;
  LanguageChanged().Invoke(code);
}

const std::string& TextSettings::Language() { return textLanguage(); }

Event<const std::string&>& TextSettings::LanguageChanged() {
  static Event<const std::string&> e;
  return e;
}

}  // namespace eng
