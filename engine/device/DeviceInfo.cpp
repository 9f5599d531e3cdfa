/*
 * Gives the game a per-install id and a language. The id is read from the settings store, or drawn
 * at random and stored there when no valid one is found. The language is an override kept under a
 * mutex or, without one, the result of reading the locale variables, which ParseLocale reduces to
 * a tag such as pt-BR. Two tables turn a tag into an English name or into the language's own name.
 * splitTag is the common first step of the parser and both lookups, so they agree on what counts
 * as language, script and region.
 */
#include <array>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string_view>

#include "engine/device/Device.h"
#include "engine/store/SettingsStore.h"

namespace eng {
namespace {

// Changing this key makes existing installs draw a new id, since the old one is no longer found.
constexpr const char* kUniqueIdKey = "device_unique_id";

// Guards langOverride, where an empty string means that no override is set.
std::mutex langMu;
std::string langOverride;

// An empty string fails too, so a locale such as "_US", whose language part is empty, ends as "en"
// in ParseLocale.
bool isAlpha(std::string_view s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return !s.empty();
}

// Touches ASCII letters alone: UTF-8 bytes pass unchanged and the process locale has no say in the
// result.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// glibc locale modifiers that name a script.
std::string scriptOfModifier(const std::string& m) {
  static const std::pair<const char*, const char*> table[] = {
      {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"arabic", "Arab"}};
  for (auto& [mod, script] : table)
    if (lower(m) == mod) return script;
  // Modifiers that name no script, such as "euro", leave the tag without one.
  return "";
}

// Language tag split into its language, script and region (empty when absent).
struct Tag {
  std::string lang, script, region;
};
// Cuts at '-' or '_' and sorts the pieces by position and length: "zh-Hant_TW" gives zh, Hant and
// TW, and "es-419" gives es and 419. A script counts only before the region, and pieces that fit
// no slot are dropped. Language and region get a fixed case here; the script stays as spelt.
Tag splitTag(const std::string& tag) {
  Tag t;
  std::size_t start = 0;
  int part = 0;
  // After a trailing separator start equals tag.size(), still a legal substr position that yields
  // an empty piece. The break ends the loop once no separator is left.
  while (start <= tag.size()) {
    std::size_t end = tag.find_first_of("-_", start);
    std::string p = tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == 0)
      t.lang = lower(p);
    else if (p.size() == 4 && t.script.empty() && t.region.empty())
      t.script = p;
    else if (t.region.empty() && (p.size() == 2 || p.size() == 3))
      t.region = upper(p);
    ++part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return t;
}

}  // namespace

// Checks the 8-4-4-4-12 layout and the hex digits in either case, but not the version or variant
// bits, so a stored id of another UUID version is kept.
bool DeviceInfo::IsUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

// A stored value that is missing or malformed is replaced by a new id, and the replacement is
// stored so that later calls return the same one.
std::string DeviceInfo::UniqueId() {
  auto& store = SettingsStore::Get();
  std::string id = store.GetString(kUniqueIdKey);
  if (IsUuid(id)) return id;
  // Not the game's seeded generator: --seed must not make two installs share an id.
  std::random_device rd;
  std::array<unsigned char, 16> b{};
  // Four draws fill the 16 bytes, each draw spread over four of them, lowest byte first.
  for (std::size_t i = 0; i < b.size(); i += 4) {
    unsigned r = rd();
    for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  // The masks keep the random low bits and fix the high ones: 0xa7 in byte 6 becomes 0x47, and
  // 0xe5 in byte 8 becomes 0xa5.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  id.clear();
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at characters 8, 13, 18 and 23, where IsUuid expects
    // them.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += hex[b[i] >> 4];
    id += hex[b[i] & 15];
  }
  store.SetString(kUniqueIdKey, id);
  return id;
}

// Example: "sr_RS.UTF-8@latin" loses its modifier, then its codeset, and comes out as
// "sr-Latn-RS". Input without a usable language gives "en".
std::string DeviceInfo::ParseLocale(const std::string& locale) {
  // language[_territory][.codeset][@modifier]
  std::string s = locale, modifier;
  // The modifier must be taken before the codeset is cut, because erasing from the dot would
  // remove it as well.
  if (auto at = s.find('@'); at != std::string::npos) {
    modifier = s.substr(at + 1);
    s.erase(at);
  }
  if (auto dot = s.find('.'); dot != std::string::npos) s.erase(dot);
  if (s.empty() || s == "C" || s == "POSIX") return "en";
  Tag t = splitTag(s);
  if (!isAlpha(t.lang) || t.lang.size() > 3) return "en";
  // A script spelt in the tag itself wins over the modifier.
  if (t.script.empty()) t.script = scriptOfModifier(modifier);
  std::string out = t.lang;
  if (!t.script.empty()) {
    out += '-';
    // Script codes are written with one capital, so "hant" becomes "Hant", the spelling
    // SystemLanguageName compares with.
    out += upper(t.script.substr(0, 1));
    out += lower(t.script.substr(1));
  }
  if (!t.region.empty()) {
    out += '-';
    out += t.region;
  }
  return out;
}

// The lookup is passed in, so the result depends on nothing but what it returns. A null answer
// counts as an empty variable.
std::string DeviceInfo::LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  auto get = [&](const char* name) -> std::string {
    const char* v = getenv(name);
    return v ? v : "";
  };
  std::string locale;
  // The first non-empty variable wins. If none is set, locale ends up empty and ParseLocale
  // answers "en".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = get(name); !locale.empty()) break;
  // LANGUAGE is a priority list that only counts when a real locale is set (not C or C.UTF-8).
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  bool plainC = base.empty() || base == "C" || base == "POSIX";
  std::string list = get("LANGUAGE");
  // Just the head of the list is used: "de_AT:de:en" gives "de_AT" and so "de-AT".
  std::string first = list.substr(0, list.find(':'));
  if (!plainC && !first.empty()) return ParseLocale(first);
  return ParseLocale(locale);
}

