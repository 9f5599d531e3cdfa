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

bool clipTo(const SDL_Rect& r, const Pixels& dst, SDL_Rect* out) {
  SDL_Rect all{0, 0, dst.w, dst.h};
  return SDL_IntersectRect(&r, &all, out) == SDL_TRUE;
}

// Rows go through buffers on the stack this many pixels at a time.
constexpr int kChunk = 256;

// The texel pair (x0, x0 + 1, clamped) and the weight of the second, in 256ths, of each column of a
// resampled row.
struct Column {
  int x0, x1;
  Uint32 fx;
};

// (a * (256 - f) + b * f) / 256 in each channel, f in 0..256.
inline Uint32 lerpPx(Uint32 a, Uint32 b, Uint32 f) {
  Uint32 g = 256 - f;
  Uint32 rb = ((((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f)) >> 8) & 0xFF00FFu;
  Uint32 ag = (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Two texel rows blended into one, 1..255 parts of the second in 256.
void lerpRow(Uint32* out, const Uint32* a, const Uint32* b, int n, Uint32 f) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - f)), wb = _mm_set1_epi16(static_cast<short>(f));
  for (; i + 4 <= n; i += 4) {
    __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(av, zero), wa),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(bv, zero), wb)),
                                8);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(av, zero), wa),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(bv, zero), wb)),
                                8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = lerpPx(a[i], b[i], f);
}

// Each column's texel pair blended across.
void lerpAcross(Uint32* out, const Uint32* row, const Column* cols, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), v256 = _mm_set1_epi16(256);
  for (; i + 2 <= n; i += 2) {
    const Column &c0 = cols[i], &c1 = cols[i + 1];
    __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[c0.x0])),
                                                     _mm_cvtsi32_si128(static_cast<int>(row[c1.x0]))),
                                  zero);
    __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[c0.x1])),
                                                     _mm_cvtsi32_si128(static_cast<int>(row[c1.x1]))),
                                  zero);
    const short f0 = static_cast<short>(c0.fx), f1 = static_cast<short>(c1.fx);
    __m128i wb = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
    __m128i r =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(v256, wb)), _mm_mullo_epi16(b, wb)), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r, zero));
  }
#endif
  for (; i < n; ++i) out[i] = lerpPx(row[cols[i].x0], row[cols[i].x1], cols[i].fx);
}

// Texels of one row blended down for a chunk of columns (a chunk reads about as many texels as it has
// columns unless the picture is shrunk to a small part of its size).
constexpr int kMid = 1024;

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
  // Texel positions of pixel centres, in 1/256 texel: the same for any clip.
  const double kx = static_cast<double>(from.w) / box.w, ky = static_cast<double>(from.h) / box.h;
  Column cols[kChunk];
  Uint32 line[kChunk], mid[kMid];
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
    // The texels these columns read; a picture shrunk a great deal is read texel by texel instead.
    const int t0 = cols[0].x0, t1 = cols[n - 1].x1;
    const bool rows = t1 - t0 < kMid;
    for (int y = c.y; y < c.y + c.h; ++y) {
      double v = from.y + (y - box.y + 0.5) * ky - 0.5;
      auto fixed = static_cast<long long>(std::floor(v * 256.0));
      int ty = static_cast<int>(fixed >> 8);
      Uint32 fy = static_cast<Uint32>(fixed & 255);
      if (ty < ylo) ty = ylo, fy = 0;
      if (ty >= yhi) ty = yhi, fy = 0;
      const Uint32* r0 = src.row(ty);
      const Uint32* r1 = src.row(std::min(ty + 1, yhi));
      if (rows) {
        // Down the two texel rows once, then across.
        const Uint32* between = r0 + t0;
        if (fy != 0) {
          lerpRow(mid, r0 + t0, r1 + t0, t1 - t0 + 1, fy);
          between = mid;
        }
        lerpAcross(line, between - t0, cols, n);
      } else {
        for (int i = 0; i < n; ++i)
          line[i] = lerpPx(lerpPx(r0[cols[i].x0], r1[cols[i].x0], fy),
                           lerpPx(r0[cols[i].x1], r1[cols[i].x1], fy), cols[i].fx);
      }
      combineRow(dst.row(y) + x0, line, n, m, blend);
    }
  }
}

namespace {

// n / d rounded up and down, d > 0: a floating-point guess, made exact.
long long ceilDiv(long long n, long long d) {
  auto q = static_cast<long long>(std::ceil(static_cast<double>(n) / static_cast<double>(d)));
  while (q * d < n) ++q;
  while ((q - 1) * d >= n) --q;
  return q;
}
long long floorDiv(long long n, long long d) {
  auto q = static_cast<long long>(std::floor(static_cast<double>(n) / static_cast<double>(d)));
  while (q * d > n) --q;
  while ((q + 1) * d <= n) ++q;
  return q;
}

}  // namespace

