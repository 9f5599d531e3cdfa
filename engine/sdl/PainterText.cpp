// Labels: their textures found again without building their keys (every label is looked up every frame
// it is recorded), and placed on whole pixels so an upright label is copied one to one and stays sharp.
#include <cmath>
#include <string>
#include <utility>

#include "engine/sdl/Painter.h"

namespace eng::sdl {

namespace {
bool sameStyle(const LabelStyle& a, const LabelStyle& b) {
  return a.px == b.px && a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
         a.color.a == b.color.a && a.bold == b.bold && a.wrapWidth == b.wrapWidth && a.align == b.align &&
         a.lineSpacing == b.lineSpacing && a.boxWidth == b.boxWidth && a.boxHeight == b.boxHeight &&
         a.valign == b.valign && a.minPx == b.minPx && a.baseRtl == b.baseRtl;
}
}  // namespace

TextureRef Painter::Label(const Text& t, float rectW, const View& view, float rectH) {
  LabelStyle st = LabelStyleOf(t, rectW, rectH, view.scale);
  const std::string& lang = Fonts::Get().language();
  auto [slot, fresh] = labelMemo_.try_emplace(&t);
  LabelMemo& memo = slot->second;
  memo.seen = frameNo_;
  // The same label as last time: its key is known, and the cache is asked without building it.
  if (!fresh && memo.ref && memo.text == t.text && memo.lang == lang && memo.scale == view.scale &&
      sameStyle(memo.st, st)) {
    if (auto hit = labels_.Get(memo.key)) {
      ++stats_.labelHits;
      return memo.ref = hit;
    }
  }
  memo.key = LabelKey(st, t.text);
  memo.text = t.text;
  memo.lang = lang;
  memo.scale = view.scale;
  memo.st = st;
  if (auto hit = labels_.Get(memo.key)) {
    ++stats_.labelHits;
    return memo.ref = hit;
  }
  ++stats_.labelMisses;
  SurfacePtr s = RenderLabel(t.text, st);
  TextureRef ref = upload(std::move(s));
  if (!ref) return memo.ref = {};
  return memo.ref = labels_.Put(memo.key, ref);
}

void Painter::drawText(const DrawItem& it, const Text& t) {
  if (t.text.empty()) return;
  float alpha = t.color.a * it.alpha;
  if (alpha <= 0.f) return;
  Rect r = it.rect;
  TextureRef tex = Label(t, r.w, view_, r.h);
  if (!tex) return;
  float lw = tex.w / view_.scale, lh = tex.h / view_.scale;
  HAlign h = HAlignOf(t.alignment);
  VAlign v = VAlignOf(t.alignment);
  float x = h == HAlign::Left ? r.x : h == HAlign::Right ? r.xMax() - lw : r.x + (r.w - lw) / 2;
  float y = v == VAlign::Top ? r.yMax() - lh : v == VAlign::Bottom ? r.y : r.y + (r.h - lh) / 2;
  // Whole pixels for upright unscaled labels, so the texture is copied one to one and stays sharp.
  const Affine& m = it.matrix;
  exact_ = false;
  if (m.b == 0 && m.c == 0 && std::fabs(m.a - 1) < 1e-4f && std::fabs(m.d - 1) < 1e-4f) {
    Vec2 p = view_.ToPixel(m.apply({x, y + lh}));
    Vec2 snapped{std::round(p.x), std::round(p.y)};
    Vec2 back = view_.ToCanvas(snapped);
    Vec2 local = m.inverse().apply(back);
    x = local.x;
    y = local.y - lh;
    exact_ = true;
  }
  quad(m, tex, {x, y, lw, lh}, {0, 0, 1, 1}, {1, 1, 1, alpha});
}

}  // namespace eng::sdl
