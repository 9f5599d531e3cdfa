#include "engine/sdl/SoftBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::sdl::soft {

Pixels PixelsOf(SDL_Surface* s) {
  if (!s || !s->pixels || SDL_MUSTLOCK(s) || s->pitch % 4 != 0) return {};
  Uint32 f = s->format->format;
  if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_RGB888) return {};
  return {static_cast<Uint32*>(s->pixels), s->w, s->h, s->pitch / 4};
}

namespace {

// x / 255 rounded down, exact for x up to 255 * 255.
inline Uint32 div255(Uint32 x) { return (x + 1 + (x >> 8)) >> 8; }

// --- one pixel, as SDL's blitters round it ----------------------------------------------------------

// Pixel alpha over the target, unmodulated: SDL's fast blender (its shifts by 8, not divisions).
inline Uint32 blendPx(Uint32 s, Uint32 d) {
  Uint32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  Uint32 ia = 255 - a, out = ((a * 255 >> 8) + ((d >> 24) * ia >> 8)) << 24;
  for (int sh = 0; sh < 24; sh += 8)
    out |= ((((s >> sh) & 255) * a >> 8) + (((d >> sh) & 255) * ia >> 8)) << sh;
  return out;
}

// Modulated, then premultiplied and blended with divisions (SDL's general blitter).
inline Uint32 blendModPx(Uint32 s, Uint32 d, Mod m) {
  Uint32 aa = div255((s >> 24) * m.a), ia = 255 - aa;
  const Uint32 mc[3] = {m.b, m.g, m.r};
  Uint32 out = (aa + div255(ia * (d >> 24))) << 24;
  for (int c = 0; c < 3; ++c) {
    int sh = c * 8;
    Uint32 pm = div255(div255(((s >> sh) & 255) * mc[c]) * aa);
    out |= (pm + div255(ia * ((d >> sh) & 255))) << sh;
  }
  return out;
}

inline Uint32 copyModPx(Uint32 s, Mod m) {
  return (div255((s >> 24) * m.a) << 24) | (div255(((s >> 16) & 255) * m.r) << 16) |
         (div255(((s >> 8) & 255) * m.g) << 8) | div255((s & 255) * m.b);
}

// --- rows -------------------------------------------------------------------------------------------

#if defined(__SSE2__)
inline __m128i div255x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// Lanes 3 and 7 of a pixel pair unpacked to 16 bits are the alphas.
inline __m128i alphas(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }
#endif

void blendRow(Uint32* d, const Uint32* s, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255), v255 = _mm_set1_epi16(255);
  const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1),
                alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i a32 = _mm_srli_epi32(sv, 24);
    __m128i none = _mm_cmpeq_epi32(a32, zero);
    int noneBits = _mm_movemask_epi8(none);
    if (noneBits == 0xFFFF) continue;
    __m128i opaque = _mm_cmpeq_epi32(a32, full);
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
    __m128i alo = alphas(slo), ahi = alphas(shi);
    // Colours by alpha, the alpha itself by 255; the target by 255 - alpha; each product shifted by 8.
    __m128i rlo = _mm_add_epi16(
        _mm_srli_epi16(_mm_mullo_epi16(slo, _mm_or_si128(_mm_and_si128(alo, colour), alpha255)), 8),
        _mm_srli_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(v255, alo)), 8));
    __m128i rhi = _mm_add_epi16(
        _mm_srli_epi16(_mm_mullo_epi16(shi, _mm_or_si128(_mm_and_si128(ahi, colour), alpha255)), 8),
        _mm_srli_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(v255, ahi)), 8));
    __m128i r = _mm_packus_epi16(rlo, rhi);
    r = select(opaque, sv, r);
    r = select(none, dv, r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) d[i] = blendPx(s[i], d[i]);
}

