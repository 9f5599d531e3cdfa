// Rasters: sprites, glyphs, nine-sliced panels, baked tiles and solid boxes rendered at the size they
// are drawn, uploaded once and kept in the caches under stable keys, so a steady screen renders none.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"
#include "engine/util/Log.h"

namespace eng::sdl {

namespace {

constexpr int kMaxRaster = 4096;

// Kinds of raster, for their keys.
enum RasterKind { kExact = 1, kStep, kNatural, kSliced, kGlyphExact, kGlyphStep, kSolid, kBaked };

// Raster sizes go in quarter-octave steps: a sprite animated in scale reuses a few rasters, each at most
// 19% larger than drawn.
int sizeStep(float scale) { return PixelCeil(std::log2(std::max(scale, 1e-3f)) * 4.f - 1e-3f); }
float stepScale(int step) { return std::exp2(static_cast<float>(step) / 4.f); }

// Nine-slice of src into a new w x h surface: corners copied, edges and centre stretched. Borders are
// left, right, top, bottom, in source pixels (sb) and target pixels (db).
SurfacePtr sliceSurface(SDL_Surface* src, const int sb[4], const int db[4], int w, int h) {
  SurfacePtr in(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
  SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!in || !out) return nullptr;
  SDL_FillRect(out.get(), nullptr, 0);
  Premultiply(in.get(), true);
  const int sx[4] = {0, sb[0], in->w - sb[1], in->w}, sy[4] = {0, sb[2], in->h - sb[3], in->h};
  const int dx[4] = {0, db[0], w - db[1], w}, dy[4] = {0, db[2], h - db[3], h};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
      SDL_Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
      if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
      SDL_SoftStretchLinear(in.get(), &s, out.get(), &d);
    }
  Premultiply(out.get(), false);
  return out;
}

// A nine-sliced panel of w × h pixels, its borders drawn at ppu pixels per reference px (shrunk to fit).
SurfacePtr slicedPanel(const ImageStore::Info& info, const float border[4], int w, int h, float ppu) {
  SurfacePtr src = ImageStore::Get().Load(info.key, std::max(1, PixelRound(info.w * ppu)));
  if (!src) return nullptr;
  int sb[4], db[4];
  float fit[2] = {std::min(1.f, w / std::max(1e-3f, (border[0] + border[1]) * ppu)),
                  std::min(1.f, h / std::max(1e-3f, (border[2] + border[3]) * ppu))};
  for (int k = 0; k < 4; ++k) {
    sb[k] = static_cast<int>(std::lround(border[k] / (k < 2 ? info.w : info.h) * (k < 2 ? src->w : src->h)));
    db[k] = PixelRound(border[k] * ppu * fit[k / 2]);
  }
  return sliceSurface(src.get(), sb, db, w, h);
}

}  // namespace

