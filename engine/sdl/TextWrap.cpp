// Break opportunities of the language (LineBreaks.h), then the longest run of them that fits, measured as
// the line will be drawn.
#include "engine/sdl/TextWrap.h"

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/FontChain.h"
#include "engine/sdl/LineBreaks.h"
#include "engine/sdl/LineShape.h"
#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl {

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
      BreakPoints bp = BreakPointsOf(par, Fonts::Get().language());
      const std::vector<bool>& brk = bp.wrap;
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
        std::size_t wordEnd = start + 1;
        if (best == 0) {
          // A phrase wider than the box breaks between its words, the longest run of them that fits.
          while (wordEnd < n && !brk[wordEnd]) ++wordEnd;
          for (std::size_t b = start + 1; b < wordEnd; ++b) {
            if (!bp.line[b] || !bp.word[b] || !IsClusterBoundary(par, b)) continue;
            if (!fits(start, b)) break;
            best = b;
          }
          if (best > 0) out.splits.push_back(pstart + best);
        }
        if (best == 0) {
          // One word wider than the box: cut it between clusters, at least one per line.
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
