// The size search of a fitting label, its fallback at the minimum size (cut words, then an ellipsis), the
// style a Text component draws with, and the glyph check tools run over every text.
#include "engine/sdl/TextFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/FontChain.h"
#include "engine/sdl/LabelLayout.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"
#include "engine/sdl/UnicodeClass.h"
#include "engine/sdl/Utf8.h"
#include "engine/util/Log.h"

namespace eng::sdl {

namespace {

constexpr char32_t kEllipsis = U'\u2026';
// About 9 sp on a phone the width of the reference canvas: smaller is hard to read.
constexpr float kReadableSize = 28.f;

int toPx(float v, float scale) { return std::max(1, PixelRound(v * scale)); }

// One layout of the text at one size, judged against the box.
struct Attempt {
  WrappedText wrap;
  LabelLayout layout;
  int inkTop = 0, inkHeight = 0;
  bool ok = false;
};

// Whether the layout's height fits the box: by the line boxes, else by the ink (fonts of tall scripts
// reserve room for marks most texts never use).
bool fitsHeight(const LabelLayout& layout, const LabelStyle& st, int* inkTop, int* inkHeight) {
  *inkTop = *inkHeight = 0;
  if (st.boxHeight <= 0 || layout.height <= st.boxHeight) return true;
  SurfacePtr s = DrawLayout(layout, st, layout.width, layout.height, 0);
  int top = 0, bottom = 0;
  if (!s || !InkRows(s.get(), &top, &bottom)) return true;
  *inkTop = top;
  *inkHeight = bottom - top + 1;
  return *inkHeight <= st.boxHeight;
}

Attempt attempt(std::u32string_view text, const LabelStyle& st, int px, bool allowCuts) {
  Attempt a;
  LabelStyle s = st;
  s.px = px;
  a.wrap = WrapText(text, s);
  // A phrase broken between its words is the minimum size's resort too: a smaller size keeps it whole.
  if (!allowCuts && (!a.wrap.cuts.empty() || !a.wrap.splits.empty())) return a;
  a.layout = StackLines(a.wrap.lines, a.wrap.dirs, s);
  if (st.boxWidth > 0 && a.layout.width > st.boxWidth) return a;
  a.ok = fitsHeight(a.layout, s, &a.inkTop, &a.inkHeight);
  return a;
}

// The line shortened by whole clusters until it and "…" fit the width.
std::u32string ellipsize(std::u32string line, const LabelStyle& st, int dir) {
  auto with = [&](std::u32string_view l) {
    std::u32string t(l);
    while (!t.empty() && IsSpace(t.back())) t.pop_back();
    t.push_back(kEllipsis);
    return t;
  };
  if (st.boxWidth <= 0) return with(line);
  while (!line.empty()) {
    std::u32string t = with(line);
    if (MeasureLine(t, st, dir) <= st.boxWidth) return t;
    std::size_t cut = line.size() - 1;
    while (cut > 0 && !IsClusterBoundary(line, cut)) --cut;
    line.erase(cut);
  }
  return std::u32string(1, kEllipsis);
}

// At the minimum size: as many lines as fit the box, the last one shown ending in "…".
Attempt ellipsized(std::u32string_view text, const LabelStyle& st) {
  Attempt a;
  LabelStyle s = st;
  s.px = st.minPx;
  a.wrap = WrapText(text, s);
  WrappedText& w = a.wrap;
  for (std::size_t i = 0; i < w.lines.size(); ++i)
    if (st.boxWidth > 0 && MeasureLine(w.lines[i], s, w.dirs[i]) > st.boxWidth)
      w.lines[i] = ellipsize(w.lines[i], s, w.dirs[i]);
  for (std::size_t keep = w.lines.size(); keep >= 1; --keep) {
    std::vector<std::u32string> lines(w.lines.begin(), w.lines.begin() + static_cast<std::ptrdiff_t>(keep));
    std::vector<int> dirs(w.dirs.begin(), w.dirs.begin() + static_cast<std::ptrdiff_t>(keep));
    if (keep < w.lines.size() && (lines.back().empty() || lines.back().back() != kEllipsis))
      lines.back() = ellipsize(lines.back(), s, dirs.back());
    a.layout = StackLines(lines, dirs, s);
    if (fitsHeight(a.layout, s, &a.inkTop, &a.inkHeight) || keep == 1) {
      w.lines = std::move(lines);
      w.dirs = std::move(dirs);
      w.starts.resize(keep);
      break;
    }
  }
  a.ok = true;
  return a;
}

FittedLabel result(Attempt&& a, int px, LabelFit fit, LabelLayout* layout) {
  FittedLabel f;
  f.px = px;
  f.fit = fit;
  f.lines = std::move(a.wrap.lines);
  f.dirs = std::move(a.wrap.dirs);
  f.starts = std::move(a.wrap.starts);
  f.cuts = std::move(a.wrap.cuts);
  f.width = a.layout.width;
  f.height = a.layout.height;
  f.inkTop = a.inkTop;
  f.inkHeight = a.inkHeight;
  if (layout) *layout = std::move(a.layout);
  return f;
}

}  // namespace

HAlign HAlignOf(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Left:
    case TextAlign::BottomLeft:
      return HAlign::Left;
    case TextAlign::TopRight:
    case TextAlign::Right:
    case TextAlign::BottomRight:
      return HAlign::Right;
    default:
      return HAlign::Center;
  }
}