void blendModRow(Uint32* d, const Uint32* s, int n, Mod m) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), v255 = _mm_set1_epi16(255);
  const __m128i mv = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
  const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1),
                alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  auto half = [&](__m128i s16, __m128i d16) {
    __m128i ss = div255x8(_mm_mullo_epi16(s16, mv));  // the alpha lane holds the modulated alpha
    __m128i aa = alphas(ss);
    __m128i pm = div255x8(_mm_mullo_epi16(ss, _mm_or_si128(_mm_and_si128(aa, colour), alpha255)));
    return _mm_add_epi16(pm, div255x8(_mm_mullo_epi16(d16, _mm_sub_epi16(v255, aa))));
  };
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero)) == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                 half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) d[i] = blendModPx(s[i], d[i], m);
}

void copyModRow(Uint32* d, const Uint32* s, int n, Mod m) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i mv = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i r = _mm_packus_epi16(div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), mv)),
                                 div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), mv)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) d[i] = copyModPx(s[i], m);
}

void combineRow(Uint32* d, const Uint32* s, int n, Mod m, bool blend) {
  if (n <= 0) return;
  if (blend)
    m.plain() ? blendRow(d, s, n) : blendModRow(d, s, n, m);
  else if (m.plain())
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
  else
    copyModRow(d, s, n, m);
}

inline Uint32 combinePx(Uint32 s, Uint32 d, Mod m, bool blend) {
  if (blend) return m.plain() ? blendPx(s, d) : blendModPx(s, d, m);
  return m.plain() ? s : copyModPx(s, m);
}

bool clipTo(const SDL_Rect& r, const Pixels& dst, SDL_Rect* out) {
  SDL_Rect all{0, 0, dst.w, dst.h};
  return SDL_IntersectRect(&r, &all, out) == SDL_TRUE;
}

// Bilinear weights are 8-bit: texel positions in 24.8 fixed point.
constexpr int kChunk = 256;

// The texel pair (x0, x0 + 1, clamped) and weight of each column of a resampled row.
struct Column {
  int x0, x1;
  Uint32 fx;
};

#if defined(__SSE2__)
inline Uint32 bilinear(const Uint32* r0, const Uint32* r1, const Column& c, __m128i wy) {
  const __m128i zero = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r0[c.x0])),
                                                     _mm_cvtsi32_si128(static_cast<int>(r0[c.x1]))),
                                  zero);
  __m128i bot = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r1[c.x0])),
                                                     _mm_cvtsi32_si128(static_cast<int>(r1[c.x1]))),
                                  zero);
  // wy: (256 - fy) in the low half of each product pair, fy in the high: top * (256 - fy) + bot * fy.
  __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_unpacklo_epi64(wy, wy)),
                                           _mm_mullo_epi16(bot, _mm_unpackhi_epi64(wy, wy))),
                             8);
  const short fx = static_cast<short>(c.fx), gx = static_cast<short>(256 - c.fx);
  __m128i h = _mm_mullo_epi16(v, _mm_set_epi16(fx, fx, fx, fx, gx, gx, gx, gx));
  h = _mm_srli_epi16(_mm_add_epi16(h, _mm_srli_si128(h, 8)), 8);
  return static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(h, zero)));
}
#else
inline Uint32 bilinear(const Uint32* r0, const Uint32* r1, const Column& c, Uint32 fy) {
  Uint32 out = 0, gy = 256 - fy, gx = 256 - c.fx;
  for (int sh = 0; sh < 32; sh += 8) {
    Uint32 t = (((r0[c.x0] >> sh) & 255) * gy + ((r1[c.x0] >> sh) & 255) * fy) >> 8;
    Uint32 u = (((r0[c.x1] >> sh) & 255) * gy + ((r1[c.x1] >> sh) & 255) * fy) >> 8;
    out |= ((t * gx + u * c.fx) >> 8) << sh;
  }
  return out;
}
#endif

// The texel span [lo, hi] that from covers along one axis, inside the picture.
void span(float start, float len, int size, int* lo, int* hi) {
  *lo = std::clamp(static_cast<int>(std::floor(start + 1e-4f)), 0, size - 1);
  *hi = std::clamp(static_cast<int>(std::ceil(start + len - 1e-4f)) - 1, *lo, size - 1);
}

}  // namespace

