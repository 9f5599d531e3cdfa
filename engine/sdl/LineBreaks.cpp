// ICU's line and word breakers per locale, then the language's own words, Burmese syllables and Japanese
// phrases on top.
#include "engine/sdl/LineBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl {

namespace {

struct IteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using Iterator = std::unique_ptr<UBreakIterator, IteratorCloser>;

struct Breakers {
  Iterator line, phrase, word;
};

Iterator open(UBreakIteratorType type, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  Iterator it(ubrk_open(type, locale.c_str(), nullptr, 0, &status));
  if (U_FAILURE(status)) it.reset();
  return it;
}

// Opening a breaker loads its rules and dictionaries: once per locale. A keyword such as lw=phrase asks
// for a second line breaker, of the phrases the wrapper prefers; the rules and the words are the
// language's own.
Breakers& breakersFor(const std::string& locale) {
  static std::map<std::string, Breakers> cache;
  auto [it, added] = cache.try_emplace(locale);
  if (added) {
    const std::string base = locale.substr(0, locale.find('@'));
    it->second.line = open(UBRK_LINE, base);
    if (base != locale) it->second.phrase = open(UBRK_LINE, locale);
    it->second.word = open(UBRK_WORD, base);
  }
  return it->second;
}

std::map<std::string, std::vector<std::u32string>>& unbrokenWords() {
  static std::map<std::string, std::vector<std::u32string>> words;
  return words;
}

bool writtenWithoutSpaces(char32_t cp) {
  const char* s = ScriptOf(cp);
  return s && (!std::strcmp(s, "Thai") || !std::strcmp(s, "Laoo") || !std::strcmp(s, "Khmr") ||
               !std::strcmp(s, "Mymr"));
}

// Thai and Lao signs that end a syllable or repeat a word (sara a, aa, am, the repetition marks): no
// word starts with one.
bool endsSyllable(char32_t cp) {
  return (cp >= 0x0E30 && cp <= 0x0E33) || cp == 0x0E45 || cp == 0x0E46 || cp == 0x0E2F ||
         (cp >= 0x0EB0 && cp <= 0x0EB3) || cp == 0x0EC6;
}

bool isScript(char32_t cp, const char* script) {
  const char* s = ScriptOf(cp);
  return s && !std::strcmp(s, script);
}

// A Burmese consonant that closes or stacks into the syllable before it: killed by asat, or stacked
// under a virama.
bool insideBurmeseSyllable(std::u32string_view t, std::size_t i) {
  if (t[i - 1] == 0x1039) return true;
  return i + 1 < t.size() && (t[i + 1] == 0x103A || t[i + 1] == 0x1039) && t[i] >= 0x1000 && t[i] <= 0x1021;
}

// Japanese phrases: particles, endings and the long-vowel mark stay on the word before them, and a run of
// kanji is one compound.
bool insideJapanesePhrase(std::u32string_view t, std::size_t i) {
  const char32_t a = t[i - 1], b = t[i];
  if (isScript(a, "Hani") && isScript(b, "Hani")) return true;
  const bool trailing = isScript(b, "Hira") || b == U'ー';
  return trailing && !IsSpace(a) && !u_ispunct(static_cast<UChar32>(a));
}

// Every position of text the breaker stops at, as code point indexes.
template <class Mark>
void boundaries(UBreakIterator* it, const std::u16string& u16, const std::vector<std::size_t>& at,
                Mark mark) {
  if (!it) return;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(it, reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()), &status);
  if (U_FAILURE(status)) return;
  for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) mark(at[static_cast<std::size_t>(b)]);
}

}  // namespace

std::string BreakLocaleOf(const std::string& language) {
  std::string l = language;
  std::replace(l.begin(), l.end(), '-', '_');
  const std::string lower = AsciiLower(l);
  if (lower == "hindi") return "hi";
  if (lower == "fu") return "fi";
  const std::string base = lower.substr(0, lower.find('_'));
  if (base == "ja") return "ja@lw=phrase";
  return l;
}

void SetUnbrokenWords(const std::string& language, std::vector<std::u32string> words) {
  words.erase(
      std::remove_if(words.begin(), words.end(), [](const std::u32string& w) { return w.size() < 2; }),
      words.end());
  unbrokenWords()[language] = std::move(words);
}

BreakPoints BreakPointsOf(std::u32string_view text, const std::string& language) {
  const std::size_t n = text.size();
  BreakPoints bp;
  bp.line.assign(n + 1, false);
  bp.word.assign(n + 1, false);
  bp.wrap.assign(n + 1, false);
  if (n == 0) return bp;
  // ICU works in UTF-16; at[k] is the code point a UTF-16 offset k starts.
  std::u16string u16;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0x10000) {
      c -= 0x10000;
      u16.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      at.push_back(i);
    } else {
      u16.push_back(static_cast<char16_t>(c));
    }
    at.push_back(i);
  }
  at.push_back(n);
  const std::string locale = BreakLocaleOf(language);
  Breakers& b = breakersFor(locale);
  boundaries(b.line.get(), u16, at, [&](std::size_t i) { bp.line[i] = true; });
  std::vector<bool> phrase(n + 1, !b.phrase);
  boundaries(b.phrase.get(), u16, at, [&](std::size_t i) { phrase[i] = true; });
  if (b.word)
    boundaries(b.word.get(), u16, at, [&](std::size_t i) { bp.word[i] = true; });
  else
    bp.word.assign(n + 1, true);

  // The language's own words: whole inside, and a break where one meets a word of the same script.
  std::vector<bool> inside(n + 1, false), edge(n + 1, false);
  if (auto it = unbrokenWords().find(language); it != unbrokenWords().end())
    for (const std::u32string& w : it->second)
      for (std::size_t a = text.find(w); a != std::u32string_view::npos; a = text.find(w, a + 1)) {
        for (std::size_t i = a + 1; i < a + w.size(); ++i) inside[i] = true;
        for (std::size_t e : {a, a + w.size()})
          if (e > 0 && e < n && writtenWithoutSpaces(text[e - 1]) && writtenWithoutSpaces(text[e]) &&
              !endsSyllable(text[e]) && IsClusterBoundary(text, e))
            edge[e] = true;
      }
  const bool japanese = locale.rfind("ja", 0) == 0;
  const bool burmese = std::any_of(text.begin(), text.end(), [](char32_t c) { return isScript(c, "Mymr"); });
  for (std::size_t i = 1; i < n; ++i) {
    if (edge[i] && !inside[i]) bp.line[i] = bp.word[i] = true;
    if (inside[i]) bp.line[i] = bp.word[i] = false;
    if (burmese && insideBurmeseSyllable(text, i)) bp.word[i] = false;
    bp.wrap[i] = bp.line[i] && bp.word[i] && phrase[i] && IsClusterBoundary(text, i) &&
                 !(japanese && insideJapanesePhrase(text, i));
  }
  bp.line[0] = bp.word[0] = false;
  bp.line[n] = bp.word[n] = bp.wrap[n] = true;
  return bp;
}

}  // namespace eng::sdl