VAlign VAlignOf(TextAlign a) {
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Top:
    case TextAlign::TopRight:
      return VAlign::Top;
    case TextAlign::BottomLeft:
    case TextAlign::Bottom:
    case TextAlign::BottomRight:
      return VAlign::Bottom;
    default:
      return VAlign::Middle;
  }
}

float MinFontSize(const Text& t) {
  if (t.minSize > 0) return std::min(t.minSize, t.fontSize);
  return std::min(t.fontSize, std::max(t.fontSize * 0.6f, kReadableSize));
}

LabelStyle LabelStyleOf(const Text& t, float rectW, float rectH, float scale) {
  LabelStyle st;
  st.px = toPx(t.fontSize, scale);
  SDL_Color col = ToSdl(t.color);
  st.color = {col.r, col.g, col.b, 255};
  st.bold = t.bold;
  st.wrapWidth = t.wrap && rectW > 0 ? toPx(rectW, scale) : 0;
  st.align = HAlignOf(t.alignment);
  st.valign = VAlignOf(t.alignment);
  st.lineSpacing = t.lineSpacing;
  st.baseRtl = IsRtlLanguage(Fonts::Get().language()) ? 1 : 0;
  bool fits = t.bestFit && rectW > 0;
  st.minPx = fits ? std::min(st.px, toPx(MinFontSize(t), scale)) : 0;
  // The box only where it changes the pixels, so a label whose rect animates is not drawn anew each frame.
  st.boxWidth = fits ? toPx(rectW, scale) : 0;
  st.boxHeight = fits && rectH > 0 ? toPx(rectH, scale) : 0;
  return st;
}

std::string LabelKey(const LabelStyle& st, std::string_view utf8) {
  char head[160];
  std::snprintf(head, sizeof head, "%d|%02x%02x%02x|%d|%d|%d|%d|%.3f|%d|%d|%d|%d|", st.px, st.color.r,
                st.color.g, st.color.b, st.bold ? 1 : 0, st.wrapWidth, static_cast<int>(st.align),
                static_cast<int>(st.valign), st.lineSpacing, st.boxWidth, st.boxHeight, st.minPx, st.baseRtl);
  std::string key = head + Fonts::Get().language() + "|";
  key.append(utf8);
  return key;
}

std::u32string CapLabelText(std::u32string_view text) {
  if (text.size() <= kMaxLabelChars) return std::u32string(text);
  std::u32string cut(text.substr(0, kMaxLabelChars));
  cut.push_back(kEllipsis);
  // Said once per text: the painter lays a label out again whenever its style changes.
  static std::mutex m;
  static std::set<std::size_t> told;
  std::lock_guard lock(m);
  if (told.insert(std::hash<std::u32string_view>()(text)).second)
    Log::Warnf("a label's text of {0} characters is cut to {1} (\"{2}…\")", text.size(), kMaxLabelChars,
               EncodeUtf8(text.substr(0, 40)));
  return cut;
}

FittedLabel FitLabel(std::u32string_view given, const LabelStyle& st, LabelLayout* layout) {
  std::u32string capped;
  std::u32string_view text = given;
  if (given.size() > kMaxLabelChars) text = capped = CapLabelText(given);
  const bool fitting = st.minPx > 0 && st.boxWidth > 0;
  Attempt whole = attempt(text, st, st.px, !fitting);
  if (whole.ok || !fitting) return result(std::move(whole), st.px, LabelFit::Whole, layout);
  // The largest size that fits; fit is close enough to monotonic in the size for a bisection.
  int lo = std::min(st.minPx, st.px), hi = st.px - 1, best = -1;
  Attempt found;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    Attempt a = attempt(text, st, mid, false);
    if (a.ok) {
      best = mid;
      found = std::move(a);
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (best > 0) return result(std::move(found), best, LabelFit::Whole, layout);
  const int minPx = std::min(st.minPx, st.px);
  Attempt cut = attempt(text, st, minPx, true);
  if (cut.ok) {
    const LabelFit fit = cut.wrap.cuts.empty() ? LabelFit::Whole : LabelFit::CutWords;
    return result(std::move(cut), minPx, fit, layout);
  }
  return result(ellipsized(text, st), minPx, LabelFit::Ellipsized, layout);
}

FittedLabel FitLabel(std::u32string_view text, const LabelStyle& st) { return FitLabel(text, st, nullptr); }

std::u32string MissingGlyphs(std::u32string_view text, bool bold) {
  auto needsNoGlyph = [](char32_t c) {
    return c == U'\n' || IsJoiner(c) || c == 0x200B || c == 0x2060 || c == 0xFEFF || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
  };
  std::u32string missing;
  Fonts& fonts = Fonts::Get();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(U'\n', start);
    if (end == std::u32string_view::npos) end = text.size();
    for (auto& r : SplitRuns(text.substr(start, end - start), bold))
      for (char32_t c : r.text)
        if (!needsNoGlyph(c) && !fonts.Provides(r.face, c) && missing.find(c) == std::u32string::npos)
          missing.push_back(c);
    if (end == text.size()) break;
    start = end + 1;
  }
  return missing;
}

}  // namespace eng::sdl
