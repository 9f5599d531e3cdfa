// Break opportunities from the character classes, then the longest run of them that fits, measured as the
// line will be drawn.
#include "engine/sdl/TextWrap.h"

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/LineShape.h"
#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl {

int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl) {
  return ShapeLine(line, style, baseRtl).width;
}

std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& st,
                                      std::vector<int>* dirs) {
  std::vector<std::u32string> lines;
  std::size_t pstart = 0;
  while (pstart <= text.size()) {
    std::size_t pend = text.find(U'\n', pstart);
    if (pend == std::u32string_view::npos) pend = text.size();
    std::u32string_view par = text.substr(pstart, pend - pstart);
    // Every line of a paragraph keeps the paragraph's direction, whatever word it starts with.
    int dir = ParDirection(par, -1);
    if (st.wrapWidth <= 0 || par.empty()) {
      lines.emplace_back(par);
    } else {
      const std::size_t n = par.size();
      std::vector<bool> brk(n + 1, false);
      brk[n] = true;
      for (std::size_t i = 1; i < n; ++i) {
        char32_t a = par[i - 1], b = par[i];
        if (IsSpace(a) && !IsSpace(b))
          brk[i] = true;
        else if ((IsIdeographic(a) || IsIdeographic(b)) && !IsSpace(b) && !NoBreakBefore(b) &&
                 !NoBreakAfter(a) && IsClusterBoundary(par, i))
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
      while (start < n) {
        if (!lines.empty() && start > 0)
          while (start < n && IsSpace(par[start])) ++start;
        if (start >= n) break;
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
        }
        lines.emplace_back(trimmed(start, best));
        start = best;
      }
    }
    if (dirs) dirs->resize(lines.size(), dir);
    if (pend == text.size()) break;
    pstart = pend + 1;
  }
  return lines;
}

}  // namespace eng::sdl
