#pragma once
#include <string>

#include "foundation/MonoSingleton.h"

// Answers the game's text lookups. The language tables come later; until then every lookup answers
// its English text: the fallback, or the key itself when there is no fallback (the keys are the
// English texts).
class LanguageManager : public MonoSingleton<LanguageManager> {
 public:
  static constexpr const char* kNodeName = "LanguageManager";

  // The current language's code; "en" until the tables are read.
  inline static std::string CurrentLanguage = "en";

  static std::string GetText(const std::string& key, const std::string& fallback = "");
  static bool IsEnglish() { return CurrentLanguage == "en"; }
};
