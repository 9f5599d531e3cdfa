// Opening a line's fonts and measuring its runs, shared by measuring (wrapping) and drawing.
#include "engine/sdl/LineShape.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/FontChain.h"
#include "engine/sdl/Utf8.h"

namespace eng::sdl {

void PrepareFont(const LineShape::Run& r) {
  TTF_SetFontDirection(r.font, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(r.font, r.script.c_str());
}

LineShape ShapeLine(std::u32string_view line, const LabelStyle& st, int baseRtl) {
  LineShape ls;
  Fonts& fonts = Fonts::Get();
  for (auto& r : SplitRuns(line, st.bold, baseRtl)) {
    const FontFace& f = fonts.face(r.face);
    LineShape::Run out;
    out.font = fonts.Open(r.face, st.px, st.bold && !f.bold);
    if (!out.font) continue;
    out.rtl = r.rtl;
    out.script = r.script;
    PrepareFont(out);
    out.utf8 = EncodeUtf8(r.text);
    out.color = f.color;
    if (TTF_SizeUTF8(out.font, out.utf8.c_str(), &out.w, &out.h) != 0) continue;
    int asc = TTF_FontAscent(out.font);
    int skip = std::max(TTF_FontLineSkip(out.font), TTF_FontHeight(out.font));
    // SDL_ttf grows the surface for glyphs beyond the font's box; stacks of marks go up far more often
    // than down, so the extra is taken to be above the baseline.
    int extra = out.h - TTF_FontHeight(out.font);
    if (extra > 0) asc += extra;
    if (f.fixedSize) {
      // Colour strikes are a bit larger than the em; fit them to the line like the text around them.
      out.scale = static_cast<float>(st.px) / static_cast<float>(f.fixedSize);
      out.w = std::max(1, static_cast<int>(std::lround(out.w * out.scale)));
      out.h = std::max(1, static_cast<int>(std::lround(out.h * out.scale)));
      asc = static_cast<int>(std::lround(asc * out.scale));
      skip = static_cast<int>(std::lround(skip * out.scale));
    }
    ls.skip = std::max(ls.skip, skip);
    out.ascent = asc;
    ls.width += out.w;
    ls.ascent = std::max(ls.ascent, asc);
    ls.descent = std::max(ls.descent, out.h - asc);
    ls.runs.push_back(std::move(out));
  }
  return ls;
}

}  // namespace eng::sdl