TextureRef Painter::upload(SurfacePtr surface) {
  SDL_Surface* s = surface.get();
  if (!s) return {};
  // A full-bleed picture whose only translucency is the anti-aliasing of its outer edge counts as
  // opaque, so it is copied rather than blended.
  bool opaque = s->format->format == SDL_PIXELFORMAT_ARGB8888;
  Uint32 minAlpha = 255;
  for (int y = 0; y < s->h && opaque; ++y) {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) minAlpha = std::min(minAlpha, row[x] >> 24);
    if (minAlpha < kOpaqueTexel) opaque = false;
  }
  if (opaque && minAlpha < 255)
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
  static std::uint32_t lastId = 0;
  if (soft_) {
    // Kept as pixels the painter reads itself.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) {
      surface.reset(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
      s = surface.get();
      if (!s) {
        Log::Warn(std::string("draw: raster conversion failed: ") + SDL_GetError());
        return {};
      }
    }
    TextureRef ref{nullptr, s->w, s->h, opaque, ++lastId};
    ref.pixels = surface.release();
    return ref;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  if (!t) {
    Log::Warn(std::string("draw: texture upload failed: ") + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return {t, s->w, s->h, opaque, ++lastId};
}

TextureRef Painter::Texture(const std::string& key, float pxW, float pxH, bool exact) {
  const ImageStore::Info* info = ImageStore::Get().Find(key);
  if (!info) return {};
  return raster(*info, pxW, pxH, exact);
}

TextureRef Painter::raster(const ImageStore::Info& info, float pxW, float pxH, bool exact) {
  if (info.w <= 0 || info.h <= 0) return {};
  const std::string& key = info.key;
  int W = PixelInt(pxW), H = PixelInt(pxH);
  exact = exact && W > 0 && H > 0 && W <= kMaxRaster && H <= kMaxRaster;
  if (exact) {
    RasterKey ck{&info, nullptr, kExact, W, H};
    if (auto t = sprites_.Get(ck)) return t;
    ++stats_.spriteMisses;
    // Rasterised at least as large as drawn in both directions, then resampled to the box once.
    float need = std::max(static_cast<float>(W) / info.w, static_cast<float>(H) / info.h);
    SurfacePtr s = ImageStore::Get().Load(key, std::max(1, static_cast<int>(std::ceil(info.w * need))));
    if (s && (s->w != W || s->h != H)) s = ScaleSurface(s.get(), W, H);
    TextureRef t = upload(std::move(s));
    if (!t) return {};
    return sprites_.Put(ck, t);
  }
  RasterKey ck{&info, nullptr, kNatural, 0, 0};
  int width = info.w;
  if (info.svg) {
    float need = std::max(pxW / info.w, pxH / info.h);
    float maxScale = static_cast<float>(kMaxRaster) / std::max(info.w, info.h);
    int step = sizeStep(std::clamp(need, 1.f / 64.f, maxScale));
    width = std::clamp(PixelCeil(info.w * stepScale(step)), 1, kMaxRaster);
    ck = {&info, nullptr, kStep, step, 0};
  }
  if (auto t = sprites_.Get(ck)) return t;
  ++stats_.spriteMisses;
  SurfacePtr s = ImageStore::Get().Load(key, width);
  TextureRef t = upload(std::move(s));
  if (!t) return {};
  return sprites_.Put(ck, t);
}

TextureRef Painter::glyph(const SpriteDef& d, int pxW, int pxH, bool exact) {
  int box = std::max(1, PixelRound(std::min(pxW, pxH) * d.scale));
  int step = sizeStep(static_cast<float>(box));
  RasterKey ck{&d, nullptr, exact ? kGlyphExact : kGlyphStep, exact ? box : step, 0};
  if (auto t = sprites_.Get(ck)) return t;
  ++stats_.spriteMisses;
  SurfacePtr s = glyphSurface(d, std::min(kMaxRaster, exact ? box : PixelCeil(stepScale(step))));
  TextureRef t = upload(std::move(s));
  if (!t) return {};
  return sprites_.Put(ck, t);
}

SurfacePtr Painter::glyphSurface(const SpriteDef& d, int target) {
  Fonts& fonts = Fonts::Get();
  int face = fonts.FaceByName(d.font);
  if (face < 0) face = fonts.PrimaryFace(false);
  SurfacePtr s = RenderGlyphs(d.glyph, face, target);
  if (!s) return nullptr;
  const FontFace& ff = fonts.face(face);
  // Outline glyphs are rendered again at the size that makes their ink fill the box, rather than
  // scaled up from a blurry first try.
  if (!ff.fixedSize) {
    int inkMax = std::max(s->w, s->h);
    if (std::abs(inkMax - target) > 1)
      if (SurfacePtr again = RenderGlyphs(
              d.glyph, face, std::max(1, static_cast<int>(std::lround(float(target) * target / inkMax)))))
        s = std::move(again);
  }
  if (!ff.color) {
    // The entry's colour goes into the texels, so an untinted image copies them without modulation.
    SDL_Color col = ToSdl(d.color);
    Uint32 rgb = (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b;
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
    }
  }
  // Fit the ink into the box, keeping its shape.
  float f = static_cast<float>(target) / std::max(s->w, s->h);
  if (std::fabs(f - 1.f) > 0.02f) s = ScaleSurface(s.get(), std::lround(s->w * f), std::lround(s->h * f));
  return s;
}

TextureRef Painter::bakedTile(const SpriteDef& d, const ImageStore::Info& bg, int w, int h) {
  RasterKey ck{&d, nullptr, kBaked, w, h};
  if (auto t = sprites_.Get(ck)) return t;
  ++stats_.spriteMisses;
  // The background at the tile's size, sliced when its entry says so.
  float ppu = view_.scale;
  SurfacePtr base;
  if (const float* border = SpriteCatalog::Get().BorderOf(d.texture)) {
    base = slicedPanel(bg, border, w, h, ppu);
  } else {
    float need = std::max(static_cast<float>(w) / bg.w, static_cast<float>(h) / bg.h);
    base = ImageStore::Get().Load(bg.key, std::max(1, static_cast<int>(std::ceil(bg.w * need))));
    if (base && (base->w != w || base->h != h)) base = ScaleSurface(base.get(), w, h);
  }
  if (!base) return {};
  // The glyph over it, centred, at the size it has on its own.
  int box = std::max(1, PixelRound(std::min(w, h) * d.scale));
  if (SurfacePtr g = glyphSurface(d, std::min(kMaxRaster, box))) {
    SDL_Rect at{(w - g->w) / 2, (h - g->h) / 2, g->w, g->h};
    SDL_SetSurfaceBlendMode(g.get(), SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(g.get(), nullptr, base.get(), &at);
  }
  TextureRef t = upload(std::move(base));
  if (!t) return {};
  return sprites_.Put(ck, t);
}

TextureRef Painter::slicedRaster(const ImageStore::Info& info, const float border[4], int w, int h,
                                 float ppu) {
  RasterKey ck{&info, border, kSliced, w, h};
  TextureRef t = sprites_.Get(ck);
  if (!t) {
    ++stats_.spriteMisses;
    SurfacePtr s = slicedPanel(info, border, w, h, ppu);
    TextureRef up = upload(std::move(s));
    if (!up) return {};
    t = sprites_.Put(ck, up);
  }
  return t;
}

TextureRef Painter::solidRaster(SDL_Color col, int w, int h) {
  RasterKey key{
      nullptr, nullptr, kSolid,
      static_cast<int>((Uint32(col.a) << 24) | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b),
      (w << 16) | (h & 0xFFFF)};
  TextureRef solid = solids_.Get(key);
  if (!solid) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (s) {
      SDL_FillRect(s.get(), nullptr, static_cast<Uint32>(key.a));
      if (TextureRef up = upload(std::move(s))) solid = solids_.Put(key, up);
    }
  }
  return solid;
}

}  // namespace eng::sdl
