#pragma once
// The game's texts in the player's language, picked once per launch from the desktop's language:
//
//   LanguageManager::GetOrCreate()->InitLanguage();        // the launcher's first step
//   label->text = LanguageManager::GetText("Level");       // "Niveau" in French
//
// The keys are the English texts, so a missing translation shows the English key (or the fallback
// given) and logs "Cannot Find <key> MultiLanguage Text" once per lookup. A missing or empty table
// logs once and leaves every text in English. Tables are "Langs/<code>/content" (a JSON object of
// key to text); images that carry text are in "Textures/LangImages/<code>/". The words a line must not
// break inside ("Langs/<code>/words", a JSON list) go to the text layer with the language
// (eng::TextSettings). Before InitLanguage the language is "en" with an empty table. --lang CODE (one
// of the supported codes) overrides the desktop's language.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/driver/Driver.h"
#include "foundation/MonoSingleton.h"

class LanguageManager : public MonoSingleton<LanguageManager> {
 public:
  static constexpr const char* kNodeName = "LanguageManager";
  static constexpr const char* IndonesianCode = "id";

  inline static std::vector<std::string> m_SupportLanguages;
  inline static std::vector<std::string> RTL;
  inline static std::unordered_map<std::string, std::string> m_LangDict;
  inline static std::string CurrentLanguage = "en";
  inline static std::string defaultLanguage = "en";
  inline static std::string Country = "US";
  // Resource keys of the current language's images ("Textures/LangImages/ja/title").
  inline static std::vector<std::string> LangSprites;

  void InitLanguage();
  static std::string DetectLanguage();
  static std::string GetText(const std::string& key, const std::string& fallback = "");
  static bool IsEnglish() { return CurrentLanguage == "en"; }
  // Whether the language reads right to left, from its locale: its screens are mirrored and its texts
  // are right-to-left paragraphs, whatever they start with.
  static bool IsRightToLeft() { return IsRightToLeft(CurrentLanguage); }
  static bool IsRightToLeft(const std::string& code);

  // The 41 codes in the game's order, and the right-to-left ones as the RTL list names them (a language's
  // direction is IsRightToLeft's, which does not read the list).
  static const std::vector<std::string>& SupportedCodes();
  static const std::vector<std::string>& RightToLeftCodes();
  // The game's code for a platform language name ("Finnish" -> "fu"); "" for a name the platform
  // does not know, which then asks the locale's display language.
  static std::string CodeOfSystemLanguage(const std::string& name);
  static std::string CodeOfDisplayLanguage(const std::string& displayLanguage);

  // Keys looked up and not found since the start of the run, each once, in order.
  static const std::vector<std::string>& MissingKeys();
  // The driver's {"cmd":"state","of":"language"}.
  static eng::Driver::Json State();

  // Back to "en" with an empty table (tests).
  static void ResetForTests();

 protected:
  void Awake() override;
};
