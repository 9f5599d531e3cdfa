/*
 * Settles on one language code at launch and loads that language's text table and image keys into
 * static members which the lookups share. Detection tries the system tag, then the platform's
 * language name, then the locale's display language; a code outside the supported list is replaced
 * by the default. InitLanguage must run before translated text can be returned, since until then
 * the table is empty and GetText hands back fallbacks. Failed lookups gather in one list, which
 * the driver's state also shows.
 */
#include "audio_text/LanguageManager.h"

#include <algorithm>

#include "audio_text/Localized.h"
#include "engine/core/Text.h"
#include "engine/device/Device.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

// Built on first use and returned by reference, so GetText, State and ResetForTests all work on
// the same list.
std::vector<std::string>& missing() {
  static std::vector<std::string> m;
  return m;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The words a line of the language must not break inside, where the line breaker's dictionary would:
// "Langs/<code>/words", a JSON list of strings; none when it is missing or not such a list.
std::vector<std::string> UnbrokenWords(const std::string& code) {
  const std::string key = "Langs/" + code + "/words";
  std::vector<std::string> words;
  // A word list is optional: its absence returns quietly, while one that exists but is no array is
  // logged.
  if (!eng::Resources::Get().Exists(key)) return words;
  auto list = eng::Resources::Get().LoadJson(key);
  if (!list || !list->is_array()) {
    eng::Log::Error(key + " is not a list of words");
    return words;
  }
  for (auto& w : *list)
    if (w.is_string()) words.push_back(w.get<std::string>());
  return words;
}

}  // namespace

// The codes are also folder names: they are pasted into "Langs/<code>/content" and
// "Textures/LangImages/<code>", so spelling, case and separators ("ur_PK", "zh-Hans-CN") must
// match the resources.
const std::vector<std::string>& LanguageManager::SupportedCodes() {
  static const std::vector<std::string> codes = {
      "en", "af", "ar", "bn",         "my",           "cs",    "da",    "nl", "et", "fu", "fr",
      "de", "el", "he", "hu",         IndonesianCode, "it",    "ja",    "ko", "lv", "lt", "ms",
      "nn", "fa", "pl", "pt",         "ro",           "ru",    "sk",    "es", "sw", "sv", "th",
      "tr", "uk", "vi", "zh-Hans-CN", "zh-Hant-HK",   "ur_PK", "Hindi", "fil"};
  return codes;
}

const std::vector<std::string>& LanguageManager::RightToLeftCodes() {
  static const std::vector<std::string> codes = {"ar", "he", "ur_PK", "fa"};
  return codes;
}

// From the code's locale, so a table added later reads in its own direction without a list to extend.
bool LanguageManager::IsRightToLeft(const std::string& code) { return eng::TextSettings::RightToLeft(code); }

// Names are compared exactly, case included. The table also holds languages that are not in
// SupportedCodes: "Basque" gives "eu", which InitLanguage then turns into the default.
std::string LanguageManager::CodeOfSystemLanguage(const std::string& name) {
  static const std::pair<const char*, const char*> table[] = {{"Afrikaans", "af"},
                                                              {"Arabic", "ar"},
                                                              {"Basque", "eu"},
                                                              {"Belarusian", "be"},
                                                              {"Bulgarian", "bg"},
                                                              {"Catalan", "ca"},
                                                              {"Chinese", "zh-Hans-CN"},
                                                              {"Chinese Simplified", "zh-Hans-CN"},
                                                              {"Czech", "cs"},
                                                              {"Danish", "da"},
                                                              {"Dutch", "nl"},
                                                              {"English", "en"},
                                                              // A Hindi table ships, so Hindi reads Hindi.
                                                              {"Hindi", "Hindi"},
                                                              {"Estonian", "et"},
                                                              {"Faroese", "fo"},
                                                              {"Finnish", "fu"},
                                                              {"French", "fr"},
                                                              {"German", "de"},
                                                              {"Greek", "el"},
                                                              {"Hebrew", "he"},
                                                              {"Hungarian", "hu"},
                                                              {"Icelandic", "is"},
                                                              {"Indonesian", IndonesianCode},
                                                              {"Italian", "it"},
                                                              {"Japanese", "ja"},
                                                              {"Korean", "ko"},
                                                              {"Latvian", "lv"},
                                                              {"Lithuanian", "lt"},
                                                              {"Norwegian", "nn"},
                                                              {"Polish", "pl"},
                                                              {"Portuguese", "pt"},
                                                              {"Romanian", "ro"},
                                                              {"Russian", "ru"},
                                                              {"Serbo-Croatian", "sr"},
                                                              {"Slovak", "sk"},
                                                              {"Slovenian", "sl"},
                                                              {"Spanish", "es"},
                                                              {"Swedish", "sv"},
                                                              {"Thai", "th"},
                                                              {"Turkish", "tr"},
                                                              {"Ukrainian", "uk"},
                                                              {"Vietnamese", "vi"},
                                                              {"Chinese Traditional", "zh-Hant-HK"}};
  // An empty result tells DetectLanguage to try the display language. This test has to come before
  // the loop, because a name that matches no row ends at the last return and gets a real code.
  if (name.empty() || name == "Unknown") return "";
  for (auto& [n, code] : table)
    if (name == n) return code;
  // A language the platform names but the table does not.
  return "zh-Hans-CN";
}

