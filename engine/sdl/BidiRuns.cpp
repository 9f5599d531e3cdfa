// Bidi levels from fribidi, fonts from the chain, scripts from the tables; runs are then reordered level
// by level, as the bidi algorithm's reordering step does for a line.
#include "engine/sdl/BidiRuns.h"

#include <fribidi.h>

#include <algorithm>
#include <cstring>

#include "engine/sdl/FontChain.h"
#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl {

int ParDirection(std::u32string_view line, int baseRtl) {
  if (baseRtl >= 0) return baseRtl;
  std::vector<FriBidiCharType> types(line.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(line.data()),
                         static_cast<FriBidiStrIndex>(line.size()), types.data());
  FriBidiParType d = fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size()));
  if (d == FRIBIDI_PAR_RTL) return 1;
  if (d == FRIBIDI_PAR_LTR) return 0;
  return IsRtlLanguage(Fonts::Get().language()) ? 1 : 0;
}

std::vector<TextRun> SplitRuns(std::u32string_view line, bool bold, int baseRtl) {
  std::vector<TextRun> runs;
  const std::size_t n = line.size();
  if (n == 0) return runs;
  Fonts& fonts = Fonts::Get();

  // Bidi levels of the line.
  auto len = static_cast<FriBidiStrIndex>(n);
  const auto* str = reinterpret_cast<const FriBidiChar*>(line.data());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  fribidi_get_bidi_types(str, len, types.data());
  fribidi_get_bracket_types(str, len, types.data(), brackets.data());
  FriBidiParType par = ParDirection(line, baseRtl) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &par, levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), par == FRIBIDI_PAR_RTL ? 1 : 0);

  // Font per character.
  std::vector<int> face(n);
  int prev = -1;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = line[i];
    bool emojiStyle = i + 1 < n && line[i + 1] == 0xFE0F;
    if (i + 1 < n && line[i + 1] == 0xFE0E) emojiStyle = false;
    int f = fonts.FaceFor(cp, bold, prev, emojiStyle);
    if (f < 0) f = prev >= 0 ? prev : fonts.PrimaryFace(bold);
    face[i] = prev = f;
  }

  // Script per character; common and inherited ones take their neighbours'.
  std::vector<const char*> script(n);
  for (std::size_t i = 0; i < n; ++i) script[i] = ScriptOf(line[i]);
  const char* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (script[i])
      last = script[i];
    else
      script[i] = last;
  }
  const char* next = nullptr;
  for (std::size_t i = n; i-- > 0;) {
    if (script[i])
      next = script[i];
    else
      script[i] = next ? next : "Zyyy";
  }

  // Runs in logical order.
  std::vector<FriBidiLevel> runLevel;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && levels[j] == levels[i] && face[j] == face[i] && std::strcmp(script[j], script[i]) == 0)
      ++j;
    TextRun r;
    r.text = std::u32string(line.substr(i, j - i));
    r.face = face[i];
    r.rtl = levels[i] & 1;
    r.script = script[i];
    runs.push_back(std::move(r));
    runLevel.push_back(levels[i]);
    i = j;
  }

  // Visual order: from the highest level down to the lowest odd one, reverse every sequence of runs at
  // that level or above.
  FriBidiLevel maxLevel = *std::max_element(runLevel.begin(), runLevel.end());
  int minOdd = 255;  // above every level: a line without odd levels reverses nothing
  for (auto l : runLevel)
    if (l & 1) minOdd = std::min<int>(minOdd, l);
  for (int lev = maxLevel; lev >= minOdd && lev > 0; --lev) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runLevel[i] < lev) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runLevel[j] >= lev) ++j;
      std::reverse(runs.begin() + i, runs.begin() + j);
      std::reverse(runLevel.begin() + i, runLevel.begin() + j);
      i = j;
    }
  }
  return runs;
}

}  // namespace eng::sdl