void Polygon(const Pixels& dst, const SDL_Rect& clip, const SDL_Vertex* v, int n, const Pixels* src,
             bool blend) {
  if (n < 3 || n > 4) return;
  // Vertices in 1/256 px; edge functions in 64 bits are exact.
  long long X[4], Y[4];
  for (int k = 0; k < n; ++k) {
    X[k] = static_cast<long long>(std::llround(static_cast<double>(v[k].position.x) * 256.0));
    Y[k] = static_cast<long long>(std::llround(static_cast<double>(v[k].position.y) * 256.0));
  }
  long long twice = 0;  // twice the signed area
  for (int k = 0; k < n; ++k) twice += X[k] * Y[(k + 1) % n] - X[(k + 1) % n] * Y[k];
  if (twice == 0) return;
  int order[4] = {0, 1, 2, 3};
  if (twice < 0) std::reverse(order, order + n);
  SDL_Rect c;
  {
    long long x0 = X[0], x1 = X[0], y0 = Y[0], y1 = Y[0];
    for (int k = 1; k < n; ++k) {
      x0 = std::min(x0, X[k]), x1 = std::max(x1, X[k]);
      y0 = std::min(y0, Y[k]), y1 = std::max(y1, Y[k]);
    }
    SDL_Rect b{static_cast<int>(x0 >> 8), static_cast<int>(y0 >> 8), 0, 0};
    b.w = static_cast<int>((x1 + 255) >> 8) - b.x;
    b.h = static_cast<int>((y1 + 255) >> 8) - b.y;
    if (!SDL_IntersectRect(&b, &clip, &c)) return;
  }
  // Edge k runs from one vertex to the next, turning the same way all round; a pixel is inside when
  // every edge function is at least zero. A pixel centre exactly on an edge belongs to the polygon for
  // which that edge runs up (or right, when level): the same edge runs the other way in its neighbour.
  struct Edge {
    long long a, b, c0;  // E(x, y) = a * x + b * y + c0 at pixel centres, less one where not owned
  } e[4];
  for (int k = 0; k < n; ++k) {
    int i = order[k], j = order[(k + 1) % n];
    long long dx = X[j] - X[i], dy = Y[j] - Y[i];
    // E(P) = dx * (Py - Yi) - dy * (Px - Xi), P = pixel centre in 1/256 px.
    e[k].a = -dy * 256;
    e[k].b = dx * 256;
    e[k].c0 = dx * (128 - Y[i]) - dy * (128 - X[i]) - (dy < 0 || (dy == 0 && dx > 0) ? 0 : 1);
  }
  const SDL_Color col = v[0].color;
  const Mod m{col.r, col.g, col.b, col.a};
  Uint32 line[kChunk];
  if (!src) std::fill_n(line, kChunk, 0xFF000000u | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b);
  const Mod fade{255, 255, 255, col.a};
  // The texture is laid affinely by the first three vertices: in texels, u = A x + B y + C and
  // w = D x + E y + F at pixel (x, y).
  double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
  if (src) {
    double x0 = v[0].position.x, y0 = v[0].position.y;
    double x1 = v[1].position.x - x0, y1 = v[1].position.y - y0, x2 = v[2].position.x - x0,
           y2 = v[2].position.y - y0;
    double det = x1 * y2 - x2 * y1;
    if (std::fabs(det) < 1e-12) return;
    double u1 = v[1].tex_coord.x - v[0].tex_coord.x, u2 = v[2].tex_coord.x - v[0].tex_coord.x;
    double w1 = v[1].tex_coord.y - v[0].tex_coord.y, w2 = v[2].tex_coord.y - v[0].tex_coord.y;
    A = (u1 * y2 - u2 * y1) / det * src->w;
    B = (u2 * x1 - u1 * x2) / det * src->w;
    C = v[0].tex_coord.x * src->w - A * x0 - B * y0;
    D = (w1 * y2 - w2 * y1) / det * src->h;
    E = (w2 * x1 - w1 * x2) / det * src->h;
    F = v[0].tex_coord.y * src->h - D * x0 - E * y0;
  }
  for (int y = c.y; y < c.y + c.h; ++y) {
    long long xl = c.x, xr = c.x + c.w;
    bool empty = false;
    for (int k = 0; k < n; ++k) {
      const Edge& g = e[k];
      long long r = g.b * y + g.c0;  // at x = 0
      if (g.a > 0)
        xl = std::max(xl, ceilDiv(-r, g.a));
      else if (g.a < 0)
        xr = std::min(xr, floorDiv(r, -g.a) + 1);
      else if (r < 0)
        empty = true;
    }
    if (empty || xl >= xr) continue;
    Uint32* row = dst.row(y);
    // Along the row in 16.16 fixed point.
    auto fixed = [](double t) { return static_cast<long long>(std::llround(t * 65536.0)); };
    long long u = fixed(A * (static_cast<double>(xl) + 0.5) + B * (y + 0.5) + C), du = fixed(A);
    long long w = fixed(D * (static_cast<double>(xl) + 0.5) + E * (y + 0.5) + F), dw = fixed(D);
    for (long long x0 = xl; x0 < xr; x0 += kChunk) {
      int count = static_cast<int>(std::min<long long>(kChunk, xr - x0));
      if (!src) {
        if (blend)
          blendModRow(row + x0, line, count, fade);
        else
          std::fill_n(row + x0, count, line[0]);
        continue;
      }
      for (int i = 0; i < count; ++i, u += du, w += dw) {
        int tx = std::clamp(static_cast<int>(u >> 16), 0, src->w - 1);
        int ty = std::clamp(static_cast<int>(w >> 16), 0, src->h - 1);
        line[i] = src->row(ty)[tx];
      }
      combineRow(row + x0, line, count, m, blend);
    }
  }
}

void Triangle(const Pixels& dst, const SDL_Rect& clip, const SDL_Vertex& a, const SDL_Vertex& b,
              const SDL_Vertex& c, const Pixels* src, bool blend) {
  const SDL_Vertex v[3] = {a, b, c};
  Polygon(dst, clip, v, 3, src, blend);
}

}  // namespace eng::sdl::soft
