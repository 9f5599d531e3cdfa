// Images: which raster an image entry, a catalogue glyph or a sliced panel is drawn with, and where. A
// still glyph tile is baked with its background into one raster, so it costs one copy, not two.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"

namespace eng::sdl {

void Painter::drawImage(const DrawItem& it, const Image& im) {
  Color c = im.color;
  c.a *= it.alpha;
  if (c.a <= 0.f) return;
  drawSprite(it, im.sprite, it.rect, c, &im);
}

void Painter::drawSprite(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* im) {
  if (r.w == 0 || r.h == 0) return;
  if (key.empty()) {
    exact_ = true;
    drawFilled(it, TextureRef{}, r, {0, 0, 1, 1}, c, im);
    return;
  }
  const SpriteDef* d = SpriteCatalog::Get().Find(key);
  if (d && d->kind == SpriteDef::Kind::Glyph) {
    int bw = 0, bh = 0;
    const ImageStore::Info* bg = d->texture.empty() ? nullptr : ImageStore::Get().Find(d->texture);
    if (bg && (!im || im->fillMethod == FillMethod::None) && exactSize(it.matrix, r, &bw, &bh)) {
      // A still tile: its face and background baked into one texture, one copy instead of two.
      if (TextureRef t = bakedTile(*d, *bg, bw, bh)) {
        exact_ = true;
        quad(it.matrix, t, r, {0, 0, 1, 1}, c);
        return;
      }
    }
    if (!d->texture.empty()) {
      if (const ImageStore::Info* info = ImageStore::Get().Find(d->texture)) {
        if (const float* b = SpriteCatalog::Get().BorderOf(d->texture))
          drawSliced(it, *info, b, r, c);
        else
          drawTextureKey(it, *info, r, c, nullptr, false);
      }
    }
    float ppu = pixelsPerUnit(it.matrix);
    int w = 0, h = 0;
    bool exact = exactSize(it.matrix, r, &w, &h);
    if (!exact) w = PixelInt(std::fabs(r.w) * ppu), h = PixelInt(std::fabs(r.h) * ppu);
    TextureRef g = glyph(*d, w, h, exact);
    if (!g) return;
    float gw = g.w / ppu, gh = g.h / ppu;  // an exact raster is drawn at its own size
    if (!exact) {
      float k = std::min(std::fabs(r.w), std::fabs(r.h)) * d->scale / std::max(g.w, g.h);
      gw = g.w * k, gh = g.h * k;
    }
    Rect gr{r.x + (r.w - gw) / 2, r.y + (r.h - gh) / 2, gw, gh};
    exact_ = exact;
    quad(it.matrix, g, gr, {0, 0, 1, 1}, c);
    return;
  }
  const std::string& tkey = d ? d->texture : key;
  const ImageStore::Info* info = ImageStore::Get().Find(tkey);
  if (!info) {
    WarnMissingSprite(key);
    exact_ = true;
    drawFilled(it, TextureRef{}, r, {0, 0, 1, 1}, c, im);
    return;
  }
  bool plain = !im || im->fillMethod == FillMethod::None;
  if (d && d->sliced() && plain)
    drawSliced(it, *info, d->border, r, c);
  else
    drawTextureKey(it, *info, r, c, im, im && im->preserveAspect);
}

void Painter::drawTextureKey(const DrawItem& it, const ImageStore::Info& info, Rect r, Color c,
                             const Image* fill, bool preserveAspect) {
  if (preserveAspect && info.w > 0 && info.h > 0) {
    float k = std::min(r.w / info.w, r.h / info.h);
    float w = info.w * k, h = info.h * k;
    r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
  }
  float ppu = pixelsPerUnit(it.matrix);
  int w = 0, h = 0;
  bool exact = exactSize(it.matrix, r, &w, &h);
  TextureRef t = exact ? raster(info, static_cast<float>(w), static_cast<float>(h), true)
                       : raster(info, std::fabs(r.w) * ppu, std::fabs(r.h) * ppu, false);
  if (!t) return;
  exact_ = exact;
  drawFilled(it, t, r, {0, 0, 1, 1}, c, fill);
}

void Painter::drawSliced(const DrawItem& it, const ImageStore::Info& info, const float border[4], Rect r,
                         Color c) {
  if (info.w <= 0 || info.h <= 0) return;
  float ppu = pixelsPerUnit(it.matrix);
  int pw = 0, ph = 0;
  if (exactSize(it.matrix, r, &pw, &ph)) {
    // Upright and unscaled: the panel is composed once at its drawn size and copied one to one.
    TextureRef t = slicedRaster(info, border, pw, ph, ppu);
    if (!t) return;
    exact_ = true;
    quad(it.matrix, t, r, {0, 0, 1, 1}, c);
    return;
  }
  // Borders are drawn at their own size in reference px, so raster the image at the pixel scale.
  TextureRef t = raster(info, info.w * ppu, info.h * ppu, false);
  if (!t) return;
  float L = border[0], R = border[1], T = border[2], B = border[3];
  float w = std::fabs(r.w), h = std::fabs(r.h);
  if (L + R > w) {
    float k = w / (L + R);
    L *= k, R *= k;
  }
  if (T + B > h) {
    float k = h / (T + B);
    T *= k, B *= k;
  }
  const float xs[4] = {r.x, r.x + L, r.x + w - R, r.x + w};
  const float ys[4] = {r.y, r.y + B, r.y + h - T, r.y + h};
  const float us[4] = {0, border[0] / info.w, 1 - border[1] / info.w, 1};
  const float vs[4] = {1, 1 - border[3] / info.h, border[2] / info.h, 0};  // texture y runs down
  SDL_Color col = ToSdl(c);
  if (col.a == 0) return;
  exact_ = false;
  open(t);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      addQuad(it.matrix, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
              {us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]}, col);
    }
  close();
}

}  // namespace eng::sdl
