#pragma once
// Where a line of a language may break, as its readers expect:
//
//   BreakPoints b = BreakPointsOf(U"ความเป็นส่วนตัว", "th");
//   if (b.wrap[i]) ...   // a wrapped line may start at text[i]
//
// ICU's line breaker for the language's locale gives the opportunities of its rules (Japanese by
// phrases; Thai, Lao, Khmer and Burmese from ICU's dictionaries), ICU's word breaker the words. A wrapped
// line breaks only where both allow: never inside a word, so Chinese breaks between its words and Korean
// at its spaces. Two things ICU does not know come on top: words of the language that its dictionaries
// split (compounds, loanwords: SetUnbrokenWords, from the language's data) stay whole, as do Burmese
// syllables; and a Japanese phrase keeps its trailing kana and its runs of kanji together.
// The break iterators are made once per locale and kept. Main thread only, like the fonts.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng::sdl {

// ICU's locale for a language code of the game: "ja" -> "ja@lw=phrase", "zh-Hans-CN" -> "zh_Hans_CN",
// "fu" -> "fi", "Hindi" -> "hi".
std::string BreakLocaleOf(const std::string& language);

// Words of a language that a line never breaks inside, though the dictionaries split them; where such a
// word meets another word of a script without spaces, that is a break. Set once per language, before its
// labels are laid out: labels already drawn in it are not drawn again.
void SetUnbrokenWords(const std::string& language, std::vector<std::u32string> words);

// Indexed by position in the text (i: before text[i]); position 0 is never a break, the end always is.
struct BreakPoints {
  std::vector<bool> line;  // an opportunity of the language's line-breaking rules
  std::vector<bool> word;  // no word goes on across it
  // Where a wrapped line breaks: line and word, and in Japanese between phrases only. A phrase wider
  // than its line may still break between its words (line and word).
  std::vector<bool> wrap;
};

BreakPoints BreakPointsOf(std::u32string_view text, const std::string& language);

}  // namespace eng::sdl
