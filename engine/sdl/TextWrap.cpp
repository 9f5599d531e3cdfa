// Break opportunities from the character classes (and ICU's dictionaries for the scripts without spaces),
// then the longest run of them that fits, measured as the line will be drawn.
#include "engine/sdl/TextWrap.h"

#include <unicode/ubrk.h>

#include <cstring>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/LineShape.h"
#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl {

namespace {

bool writtenWithoutSpaces(char32_t cp) {
  const char* s = ScriptOf(cp);
  return s && (!std::strcmp(s, "Thai") || !std::strcmp(s, "Laoo") || !std::strcmp(s, "Khmr") ||
               !std::strcmp(s, "Mymr"));
}

}  // namespace

std::vector<bool> DictionaryBreaks(std::u32string_view text) {
  const std::size_t n = text.size();
  std::vector<bool> brk(n + 1, false);
  bool any = false;
  for (char32_t c : text) any |= writtenWithoutSpaces(c);
  if (!any) return brk;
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
      at.push_back(i);
    } else {
      u16.push_back(static_cast<char16_t>(c));
      at.push_back(i);
    }
  }
  at.push_back(n);
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(u16.data()),
                                 static_cast<int32_t>(u16.size()), &status);
  if (U_FAILURE(status) || !it) return brk;
  for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) {
    std::size_t i = at[static_cast<std::size_t>(b)];
    if (i > 0 && i < n && writtenWithoutSpaces(text[i - 1]) && writtenWithoutSpaces(text[i])) brk[i] = true;
  }
  ubrk_close(it);
  return brk;
}

int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl) {
  return ShapeLine(line, style, baseRtl).width;
}

WrappedText WrapText(std::u32string_view text, const LabelStyle& st) {
  WrappedText out;
  auto add = [&](std::u32string_view line, std::size_t start, int dir) {
    out.lines.emplace_back(line);
    out.starts.push_back(start);
    out.dirs.push_back(dir);
  };
  std::size_t pstart = 0;
  while (pstart <= text.size()) {
    std::size_t pend = text.find(U'\n', pstart);
    if (pend == std::u32string_view::npos) pend = text.size();
    std::u32string_view par = text.substr(pstart, pend - pstart);
    // Every line of a paragraph keeps the paragraph's direction, whatever word it starts with.
    int dir = ParDirection(par, st.baseRtl);
    if (st.wrapWidth <= 0 || par.empty()) {
      add(par, pstart, dir);
    } else {
      const std::size_t n = par.size();
      std::vector<bool> brk = DictionaryBreaks(par);
      brk[n] = true;
      for (std::size_t i = 1; i < n; ++i) {
        char32_t a = par[i - 1], b = par[i];
        // After a run of spaces, or between ideographs where neither forbids it.
        if ((IsSpace(a) && !IsSpace(b)) ||
            ((IsIdeographic(a) || IsIdeographic(b)) && !IsSpace(b) && !NoBreakBefore(b) && !NoBreakAfter(a) &&
             IsClusterBoundary(par, i)))
          brk[i] = true;
      }
      auto trimmed = [&](std::size_t a, std::size_t b) {
        while (b > a && IsSpace(par[b - 1])) --b;
        return par.substr(a, b - a);
      };
      auto fits = [&](std::size_t a, std::size_t b) {
        return MeasureLine(trimmed(a, b), st, dir) <= st.wrapWidth;
      };
      std::size_t start = 0;
      bool first = true;
      while (start < n) {
        if (!first)
          while (start < n && IsSpace(par[start])) ++start;
        if (start >= n) break;
        first = false;
        std::size_t best = 0;
        for (std::size_t b = start + 1; b <= n; ++b) {
          if (!brk[b]) continue;
          if (fits(start, b))
            best = b;
          else
            break;
        }
        if (best == 0) {
          // One word wider than the box: cut it between clusters, at least one per line.
          std::size_t wordEnd = start + 1;
          while (wordEnd < n && !brk[wordEnd]) ++wordEnd;
          std::vector<std::size_t> cuts;
          for (std::size_t b = start + 1; b <= wordEnd; ++b)
            if (IsClusterBoundary(par, b)) cuts.push_back(b);
          std::size_t lo = 0, hi = cuts.size();  // the first cut always goes in
          while (hi - lo > 1) {
            std::size_t mid = (lo + hi) / 2;
            if (fits(start, cuts[mid]))
              lo = mid;
            else
              hi = mid;
          }
          best = cuts.empty() ? wordEnd : cuts[lo];
          if (best < wordEnd) out.cuts.push_back(pstart + best);
        }
        add(trimmed(start, best), pstart + start, dir);
        start = best;
      }
    }
    if (pend == text.size()) break;
    pstart = pend + 1;
  }
  return out;
}

std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& st,
                                      std::vector<int>* dirs) {
  WrappedText w = WrapText(text, st);
  if (dirs) *dirs = std::move(w.dirs);
  return std::move(w.lines);
}

}  // namespace eng::sdl