// The code is kept as given, without going through ParseLocale; an empty one removes the override.
void DeviceInfo::SetLanguageOverride(const std::string& code) {
  std::lock_guard lock(langMu);
  langOverride = code;
}

std::string DeviceInfo::SystemLanguage() {
  {
    std::lock_guard lock(langMu);
    if (!langOverride.empty()) return langOverride;
  }
  return LanguageFromEnvironment([](const char* n) { return std::getenv(n); });
}

// Chinese is settled before the table because its name depends on script or region: "zh-TW" is
// Traditional, while "zh-CN" and a bare "zh" are Simplified.
std::string DeviceInfo::SystemLanguageName(const std::string& tag) {
  Tag t = splitTag(tag);
  if (t.lang == "zh") {
    if (t.script == "Hant" || t.region == "TW" || t.region == "HK" || t.region == "MO")
      return "Chinese Traditional";
    return "Chinese Simplified";
  }
  // Older codes sit beside the current ones, "iw" with "he" and "in" with "id", so either spelling
  // finds its name.
  static const std::pair<const char*, const char*> names[] = {
      {"af", "Afrikaans"},      {"ar", "Arabic"},         {"eu", "Basque"},     {"be", "Belarusian"},
      {"bg", "Bulgarian"},      {"ca", "Catalan"},        {"cs", "Czech"},      {"da", "Danish"},
      {"nl", "Dutch"},          {"en", "English"},        {"et", "Estonian"},   {"fo", "Faroese"},
      {"fi", "Finnish"},        {"fr", "French"},         {"de", "German"},     {"el", "Greek"},
      {"he", "Hebrew"},         {"iw", "Hebrew"},         {"hi", "Hindi"},      {"hu", "Hungarian"},
      {"is", "Icelandic"},      {"id", "Indonesian"},     {"in", "Indonesian"}, {"it", "Italian"},
      {"ja", "Japanese"},       {"ko", "Korean"},         {"lv", "Latvian"},    {"lt", "Lithuanian"},
      {"nb", "Norwegian"},      {"nn", "Norwegian"},      {"no", "Norwegian"},  {"pl", "Polish"},
      {"pt", "Portuguese"},     {"ro", "Romanian"},       {"ru", "Russian"},    {"sr", "Serbo-Croatian"},
      {"hr", "Serbo-Croatian"}, {"bs", "Serbo-Croatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
      {"es", "Spanish"},        {"sv", "Swedish"},        {"th", "Thai"},       {"tr", "Turkish"},
      {"uk", "Ukrainian"},      {"vi", "Vietnamese"}};
  for (auto& [code, name] : names)
    if (t.lang == code) return name;
  return "Unknown";
}

// Script and region play no part, so "zh-Hant" and "zh-Hans" give the same name. A language not in
// the table comes back as its bare lower-case code.
std::string RuntimeBridge::DisplayLanguageOf(const std::string& tag) {
  Tag t = splitTag(tag);
  // Each language named in its own language, as the phone's runtime names the default locale's.
  static const std::pair<const char*, const char*> names[] = {
      {"af", "Afrikaans"},   {"ar", "العربية"},       {"be", "беларуская"}, {"bg", "български"},
      {"bn", "বাংলা"},       {"bs", "bosanski"},      {"ca", "català"},     {"cs", "čeština"},
      {"da", "dansk"},       {"de", "Deutsch"},       {"el", "Ελληνικά"},   {"en", "English"},
      {"es", "español"},     {"et", "eesti"},         {"eu", "euskara"},    {"fa", "فارسی"},
      {"fi", "suomi"},       {"fil", "Filipino"},     {"fo", "føroyskt"},   {"fr", "français"},
      {"he", "עברית"},       {"iw", "עברית"},         {"hi", "हिन्दी"},      {"hr", "hrvatski"},
      {"hu", "magyar"},      {"id", "Indonesia"},     {"in", "Indonesia"},  {"is", "íslenska"},
      {"it", "italiano"},    {"ja", "日本語"},        {"ko", "한국어"},     {"lt", "lietuvių"},
      {"lv", "latviešu"},    {"ms", "Melayu"},        {"my", "မြန်မာ"},      {"nb", "norsk bokmål"},
      {"nl", "Nederlands"},  {"nn", "norsk nynorsk"}, {"no", "norsk"},      {"pl", "polski"},
      {"pt", "português"},   {"ro", "română"},        {"ru", "русский"},    {"sk", "slovenčina"},
      {"sl", "slovenščina"}, {"sr", "српски"},        {"sv", "svenska"},    {"sw", "Kiswahili"},
      {"th", "ไทย"},         {"tl", "Tagalog"},       {"tr", "Türkçe"},     {"uk", "українська"},
      {"ur", "اردو"},        {"vi", "Tiếng Việt"},    {"zh", "中文"}};
  for (auto& [code, name] : names)
    if (t.lang == code) return name;
  return t.lang;
}

std::string RuntimeBridge::LocaleDisplayLanguage() { return DisplayLanguageOf(DeviceInfo::SystemLanguage()); }

}  // namespace eng
