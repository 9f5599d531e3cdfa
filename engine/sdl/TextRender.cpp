// Labels and glyph sprites drawn run by run into one ARGB surface, and the pixel helpers they need.
#include "engine/sdl/TextRender.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/LabelLayout.h"
#include "engine/sdl/LineShape.h"
#include "engine/sdl/TextFit.h"

namespace eng::sdl {

namespace {

// Turns text into ARGB8888 surfaces. RenderLabel cleans the text and hands it to FitLabel, which
// comes back here for StackLines at each size it tries and, when the line boxes are too tall, for
// DrawLayout and InkRows to judge by ink. The layout it settles on is then drawn by DrawLayout, so
// shaping, measuring and drawing share one path. RenderGlyphs skips fitting and crops a single
// rendered string. Surfaces hold straight alpha between calls; only ScaleSurface goes
// premultiplied, and it converts back before returning.
std::uint64_t& renderCount() {
  static std::uint64_t n = 0;
  return n;
}

// Straight-alpha "over" of src onto dst at (x, y); runs of one line may overlap a little.
void blendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
  for (int sy = 0; sy < src->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* sp = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
    auto* dp = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
    for (int sx = 0; sx < src->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->w) continue;
      Uint32 s = sp[sx];
      Uint32 sa = s >> 24;
      if (sa == 0) continue;
      Uint32 d = dp[dx];
      Uint32 da = d >> 24;
      // An opaque source or an empty destination needs no mixing, and copying keeps the source's
      // exact colour.
      if (sa == 255 || da == 0) {
        dp[dx] = s;
        continue;
      }
      // Never 0 here, since sa is at least 1, so the division below is defined. Two half-covered
      // pixels, sa = da = 128, give 128 + 63 = 191.
      Uint32 oa = sa + da * (255 - sa) / 255;
      auto ch = [&](int shift) {
        Uint32 sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        return ((sc * sa + dc * da * (255 - sa) / 255) / oa) & 0xFF;
      };
      dp[dx] = (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}

// Takes ownership of s: it is either wrapped and returned or freed after the conversion, so the
// caller must not touch it again. Null passes through, which lets a failed render be handed in
// directly.
SurfacePtr toArgb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return SurfacePtr(s);
  SurfacePtr conv(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(s);
  return conv;
}

}  // namespace

// Works in place and reads pixels as 32-bit ARGB. The round trip loses a little: 200 at alpha 128
// becomes 100 and comes back as 199, and at alpha 0 the colour is gone for good.
void Premultiply(SDL_Surface* s, bool forward) {
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint32 a = p[x] >> 24;
      if (a == 255) continue;
      auto ch = [&](int shift) {
        Uint32 c = (p[x] >> shift) & 0xFF;
        if (forward) return (c * a + 127) / 255;
        return a ? std::min<Uint32>(255, (c * 255 + a / 2) / a) : 0;
      };
      p[x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}

// Works on a converted copy, so src stays unchanged and still belongs to the caller.
SurfacePtr ScaleSurface(SDL_Surface* src, int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  SurfacePtr cur(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
  if (!cur) return nullptr;
  // Premultiplied while filtering, so transparent texels do not bleed their colour into the edges.
  Premultiply(cur.get(), true);
  // Halves only while both sides stay at least as large as the target: 136×128 to 40×36 goes
  // through 68×64, then one last stretch. A failed step just leaves the loop with the last good
  // surface.
  while (cur->w >= 2 * w && cur->h >= 2 * h) {
    SurfacePtr half(SDL_CreateRGBSurfaceWithFormat(0, cur->w / 2, cur->h / 2, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!half || SDL_SoftStretchLinear(cur.get(), nullptr, half.get(), nullptr) != 0) break;
    cur = std::move(half);
  }
  if (cur->w != w || cur->h != h) {
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (out && SDL_SoftStretchLinear(cur.get(), nullptr, out.get(), nullptr) == 0) cur = std::move(out);
  }
  Premultiply(cur.get(), false);
  return cur;
}

// Without a primary font the layout comes back with no lines, which RenderLabel takes as nothing
// to draw.
LabelLayout StackLines(const std::vector<std::u32string>& lines, const std::vector<int>& dirs,
                       const LabelStyle& st) {
  LabelLayout out;
  Fonts& fonts = Fonts::Get();
  TTF_Font* primary = fonts.Open(fonts.PrimaryFace(st.bold), st.px, false);
  if (!primary) return out;
  // SDL_ttf reports descent as a negative number, hence the sign change.
  const int asc0 = TTF_FontAscent(primary), desc0 = -TTF_FontDescent(primary);
  const int skip0 = std::max(TTF_FontLineSkip(primary), asc0 + desc0);
  int y = 0, bottom = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LabelLayout::Line p;
    p.dir = i < dirs.size() ? dirs[i] : 0;
    p.shape = ShapeLine(lines[i], st, p.dir);
    // Lines take the metrics of the fonts they use, so a Latin label keeps its own spacing under an
    // Arabic or Thai interface; blank lines take the language's font.
    bool blank = p.shape.runs.empty();
    p.ascent = blank ? asc0 : p.shape.ascent;
    p.height = p.ascent + (blank ? desc0 : p.shape.descent);
    int skip = std::max(blank ? skip0 : p.shape.skip, p.height);
    p.top = y;
    out.width = std::max(out.width, p.shape.width);
    bottom = y + p.height;
    // The advance sets only the next line's top; the block ends at the last line's box. Two lines
    // of height 40 with skip 48 at spacing 1 have tops 0 and 48 and a block height of 88, not 96.
    y += static_cast<int>(std::lround(skip * st.lineSpacing));
    out.lines.push_back(std::move(p));
  }
  out.height = std::max(1, bottom);
  return out;
}

// The layout must have been stacked at the size in st. y0 moves the whole block and may be
// negative; blendOver clips what falls outside.
SurfacePtr DrawLayout(const LabelLayout& layout, const LabelStyle& st, int w, int h, int y0) {
  SurfacePtr out(
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out) return nullptr;
  SDL_FillRect(out.get(), nullptr, 0);
  SDL_Color fg{st.color.r, st.color.g, st.color.b, 255};
  SDL_Color white{255, 255, 255, 255};
  for (auto& p : layout.lines) {
    int x = 0;
    if (st.align == HAlign::Center)
      x = (w - p.shape.width) / 2;
    else if (st.align == HAlign::Right)
      x = w - p.shape.width;
    // Runs of different fonts meet on one baseline: in a line of ascent 30, a run of ascent 24
    // starts 6 rows lower.
    int baseline = y0 + p.top + p.ascent;
    for (auto& r : p.shape.runs) {
      PrepareFont(r);
      SurfacePtr s = toArgb(TTF_RenderUTF8_Blended(r.font, r.utf8.c_str(), r.color ? white : fg));
      if (s && r.scale != 1.f) s = ScaleSurface(s.get(), r.w, r.h);
      if (s) blendOver(out.get(), s.get(), x, baseline - r.ascent);
      // Advances even when a run failed to render, so the runs after it keep their measured
      // places.
      x += r.w;
    }
  }
  return out;
}

// Both rows are inclusive, so rows 10 to 49 are 40 rows of ink. Pixels of alpha 24 or less do not
// count, and without ink the outputs are left untouched.
bool InkRows(SDL_Surface* s, int* top, int* bottom) {
  int t = -1, b = -1;
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((p[x] >> 24) > 24) {
        if (t < 0) t = y;
        b = y;
        break;
      }
  }
  if (t < 0) return false;
  *top = t;
  *bottom = b;
  return true;
}

std::u32string LabelText(std::string_view utf8) {
  std::u32string text = DecodeUtf8(utf8);
  // Tabs must become spaces before the erase below, which would otherwise drop them as control
  // characters.
  for (auto& c : text)
    if (c == U'\t') c = U' ';
  std::erase_if(text, [](char32_t c) { return c < 0x20 && c != U'\n'; });
  return text;
}

SurfacePtr RenderLabel(std::string_view utf8, const LabelStyle& st) {
  std::u32string text = LabelText(utf8);
  // Also true for an empty text, so blank labels return before they are counted.
  if (std::all_of(text.begin(), text.end(), [](char32_t c) { return IsSpace(c) || c == U'\n'; }))
    return nullptr;
  ++renderCount();
  LabelLayout layout;
  FittedLabel fit = FitLabel(text, st, &layout);
  if (layout.lines.empty()) return nullptr;
  LabelStyle drawn = st;
  drawn.px = fit.px;
  int w = layout.width, h = layout.height, y0 = 0;
  // inkHeight stays 0 when the line boxes fit. With a box of 40, inkTop 12 and inkHeight 30, y0 is
  // -12 at the top, -2 at the bottom and -7 in the middle, where the ink fills rows 5 to 34.
  if (fit.inkHeight > 0 && st.boxHeight > 0 && layout.height > st.boxHeight) {
    // Fitted by its ink: the surface is the box, the ink placed in it as the label aligns.
    h = st.boxHeight;
    if (st.valign == VAlign::Top)
      y0 = -fit.inkTop;
    else if (st.valign == VAlign::Bottom)
      y0 = h - (fit.inkTop + fit.inkHeight);
    else
      y0 = (h - fit.inkHeight) / 2 - fit.inkTop;
  }
  return DrawLayout(layout, drawn, w, h, y0);
}

std::uint64_t LabelRenderCount() { return renderCount(); }

SurfacePtr RenderGlyphs(std::string_view utf8, int face, int px) {
  Fonts& fonts = Fonts::Get();
  TTF_Font* font = fonts.Open(face, px, false);
  if (!font || utf8.empty()) return nullptr;
  std::u32string cps = DecodeUtf8(utf8);
  const char* script = nullptr;
  // The first character with a script of its own decides for the whole string; digits and
  // punctuation alone fall back to the common tag.
  for (char32_t c : cps)
    if ((script = ScriptOf(c))) break;
  LineShape::Run r;
  r.font = font;
  r.script = script ? script : "Zyyy";
  r.rtl = ParDirection(cps, -1) == 1;
  PrepareFont(r);
  SDL_Color white{255, 255, 255, 255};
  std::string text(utf8);
  SurfacePtr s = toArgb(TTF_RenderUTF8_Blended(font, text.c_str(), white));
  if (!s) return nullptr;
  // Crop to the ink: glyph sprites are fitted by what shows, not by the line box.
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((p[x] >> 24) > 8) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  // Nothing above the threshold, as with a string of spaces, leaves no rectangle to crop.
  if (x1 < 0) return nullptr;
  SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out) return nullptr;
  SDL_Rect src{x0, y0, out->w, out->h};
  // Copies the pixels with their alpha; blending onto the new surface would darken the soft edges.
  SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
  SDL_BlitSurface(s.get(), &src, out.get(), nullptr);
  return out;
}

}  // namespace eng::sdl
