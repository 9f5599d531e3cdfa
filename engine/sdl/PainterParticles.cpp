// Particles: one primitive each, so what a redraw covers is the ground under each, drawn with their
// sprite or, without one, a soft dot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"

namespace eng::sdl {

TextureRef Painter::softDot() {
  if (dot_) return dot_;
  constexpr int n = 64;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!s) return {};
  for (int y = 0; y < n; ++y) {
    auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float k = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      auto a = static_cast<Uint32>(std::lround(255.f * k * k * (3 - 2 * k)));
      p[x] = (a << 24) | 0xFFFFFF;
    }
  }
  dot_ = upload(std::move(s));
  return dot_;
}

void Painter::drawParticles(const DrawItem& it, const ParticleEffect& pe) {
  const auto& ps = pe.particles();
  if (ps.empty()) return;
  TextureRef tex;
  float ppu = pixelsPerUnit(it.matrix);
  float maxSize = std::max(pe.sizeStart, pe.sizeEnd) * ppu;
  if (!pe.sprite.empty()) {
    const SpriteDef* d = SpriteCatalog::Get().Find(pe.sprite);
    if (d && d->kind == SpriteDef::Kind::Glyph) {
      tex = glyph(*d, PixelInt(maxSize / d->scale), PixelInt(maxSize / d->scale), false);
    } else {
      const ImageStore::Info* info = ImageStore::Get().Find(d ? d->texture : pe.sprite);
      if (info)
        tex = raster(*info, maxSize, maxSize, false);
      else
        WarnMissingSprite(pe.sprite);
    }
  }
  if (!tex) tex = softDot();
  if (!tex) return;
  // A primitive per particle, so what changes is the ground under each (they are submitted together
  // all the same); each keeps its own colour.
  exact_ = false;
  for (const auto& p : ps) {
    float t = p.life > 0 ? std::clamp(p.age / p.life, 0.f, 1.f) : 1.f;
    Color c = Lerp(pe.startColor, pe.endColor, t);
    c.a *= it.alpha;
    SDL_Color col = ToSdl(c);
    if (col.a == 0 || p.size <= 0) continue;
    float h = p.size / 2;
    open(tex);
    addQuad(it.matrix * Affine::TRS(p.pos, p.rotation, {1, 1}), {-h, -h, p.size, p.size}, {0, 0, 1, 1}, col);
    close();
  }
}

}  // namespace eng::sdl