// Covers languages that mostly have no row in CodeOfSystemLanguage. "Kiswahili" and "Swahili" both
// give "sw"; a name in no row gives "en", so detection ends with a code in every case.
std::string LanguageManager::CodeOfDisplayLanguage(const std::string& d) {
  // The display language may come in English or in the language itself.
  static const std::pair<std::vector<std::string>, const char*> table[] = {
      {{"Hindi", "हिन्दी"}, "Hindi"}, {{"Tagalog", "Filipino"}, "fil"}, {{"Urdu", "اردو"}, "ur_PK"},
      {{"Bengali", "বাংলা"}, "bn"},  {{"Burmese", "မြန်မာ"}, "my"},     {{"Malay", "Melayu"}, "ms"},
      {{"Persian", "فارسی"}, "fa"},  {{"Swahili", "Kiswahili"}, "sw"}};
  for (auto& [names, code] : table)
    if (contains(names, d)) return code;
  return "en";
}

// The sources are tried from the most exact to the loosest, and the first that yields a code wins.
// The result need not be supported; InitLanguage checks that.
std::string LanguageManager::DetectLanguage() {
  std::string tag = eng::DeviceInfo::SystemLanguage();
  // --lang names one of the game's own codes.
  if (contains(SupportedCodes(), tag)) return tag;
  // The tag is no code of the game, so it is turned into a platform language name and looked up by
  // that.
  std::string code = CodeOfSystemLanguage(eng::DeviceInfo::SystemLanguageName(tag));
  if (!code.empty()) return code;
  return CodeOfDisplayLanguage(eng::RuntimeBridge::LocaleDisplayLanguage());
}

// The lambda captures nothing and State is static, so the registered callback does not depend on
// this component staying alive.
void LanguageManager::Awake() {
  eng::Driver::Get().RegisterState("language", [] { return State(); });
}

// The order matters: the code is settled first, because the text layer, the image folder and the
// table path are all derived from it, and labels are refreshed last, once the table is full.
// Calling it again replaces the previous language's table and images.
void LanguageManager::InitLanguage() {
  // 1.
  RTL = RightToLeftCodes();
  m_SupportLanguages = SupportedCodes();
  // 2.
  CurrentLanguage = DetectLanguage();
  // For example, "Icelandic" is detected as "is", which has no entry in the supported list, so the
  // game runs in "en".
  if (!contains(m_SupportLanguages, CurrentLanguage)) CurrentLanguage = defaultLanguage;
  eng::Log::Infof("language: {0}", CurrentLanguage);
  // Set before the table is read, so direction and line breaking are in place when RefreshAll
  // changes the labels, and also when a bad table makes this method return early.
  eng::TextSettings::SetLanguage(CurrentLanguage, UnbrokenWords(CurrentLanguage));
  // 3.
  LangSprites = eng::Resources::Get().ListFolder("Textures/LangImages/" + CurrentLanguage);
  // 4.
  m_LangDict.clear();
  // Only a starting capacity; a larger table still fits and merely rehashes.
  m_LangDict.reserve(100);
  auto text = eng::Resources::Get().LoadText("Langs/" + CurrentLanguage + "/content");
  // The dictionary has already been cleared, so after this return no text of an earlier language
  // is left and lookups give their fallbacks. CurrentLanguage keeps the chosen code.
  if (!text || text->empty()) {
    eng::Log::Error("本地多语言文本资源丢失");
    return;
  }
  bool ok = false;
  auto table = eng::ParseOrNull(*text, &ok);
  // Text that parses but is an array or a bare value is refused too, since the loop below needs
  // keys.
  if (!ok || !table.is_object()) {
    eng::Log::Error("本地多语言文本资源丢失");
    return;
  }
  // Entries whose value is not a string are skipped, so their keys later count as missing.
  for (auto it = table.begin(); it != table.end(); ++it)
    if (it->is_string()) m_LangDict[it.key()] = it->get<std::string>();
  // Labels that started before this point took their text from the old or empty table; this makes
  // them look it up again.
  LocalizedText::RefreshAll(eng::Engine::Get().root());
}

// The fallback serves only keys that are absent: a key stored with an empty translation returns
// that empty text. On a miss with no fallback the key itself is shown, so "Level" stays "Level".
std::string LanguageManager::GetText(const std::string& key, const std::string& fallback) {
  if (auto it = m_LangDict.find(key); it != m_LangDict.end()) return it->second;
  eng::Log::Error("Cannot Find " + key + " MultiLanguage Text");
  // The log repeats on each miss, but the key is listed once, in the order of first misses.
  if (!contains(missing(), key)) missing().push_back(key);
  return fallback.empty() ? key : fallback;
}

const std::vector<std::string>& LanguageManager::MissingKeys() { return missing(); }

// The missing keys are copied into the JSON, so later misses do not change a state already
// returned.
eng::Driver::Json LanguageManager::State() {
  eng::Driver::Json a;
  a["ok"] = true;
  a["current"] = CurrentLanguage;
  a["missing"] = missing();
  return a;
}

// The text layer is reset along with the table; otherwise it would keep the previous language's
// direction and unbroken words. The supported and RTL lists are left as they are, as InitLanguage
// assigns them anew.
void LanguageManager::ResetForTests() {
  m_LangDict.clear();
  LangSprites.clear();
  CurrentLanguage = "en";
  missing().clear();
  eng::TextSettings::SetLanguage("en");
}