void Fill(const Pixels& dst, const SDL_Rect& r, Uint32 argb) {
  SDL_Rect c;
  if (!clipTo(r, dst, &c)) return;
  for (int y = c.y; y < c.y + c.h; ++y) std::fill_n(dst.row(y) + c.x, c.w, argb);
}

void FillBlended(const Pixels& dst, const SDL_Rect& r, SDL_Color col) {
  SDL_Rect c;
  if (!clipTo(r, dst, &c) || col.a == 0) return;
  if (col.a == 255) {
    Fill(dst, c, 0xFF000000u | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b);
    return;
  }
  // SDL's box fill premultiplies and divides as its general blitter does with an opaque texel faded.
  Uint32 line[kChunk];
  std::fill_n(line, kChunk, 0xFF000000u | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b);
  Mod m{255, 255, 255, col.a};
  for (int y = c.y; y < c.y + c.h; ++y)
    for (int x = c.x; x < c.x + c.w; x += kChunk)
      blendModRow(dst.row(y) + x, line, std::min(kChunk, c.x + c.w - x), m);
}

void Copy(const Pixels& dst, const SDL_Rect& r, const Pixels& src, int sx, int sy) {
  for (int y = 0; y < r.h; ++y)
    std::memcpy(dst.row(r.y + y) + r.x, src.row(sy + y) + sx, static_cast<std::size_t>(r.w) * 4);
}

void Blit(const Pixels& dst, const SDL_Rect& r, const Pixels& src, int sx, int sy, Mod m, bool blend) {
  for (int y = 0; y < r.h; ++y) combineRow(dst.row(r.y + y) + r.x, src.row(sy + y) + sx, r.w, m, blend);
}

void BlitScaled(const Pixels& dst, const SDL_Rect& clip, const SDL_Rect& box, const Pixels& src,
                const SDL_FRect& from, Mod m, bool blend) {
  SDL_Rect c;
  if (box.w <= 0 || box.h <= 0 || src.w <= 0 || src.h <= 0 || !SDL_IntersectRect(&clip, &box, &c)) return;
  int xlo, xhi, ylo, yhi;
  span(from.x, from.w, src.w, &xlo, &xhi);
  span(from.y, from.h, src.h, &ylo, &yhi);
  // Texel centre positions of pixel centres, in 1/256 texel: the same for any clip.
  const double kx = static_cast<double>(from.w) / box.w, ky = static_cast<double>(from.h) / box.h;
  Column cols[kChunk];
  Uint32 line[kChunk];
  for (int x0 = c.x; x0 < c.x + c.w; x0 += kChunk) {
    int n = std::min(kChunk, c.x + c.w - x0);
    for (int i = 0; i < n; ++i) {
      double u = from.x + (x0 + i - box.x + 0.5) * kx - 0.5;
      auto fixed = static_cast<long long>(std::floor(u * 256.0));
      int tx = static_cast<int>(fixed >> 8);
      Uint32 fx = static_cast<Uint32>(fixed & 255);
      if (tx < xlo) tx = xlo, fx = 0;
      if (tx >= xhi) tx = xhi, fx = 0;
      cols[i] = {tx, std::min(tx + 1, xhi), fx};
    }
    for (int y = c.y; y < c.y + c.h; ++y) {
      double v = from.y + (y - box.y + 0.5) * ky - 0.5;
      auto fixed = static_cast<long long>(std::floor(v * 256.0));
      int ty = static_cast<int>(fixed >> 8);
      Uint32 fy = static_cast<Uint32>(fixed & 255);
      if (ty < ylo) ty = ylo, fy = 0;
      if (ty >= yhi) ty = yhi, fy = 0;
      const Uint32* r0 = src.row(ty);
      const Uint32* r1 = src.row(std::min(ty + 1, yhi));
#if defined(__SSE2__)
      const short gy = static_cast<short>(256 - fy), fys = static_cast<short>(fy);
      __m128i wy = _mm_set_epi16(fys, fys, fys, fys, gy, gy, gy, gy);
#else
      Uint32 wy = fy;
#endif
      for (int i = 0; i < n; ++i) line[i] = bilinear(r0, r1, cols[i], wy);
      combineRow(dst.row(y) + x0, line, n, m, blend);
    }
  }
}

