// Geometry: the canvas letterboxed into pixels, and rects, fills and triangles in a node's local space
// made primitives in pixels, shaped the way SDL draws them best (a box as a rectangle copy, large
// triangles split before SDL's fixed point overflows).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"

namespace eng::sdl {

SDL_Color ToSdl(Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

View View::Fit(int w, int h) {
  const Vec2 canvas = CanvasSize();
  View v;
  v.pixelW = std::max(1, w);
  v.pixelH = std::max(1, h);
  v.canvas = canvas;
  v.scale = std::min(v.pixelW / canvas.x, v.pixelH / canvas.y);
  v.offX = (v.pixelW - canvas.x * v.scale) / 2;
  v.offY = (v.pixelH - canvas.y * v.scale) / 2;
  return v;
}

SDL_Rect View::CanvasRect() const { return PixelRect({-canvas.x / 2, -canvas.y / 2, canvas.x, canvas.y}); }

SDL_Rect View::PixelRect(const Rect& c) const {
  Vec2 tl = ToPixel({c.x, c.yMax()}), br = ToPixel({c.xMax(), c.y});
  int x0 = PixelRound(tl.x), y0 = PixelRound(tl.y);
  int x1 = PixelRound(br.x), y1 = PixelRound(br.y);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

float Painter::pixelsPerUnit(const Affine& m) const {
  Vec2 s = m.scale();
  return view_.scale * std::max(std::fabs(s.x), std::fabs(s.y));
}

namespace {

// SDL 2.26's software triangles interpolate texture coordinates in 32-bit fixed point and overflow (and
// crash) once twice the area times the texture's size passes about 2^28; keep well under it.
constexpr float kTriangleBudget = 6e7f;  // px² × texels

SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
  auto avg = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
  return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
          {avg(a.color.r, b.color.r), avg(a.color.g, b.color.g), avg(a.color.b, b.color.b),
           avg(a.color.a, b.color.a)},
          {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

}  // namespace

void Painter::open(const TextureRef& tex) {
  // Only SDL's triangles overflow.
  maxTriangleArea_ = soft_ ? 1e30f : kTriangleBudget / static_cast<float>(std::max({256, tex.w, tex.h}));
  Prim& p = cur_.prims.emplace_back();
  p.what = what_;
  p.sub = sub_++;
  p.item = static_cast<int>(cur_.items.size());
  p.tex = tex.tex;
  p.pixels = tex.pixels;
  p.texId = tex.id;
  p.blend = !(tex && tex.opaque);  // and any translucent vertex, at close
  p.exact = exact_ || !tex;
  p.clip = itemClip_;
  p.v0 = static_cast<int>(cur_.verts.size());
  p.i0 = static_cast<int>(cur_.idx.size());
  openPrim_ = &p;
}

void Painter::close() {
  Prim& p = *openPrim_;
  openPrim_ = nullptr;
  p.vn = static_cast<int>(cur_.verts.size()) - p.v0;
  p.in = static_cast<int>(cur_.idx.size()) - p.i0;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool opaqueTint = true;
  for (int k = p.v0; k < p.v0 + p.vn; ++k) {
    const SDL_Vertex& v = cur_.verts[k];
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    opaqueTint = opaqueTint && v.color.a == 255;
  }
  if (!opaqueTint || (!p.tex && !p.pixels)) p.blend = true;
  // A pixel of margin: SDL rounds edges its own way.
  SDL_Rect b{PixelFloor(x0) - 1, PixelFloor(y0) - 1, 0, 0};
  if (p.in > 0) {
    b.w = PixelCeil(x1) + 1 - b.x;
    b.h = PixelCeil(y1) + 1 - b.y;
  }
  SDL_Rect in;
  if (p.in == 0 || !SDL_IntersectRect(&b, &p.clip, &in)) {
    cur_.verts.resize(p.v0);
    cur_.idx.resize(p.i0);
    cur_.prims.pop_back();
    return;
  }
  p.bounds = in;
}

void Painter::fillBox(const SDL_FRect& box, SDL_Color col, bool asTexture) {
  // A texture of the colour this opaque would have been uploaded as opaque.
  if (asTexture && col.a >= kOpaqueTexel) col.a = 255;
  SDL_Rect b{PixelFloor(box.x), PixelFloor(box.y), 0, 0};
  b.w = PixelCeil(box.x + box.w) - b.x;
  b.h = PixelCeil(box.y + box.h) - b.y;
  SDL_Rect in;
  if (!SDL_IntersectRect(&b, &itemClip_, &in)) return;
  Prim& p = cur_.prims.emplace_back();
  p.what = what_;
  p.sub = sub_++;
  p.item = static_cast<int>(cur_.items.size());
  p.fill = true;
  p.asTexture = asTexture;
  p.blend = col.a != 255;
  p.color = col;
  p.box = box;
  p.clip = itemClip_;
  p.bounds = in;
  p.v0 = static_cast<int>(cur_.verts.size());
  p.i0 = static_cast<int>(cur_.idx.size());
}

void Painter::addTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth) {
  float area = std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                         (c.position.x - a.position.x) * (b.position.y - a.position.y)) /
               2;
  if (area > maxTriangleArea_ && depth < 12) {
    SDL_Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    addTriangle(a, ab, ca, depth + 1);
    addTriangle(ab, b, bc, depth + 1);
    addTriangle(ca, bc, c, depth + 1);
    addTriangle(ab, bc, ca, depth + 1);
    return;
  }
  // Vertices of their own: triangles that share none are never mistaken for half a rectangle.
  int base = static_cast<int>(cur_.verts.size()) - openPrim_->v0;
  cur_.verts.push_back(a);
  cur_.verts.push_back(b);
  cur_.verts.push_back(c);
  cur_.idx.insert(cur_.idx.end(), {base, base + 1, base + 2});
}

Painter::Projected Painter::project(const Affine& m, Rect r) const {
  Projected q;
  const Vec2 local[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < 4; ++k) {
    q.p[k] = view_.ToPixel(m.apply(local[k]));
    x0 = std::min(x0, q.p[k].x), x1 = std::max(x1, q.p[k].x);
    y0 = std::min(y0, q.p[k].y), y1 = std::max(y1, q.p[k].y);
  }
  constexpr float eps = 1e-3f;
  q.upright = x1 - x0 > eps && y1 - y0 > eps;
  for (int k = 0; k < 4 && q.upright; ++k) {
    bool left = std::fabs(q.p[k].x - x0) < eps, right = std::fabs(q.p[k].x - x1) < eps;
    bool top = std::fabs(q.p[k].y - y0) < eps, bottom = std::fabs(q.p[k].y - y1) < eps;
    int slot = top && left ? 0 : top && right ? 1 : bottom && right ? 2 : bottom && left ? 3 : -1;
    if (slot < 0 || q.at[slot] >= 0)
      q.upright = false;
    else
      q.at[slot] = k;
  }
  if (q.upright) {
    // Whole pixels: edges stay crisp and a texture of the box's size is copied one to one.
    float sx0 = std::round(x0), sy0 = std::round(y0), sx1 = std::round(x1), sy1 = std::round(y1);
    if (sx1 > sx0) x0 = sx0, x1 = sx1;
    if (sy1 > sy0) y0 = sy0, y1 = sy1;
    q.box = {x0, y0, x1 - x0, y1 - y0};
  }
  return q;
}

bool Painter::exactSize(const Affine& m, Rect r, int* w, int* h) const {
  Vec2 s = m.scale();
  if (std::fabs(m.b) > 1e-6f || std::fabs(m.c) > 1e-6f || std::fabs(s.x - 1) > 1e-4f ||
      std::fabs(s.y - 1) > 1e-4f)
    return false;
  Projected q = project(m, r);
  if (!q.upright) return false;
  *w = PixelInt(q.box.w);
  *h = PixelInt(q.box.h);
  return *w > 0 && *h > 0;
}

void Painter::addQuad(const Affine& m, Rect r, Rect uv, SDL_Color col) {
  const Vec2 tex[4] = {{uv.x, uv.yMax()}, {uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}};
  Projected q = project(m, r);
  // An upright quad whose texture runs left to right and top to bottom goes to SDL as a rectangle:
  // corners top left, top right, bottom right, bottom left, the two triangles sharing the diagonal from
  // top left to bottom right, which is how SDL's software renderer recognises a rectangle copy.
  if (q.upright) {
    const Vec2 &tl = tex[q.at[0]], &tr = tex[q.at[1]], &br = tex[q.at[2]], &bl = tex[q.at[3]];
    bool straight =
        tl.x < br.x && tl.y < br.y && tr.x == br.x && tr.y == tl.y && bl.x == tl.x && bl.y == br.y;
    if (straight) {
      float x0 = q.box.x, y0 = q.box.y, x1 = q.box.x + q.box.w, y1 = q.box.y + q.box.h;
      int base = static_cast<int>(cur_.verts.size()) - openPrim_->v0;
      cur_.verts.push_back({{x0, y0}, col, {tl.x, tl.y}});
      cur_.verts.push_back({{x1, y0}, col, {tr.x, tr.y}});
      cur_.verts.push_back({{x1, y1}, col, {br.x, br.y}});
      cur_.verts.push_back({{x0, y1}, col, {bl.x, bl.y}});
      cur_.idx.insert(cur_.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      return;
    }
  }
  SDL_Vertex v[4];
  for (int k = 0; k < 4; ++k) v[k] = {{q.p[k].x, q.p[k].y}, col, {tex[k].x, tex[k].y}};
  if (soft_) {
    // Drawn as one four-sided shape (SDL would take two triangles sharing their corners for a box).
    int base = static_cast<int>(cur_.verts.size()) - openPrim_->v0;
    cur_.verts.insert(cur_.verts.end(), v, v + 4);
    cur_.idx.insert(cur_.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return;
  }
  addTriangle(v[0], v[1], v[2]);
  addTriangle(v[0], v[2], v[3]);
}

void Painter::triangles(const Affine& m, const TextureRef& tex, const Vert* v, int nv, const int* idx, int ni,
                        Color c) {
  SDL_Color col = ToSdl(c);
  if (col.a == 0 || nv == 0) return;
  scratchVerts_.clear();
  for (int i = 0; i < nv; ++i) {
    Vec2 p = view_.ToPixel(m.apply(v[i].local));
    scratchVerts_.push_back({{p.x, p.y}, col, {v[i].uv.x, v[i].uv.y}});
  }
  exact_ = false;
  open(tex);
  for (int i = 0; i + 2 < ni; i += 3)
    addTriangle(scratchVerts_[idx[i]], scratchVerts_[idx[i + 1]], scratchVerts_[idx[i + 2]]);
  close();
}

void Painter::quad(const Affine& m, const TextureRef& tex, Rect r, Rect uv, Color c) {
  SDL_Color col = ToSdl(c);
  if (col.a == 0) return;
  if (!tex) {
    Projected q = project(m, r);
    // Large opaque boxes fill fast enough.
    bool smallOrBlended = q.box.w * q.box.h < 65536 || col.a != 255;
    if (q.upright && software_ && q.box.w * q.box.h >= 256 && smallOrBlended) {
      // SDL's software fill streams past the cache and is slow on small boxes, and its blended fill
      // slower still; such a box is drawn as a copy of a texture of the colour: by the painter itself
      // with no texture at all, through SDL as copies of one tile of it.
      if (soft_) {
        fillBox(q.box, col, true);
        return;
      }
      if (solidTiles(q.box, col)) return;
    }
    // Plain colour boxes are filled directly: SDL would blend even an opaque one.
    if (q.upright) {
      fillBox(q.box, col);
      return;
    }
  }
  open(tex);
  addQuad(m, r, uv, col);
  close();
}

bool Painter::solidTiles(const SDL_FRect& box, SDL_Color col) {
  const int w = PixelInt(box.w), h = PixelInt(box.h);
  // A side longer than a tile takes whole tiles and a piece whose share of the tile (a fraction over a
  // power of two) is exact in floats, so every piece is a one-to-one copy.
  const int tw = std::min(w, kSolidTile), th = std::min(h, kSolidTile);
  TextureRef tile = solidRaster(col, tw, th);
  if (!tile) return false;
  exact_ = true;
  open(tile);
  const SDL_Color white{255, 255, 255, 255};
  for (int y = 0; y < h; y += th)
    for (int x = 0; x < w; x += tw) {
      const int pw = std::min(tw, w - x), ph = std::min(th, h - y);
      const float x0 = box.x + static_cast<float>(x), y0 = box.y + static_cast<float>(y);
      const float x1 = x0 + static_cast<float>(pw), y1 = y0 + static_cast<float>(ph);
      const float u = static_cast<float>(pw) / static_cast<float>(tw),
                  v = static_cast<float>(ph) / static_cast<float>(th);
      int base = static_cast<int>(cur_.verts.size()) - openPrim_->v0;
      cur_.verts.push_back({{x0, y0}, white, {0, 0}});
      cur_.verts.push_back({{x1, y0}, white, {u, 0}});
      cur_.verts.push_back({{x1, y1}, white, {u, v}});
      cur_.verts.push_back({{x0, y1}, white, {0, v}});
      cur_.idx.insert(cur_.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  close();
  return true;
}

void Painter::drawFilled(const DrawItem& it, const TextureRef& tex, Rect r, Rect uv, Color c,
                         const Image* fill) {
  FillMethod method = fill ? fill->fillMethod : FillMethod::None;
  float a = fill ? std::clamp(fill->fillAmount, 0.f, 1.f) : 1.f;
  if (method == FillMethod::None || a >= 1.f) {
    quad(it.matrix, tex, r, uv, c);
    return;
  }
  if (a <= 0.f) return;
  // A cropped or swept picture is resampled: never a one-to-one copy.
  exact_ = false;
  // Fractions of the rect (fu right, fv up) to local points and texture coordinates.
  auto local = [&](float fu, float fv) { return Vec2{r.x + fu * r.w, r.y + fv * r.h}; };
  auto tc = [&](float fu, float fv) { return Vec2{uv.x + fu * uv.w, uv.y + (1 - fv) * uv.h}; };
  if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
    float lo = fill->fillOrigin == 1 ? 1 - a : 0, hi = lo + a;
    Rect sub = r, suv = uv;
    if (method == FillMethod::Horizontal) {
      sub.x = r.x + lo * r.w, sub.w = a * r.w;
      suv.x = uv.x + lo * uv.w, suv.w = a * uv.w;
    } else {
      sub.y = r.y + lo * r.h, sub.h = a * r.h;
      suv.y = uv.y + (1 - hi) * uv.h, suv.h = a * uv.h;
    }
    quad(it.matrix, tex, sub, suv, c);
    return;
  }
  // Radial: a fan from the centre over the angle swept from the origin side, in the rect's own square
  // space so a wide rect fills the way a square one does. Angles are degrees clockwise from up.
  float start = 90.f * static_cast<float>(std::clamp(fill->fillOrigin, 0, 3));
  float dir = fill->fillClockwise ? 1.f : -1.f;
  float sweep = a * 360.f;
  std::array<float, 6> ts{};
  int nt = 0;
  ts[nt++] = 0.f;
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    float t = std::fmod((corner - start) * dir + 720.f, 360.f);
    if (t > 0 && t < sweep) ts[nt++] = t;
  }
  ts[nt++] = sweep;
  for (int i = 1; i < nt; ++i)  // a handful of angles: insertion order
    for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
  std::array<Vert, 7> v{};
  int nv = 0;
  v[nv++] = {local(0.5f, 0.5f), tc(0.5f, 0.5f)};
  for (int i = 0; i < nt; ++i) {
    float phi = (start + dir * ts[i]) * kPi / 180.f;
    float sx = std::sin(phi), sy = std::cos(phi);
    float k = 1.f / std::max(std::fabs(sx), std::fabs(sy));
    float fu = 0.5f + 0.5f * sx * k, fv = 0.5f + 0.5f * sy * k;
    v[nv++] = {local(fu, fv), tc(fu, fv)};
  }
  std::array<int, 18> idx{};
  int ni = 0;
  for (int i = 1; i + 1 < nv; ++i) idx[ni++] = 0, idx[ni++] = i, idx[ni++] = i + 1;
  triangles(it.matrix, tex, v.data(), nv, idx.data(), ni, c);
}

}  // namespace eng::sdl