void Triangle(const Pixels& dst, const SDL_Rect& clip, const SDL_Vertex& va, const SDL_Vertex& vb,
              const SDL_Vertex& vc, const Pixels* src, bool blend) {
  // Vertices in 1/256 px; edge functions in 64 bits are exact.
  auto fx = [](float v) { return static_cast<long long>(std::llround(static_cast<double>(v) * 256.0)); };
  long long X[3] = {fx(va.position.x), fx(vb.position.x), fx(vc.position.x)};
  long long Y[3] = {fx(va.position.y), fx(vb.position.y), fx(vc.position.y)};
  float U[3] = {va.tex_coord.x, vb.tex_coord.x, vc.tex_coord.x};
  float V[3] = {va.tex_coord.y, vb.tex_coord.y, vc.tex_coord.y};
  long long area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(U[1], U[2]);
    std::swap(V[1], V[2]);
    area = -area;
  }
  SDL_Rect c;
  {
    long long x0 = std::min({X[0], X[1], X[2]}), x1 = std::max({X[0], X[1], X[2]});
    long long y0 = std::min({Y[0], Y[1], Y[2]}), y1 = std::max({Y[0], Y[1], Y[2]});
    SDL_Rect b{static_cast<int>(x0 >> 8), static_cast<int>(y0 >> 8), 0, 0};
    b.w = static_cast<int>((x1 + 255) >> 8) - b.x;
    b.h = static_cast<int>((y1 + 255) >> 8) - b.y;
    if (!SDL_IntersectRect(&b, &clip, &c)) return;
  }
  // Edge k runs from vertex k to vertex k + 1; the pixel is inside when all three functions are
  // positive. A pixel centre exactly on an edge belongs to the triangle for which that edge runs up
  // (or right, when level): the same edge runs the other way in its neighbour.
  struct Edge {
    long long a, b, c0;  // E(x, y) = a * x + b * y + c0 at pixel centres
    long long bias;
  } e[3];
  for (int k = 0; k < 3; ++k) {
    int j = (k + 1) % 3;
    long long dx = X[j] - X[k], dy = Y[j] - Y[k];
    // E(P) = dx * (Py - Yk) - dy * (Px - Xk), P = pixel centre in 1/256 px.
    e[k].a = -dy * 256;
    e[k].b = dx * 256;
    e[k].c0 = dx * (128 - Y[k]) - dy * (128 - X[k]);
    bool owns = dy < 0 || (dy == 0 && dx > 0);
    e[k].bias = owns ? 0 : -1;
  }
  const SDL_Color col = va.color;
  const Mod m{col.r, col.g, col.b, col.a};
  const Uint32 solid = 0xFF000000u | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b;
  const double inv = 1.0 / static_cast<double>(area);
  for (int y = c.y; y < c.y + c.h; ++y) {
    Uint32* row = dst.row(y);
    long long w[3];
    for (int k = 0; k < 3; ++k) w[k] = e[k].a * c.x + e[k].b * y + e[k].c0 + e[k].bias;
    for (int x = c.x; x < c.x + c.w; ++x, w[0] += e[0].a, w[1] += e[1].a, w[2] += e[2].a) {
      if ((w[0] | w[1] | w[2]) < 0) continue;
      if (!src) {
        row[x] = blend ? blendModPx(solid, row[x], {255, 255, 255, col.a}) : solid;
        continue;
      }
      // Barycentric weights: edge k is opposite vertex k + 2.
      double l0 = static_cast<double>(w[1] - e[1].bias) * inv,
             l1 = static_cast<double>(w[2] - e[2].bias) * inv;
      double l2 = 1.0 - l0 - l1;
      double u = l0 * U[0] + l1 * U[1] + l2 * U[2], v = l0 * V[0] + l1 * V[1] + l2 * V[2];
      int tx = std::clamp(static_cast<int>(u * src->w), 0, src->w - 1);
      int ty = std::clamp(static_cast<int>(v * src->h), 0, src->h - 1);
      row[x] = combinePx(src->row(ty)[tx], row[x], m, blend);
    }
  }
}

}  // namespace eng::sdl::soft
