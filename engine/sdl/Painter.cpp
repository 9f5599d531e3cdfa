#include "engine/sdl/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/res/Resources.h"
#include "engine/util/Log.h"

namespace eng::sdl {

SDL_Color ToSdl(Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

View View::Fit(int w, int h) {
  View v;
  v.pixelW = std::max(1, w);
  v.pixelH = std::max(1, h);
  v.scale = std::min(v.pixelW / kCanvasWidth, v.pixelH / kCanvasHeight);
  v.offX = (v.pixelW - kCanvasWidth * v.scale) / 2;
  v.offY = (v.pixelH - kCanvasHeight * v.scale) / 2;
  return v;
}

SDL_Rect View::CanvasRect() const {
  return PixelRect({-kCanvasWidth / 2, -kCanvasHeight / 2, kCanvasWidth, kCanvasHeight});
}

SDL_Rect View::PixelRect(const Rect& c) const {
  Vec2 tl = ToPixel({c.x, c.yMax()}), br = ToPixel({c.xMax(), c.y});
  int x0 = static_cast<int>(std::lround(tl.x)), y0 = static_cast<int>(std::lround(tl.y));
  int x1 = static_cast<int>(std::lround(br.x)), y1 = static_cast<int>(std::lround(br.y));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// ---------------------------------------------------------------------------------------------------

TextureRef TextureCache::Get(const std::string& key) {
  auto it = map_.find(key);
  if (it == map_.end()) return {};
  lru_.splice(lru_.begin(), lru_, it->second.lru);
  return it->second.ref;
}

TextureRef TextureCache::Put(const std::string& key, TextureRef ref) {
  if (auto it = map_.find(key); it != map_.end()) {
    SDL_DestroyTexture(it->second.ref.tex);
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.lru);
    map_.erase(it);
  }
  std::size_t bytes = static_cast<std::size_t>(ref.w) * ref.h * 4;
  lru_.push_front(key);
  map_[key] = {ref, bytes, lru_.begin()};
  bytes_ += bytes;
  while (map_.size() > 1 && (map_.size() > maxEntries_ || bytes_ > maxBytes_)) {
    auto old = map_.find(lru_.back());
    SDL_DestroyTexture(old->second.ref.tex);
    bytes_ -= old->second.bytes;
    map_.erase(old);
    lru_.pop_back();
  }
  return ref;
}

void TextureCache::Clear() {
  for (auto& [k, e] : map_) SDL_DestroyTexture(e.ref.tex);
  map_.clear();
  lru_.clear();
  bytes_ = 0;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxSprites = 1024, kMaxSpriteBytes = 192u << 20;
constexpr std::size_t kMaxLabels = 768, kMaxLabelBytes = 96u << 20;
constexpr int kMaxRaster = 4096;

// Raster sizes go in quarter-octave steps: a sprite animated in scale reuses a few rasters, each at most
// 19% larger than drawn.
int sizeStep(float scale) {
  return static_cast<int>(std::ceil(std::log2(std::max(scale, 1e-3f)) * 4.f - 1e-3f));
}
float stepScale(int step) { return std::exp2(static_cast<float>(step) / 4.f); }

HAlign hAlign(TextAlign a) {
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

int vAlign(TextAlign a) {  // 0 top, 1 middle, 2 bottom
  switch (a) {
    case TextAlign::TopLeft:
    case TextAlign::Top:
    case TextAlign::TopRight:
      return 0;
    case TextAlign::BottomLeft:
    case TextAlign::Bottom:
    case TextAlign::BottomRight:
      return 2;
    default:
      return 1;
  }
}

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

}  // namespace

Painter::Painter(SDL_Renderer* r)
    : r_(r),
      sprites_(kMaxSprites, kMaxSpriteBytes),
      labels_(kMaxLabels, kMaxLabelBytes),
      solids_(256, 32u << 20) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Painter::~Painter() { Clear(); }

void Painter::Clear() {
  sprites_.Clear();
  labels_.Clear();
  solids_.Clear();
  if (dot_.tex) SDL_DestroyTexture(dot_.tex);
  dot_ = {};
}

TextureRef Painter::upload(SDL_Surface* s) {
  if (!s) return {};
  // A full-bleed picture whose only translucency is the anti-aliasing of its outer edge counts as
  // opaque, so it is copied rather than blended.
  bool opaque = s->format->format == SDL_PIXELFORMAT_ARGB8888;
  Uint32 minAlpha = 255;
  for (int y = 0; y < s->h && opaque; ++y) {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) minAlpha = std::min(minAlpha, row[x] >> 24);
    if (minAlpha < 240) opaque = false;
  }
  if (opaque && minAlpha < 255)
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  if (!t) {
    Log::Warn(std::string("draw: texture upload failed: ") + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return {t, s->w, s->h, opaque};
}

float Painter::pixelsPerUnit(const Affine& m) const {
  Vec2 s = m.scale();
  return view_.scale * std::max(std::fabs(s.x), std::fabs(s.y));
}

void Painter::Draw(Node* root, const View& view) {
  // Rasters belong to the data folder they came from.
  if (auto dir = Resources::Get().DataDir(); dir != dataDir_) {
    if (!dataDir_.empty()) Clear();
    dataDir_ = dir;
  }
  view_ = view;
  stats_.items = 0;
  SDL_RenderSetClipRect(r_, nullptr);
  clipSet_ = false;
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  const SDL_Rect canvas = view_.CanvasRect();
  for (const DrawItem& it : BuildDrawList(root)) {
    if (it.alpha <= 0) continue;
    // Nothing spills onto the letterbox bars. An item clipped to nothing is skipped: SDL reads an empty
    // clip rect as "no clipping".
    SDL_Rect c = canvas;
    if (it.clip) {
      SDL_Rect m = view_.PixelRect(*it.clip), out;
      if (!SDL_IntersectRect(&c, &m, &out)) continue;
      c = out;
    }
    if (!clipSet_ || std::memcmp(&c, &clip_, sizeof c) != 0) {
      SDL_RenderSetClipRect(r_, &c);
      clip_ = c;
      clipSet_ = true;
    }
    ++stats_.items;
    if (auto* im = dynamic_cast<const Image*>(it.what))
      drawImage(it, *im);
    else if (auto* tx = dynamic_cast<const Text*>(it.what))
      drawText(it, *tx);
    else if (auto* pe = dynamic_cast<const ParticleEffect*>(it.what))
      drawParticles(it, *pe);
  }
  SDL_RenderSetClipRect(r_, nullptr);
  clipSet_ = false;
}

// --- geometry --------------------------------------------------------------------------------------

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
  batchOpaque_ = batchOpaque_ && a.color.a == 255 && b.color.a == 255 && c.color.a == 255;
  // Vertices of their own: triangles that share none are never mistaken for half a rectangle.
  int base = static_cast<int>(verts_.size());
  verts_.push_back(a);
  verts_.push_back(b);
  verts_.push_back(c);
  idx_.insert(idx_.end(), {base, base + 1, base + 2});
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
  *w = static_cast<int>(q.box.w);
  *h = static_cast<int>(q.box.h);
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
      int base = static_cast<int>(verts_.size());
      verts_.push_back({{x0, y0}, col, {tl.x, tl.y}});
      verts_.push_back({{x1, y0}, col, {tr.x, tr.y}});
      verts_.push_back({{x1, y1}, col, {br.x, br.y}});
      verts_.push_back({{x0, y1}, col, {bl.x, bl.y}});
      idx_.insert(idx_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      batchOpaque_ = batchOpaque_ && col.a == 255;
      return;
    }
  }
  SDL_Vertex v[4];
  for (int k = 0; k < 4; ++k) v[k] = {{q.p[k].x, q.p[k].y}, col, {tex[k].x, tex[k].y}};
  addTriangle(v[0], v[1], v[2]);
  addTriangle(v[0], v[2], v[3]);
}

void Painter::begin(const TextureRef& tex) {
  maxTriangleArea_ = kTriangleBudget / static_cast<float>(std::max({256, tex.w, tex.h}));
}

void Painter::flush(const TextureRef& tex) {
  if (!idx_.empty()) {
    // Opaque texels under an opaque tint are copied, not blended: a full-screen backdrop costs a
    // fraction of a blended one in software.
    if (tex.tex)
      SDL_SetTextureBlendMode(tex.tex, tex.opaque && batchOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r_, tex.tex, verts_.data(), static_cast<int>(verts_.size()), idx_.data(),
                       static_cast<int>(idx_.size()));
  }
  verts_.clear();
  idx_.clear();
  batchOpaque_ = true;
}

void Painter::triangles(const Affine& m, const TextureRef& tex, const std::vector<Vert>& v,
                        const std::vector<int>& idx, Color c) {
  SDL_Color col = ToSdl(c);
  if (col.a == 0 || v.empty()) return;
  std::vector<SDL_Vertex> px(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    Vec2 p = view_.ToPixel(m.apply(v[i].local));
    px[i] = {{p.x, p.y}, col, {v[i].uv.x, v[i].uv.y}};
  }
  begin(tex);
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) addTriangle(px[idx[i]], px[idx[i + 1]], px[idx[i + 2]]);
  flush(tex);
}

void Painter::quad(const Affine& m, const TextureRef& tex, Rect r, Rect uv, Color c) {
  SDL_Color col = ToSdl(c);
  if (col.a == 0) return;
  if (!tex.tex) {
    Projected q = project(m, r);
    if (q.upright && software_ && q.box.w * q.box.h >= 256) {
      // SDL's software fill streams past the cache and is slow on small boxes, and its blended fill
      // slower still; a box-sized texture of the colour is copied or blended one to one instead.
      char key[64];
      std::snprintf(key, sizeof key, "%02x%02x%02x%02x:%dx%d", col.r, col.g, col.b, col.a,
                    static_cast<int>(q.box.w), static_cast<int>(q.box.h));
      TextureRef solid = solids_.Get(key);
      if (!solid) {
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(q.box.w), static_cast<int>(q.box.h),
                                                    32, SDL_PIXELFORMAT_ARGB8888));
        if (s) {
          SDL_FillRect(s.get(), nullptr,
                       (Uint32(col.a) << 24) | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b);
          if (TextureRef up = upload(s.get())) solid = solids_.Put(key, up);
        }
      }
      if (solid) {
        begin(solid);
        addQuad(m, r, {0, 0, 1, 1}, {255, 255, 255, 255});
        flush(solid);
        return;
      }
    }
    // Plain colour boxes are filled directly: SDL would blend even an opaque one.
    if (q.upright) {
      SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
      SDL_SetRenderDrawBlendMode(r_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderFillRectF(r_, &q.box);
      return;
    }
  }
  begin(tex);
  addQuad(m, r, uv, col);
  flush(tex);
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
  std::vector<float> ts{0.f};
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    float t = std::fmod((corner - start) * dir + 720.f, 360.f);
    if (t > 0 && t < sweep) ts.push_back(t);
  }
  ts.push_back(sweep);
  std::sort(ts.begin(), ts.end());
  std::vector<Vert> v{{local(0.5f, 0.5f), tc(0.5f, 0.5f)}};
  for (float t : ts) {
    float phi = (start + dir * t) * kPi / 180.f;
    float sx = std::sin(phi), sy = std::cos(phi);
    float k = 1.f / std::max(std::fabs(sx), std::fabs(sy));
    float fu = 0.5f + 0.5f * sx * k, fv = 0.5f + 0.5f * sy * k;
    v.push_back({local(fu, fv), tc(fu, fv)});
  }
  std::vector<int> idx;
  for (std::size_t i = 1; i + 1 < v.size(); ++i)
    idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
  triangles(it.matrix, tex, v, idx, c);
}

// --- sprites ---------------------------------------------------------------------------------------

TextureRef Painter::Texture(const std::string& key, float pxW, float pxH, bool exact) {
  const ImageStore::Info* info = ImageStore::Get().Find(key);
  if (!info || info->w <= 0 || info->h <= 0) return {};
  std::string ckey = key;
  int width = info->w;
  int W = static_cast<int>(pxW), H = static_cast<int>(pxH);
  exact = exact && W > 0 && H > 0 && W <= kMaxRaster && H <= kMaxRaster;
  if (exact) {
    ckey += '#';
    ckey += std::to_string(W);
    ckey += 'x';
    ckey += std::to_string(H);
    if (auto t = sprites_.Get(ckey)) return t;
    ++stats_.spriteMisses;
    // Rasterised at least as large as drawn in both directions, then resampled to the box once.
    float need = std::max(static_cast<float>(W) / info->w, static_cast<float>(H) / info->h);
    SurfacePtr s = ImageStore::Get().Load(key, std::max(1, static_cast<int>(std::ceil(info->w * need))));
    if (s && (s->w != W || s->h != H)) s = ScaleSurface(s.get(), W, H);
    TextureRef t = upload(s.get());
    if (!t) return {};
    return sprites_.Put(ckey, t);
  }
  if (info->svg) {
    float need = std::max(pxW / info->w, pxH / info->h);
    float maxScale = static_cast<float>(kMaxRaster) / std::max(info->w, info->h);
    int step = sizeStep(std::clamp(need, 1.f / 64.f, maxScale));
    width = std::clamp(static_cast<int>(std::ceil(info->w * stepScale(step))), 1, kMaxRaster);
    ckey += '@';
    ckey += std::to_string(step);
  }
  if (auto t = sprites_.Get(ckey)) return t;
  ++stats_.spriteMisses;
  SurfacePtr s = ImageStore::Get().Load(key, width);
  TextureRef t = upload(s.get());
  if (!t) return {};
  return sprites_.Put(ckey, t);
}

TextureRef Painter::glyph(const std::string& name, const SpriteDef& d, int pxW, int pxH, bool exact) {
  int box = std::max(1, static_cast<int>(std::lround(std::min(pxW, pxH) * d.scale)));
  int step = sizeStep(static_cast<float>(box));
  std::string ckey = "glyph:";
  ckey += name;
  ckey += exact ? '#' : '@';
  ckey += std::to_string(exact ? box : step);
  if (auto t = sprites_.Get(ckey)) return t;
  ++stats_.spriteMisses;
  Fonts& fonts = Fonts::Get();
  int face = fonts.FaceByName(d.font);
  if (face < 0) face = fonts.PrimaryFace(false);
  int target = std::min(kMaxRaster, exact ? box : static_cast<int>(std::ceil(stepScale(step))));
  SurfacePtr s = RenderGlyphs(d.glyph, face, target);
  if (!s) return {};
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
  TextureRef t = upload(s.get());
  if (!t) return {};
  return sprites_.Put(ckey, t);
}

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
  dot_ = upload(s.get());
  return dot_;
}

void Painter::drawImage(const DrawItem& it, const Image& im) {
  Color c = im.color;
  c.a *= it.alpha;
  if (c.a <= 0.f) return;
  drawSprite(it, im.sprite, it.node->localRect(), c, &im);
}

void Painter::drawSprite(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* im) {
  if (r.w == 0 || r.h == 0) return;
  if (key.empty()) {
    drawFilled(it, TextureRef{}, r, {0, 0, 1, 1}, c, im);
    return;
  }
  const SpriteDef* d = SpriteCatalog::Get().Find(key);
  if (d && d->kind == SpriteDef::Kind::Glyph) {
    if (!d->texture.empty()) {
      if (const float* b = SpriteCatalog::Get().BorderOf(d->texture))
        drawSliced(it, d->texture, b, r, c);
      else
        drawTextureKey(it, d->texture, r, c, nullptr, false);
    }
    float ppu = pixelsPerUnit(it.matrix);
    int w = 0, h = 0;
    bool exact = exactSize(it.matrix, r, &w, &h);
    if (!exact) w = static_cast<int>(std::fabs(r.w) * ppu), h = static_cast<int>(std::fabs(r.h) * ppu);
    TextureRef g = glyph(key, *d, w, h, exact);
    if (!g) return;
    float gw = g.w / ppu, gh = g.h / ppu;  // an exact raster is drawn at its own size
    if (!exact) {
      float k = std::min(std::fabs(r.w), std::fabs(r.h)) * d->scale / std::max(g.w, g.h);
      gw = g.w * k, gh = g.h * k;
    }
    Rect gr{r.x + (r.w - gw) / 2, r.y + (r.h - gh) / 2, gw, gh};
    quad(it.matrix, g, gr, {0, 0, 1, 1}, c);
    return;
  }
  std::string tkey = d ? d->texture : key;
  if (!ImageStore::Get().Find(tkey)) {
    WarnMissingSprite(key);
    drawFilled(it, TextureRef{}, r, {0, 0, 1, 1}, c, im);
    return;
  }
  bool plain = !im || im->fillMethod == FillMethod::None;
  if (d && d->sliced() && plain)
    drawSliced(it, tkey, d->border, r, c);
  else
    drawTextureKey(it, tkey, r, c, im, im && im->preserveAspect);
}

void Painter::drawTextureKey(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* fill,
                             bool preserveAspect) {
  const ImageStore::Info* info = ImageStore::Get().Find(key);
  if (!info) return;
  if (preserveAspect && info->w > 0 && info->h > 0) {
    float k = std::min(r.w / info->w, r.h / info->h);
    float w = info->w * k, h = info->h * k;
    r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
  }
  float ppu = pixelsPerUnit(it.matrix);
  int w = 0, h = 0;
  bool exact = exactSize(it.matrix, r, &w, &h);
  TextureRef t = exact ? Texture(key, w, h, true) : Texture(key, std::fabs(r.w) * ppu, std::fabs(r.h) * ppu);
  if (!t) return;
  drawFilled(it, t, r, {0, 0, 1, 1}, c, fill);
}

void Painter::drawSliced(const DrawItem& it, const std::string& key, const float border[4], Rect r, Color c) {
  const ImageStore::Info* info = ImageStore::Get().Find(key);
  if (!info || info->w <= 0 || info->h <= 0) return;
  float ppu = pixelsPerUnit(it.matrix);
  int pw = 0, ph = 0;
  if (exactSize(it.matrix, r, &pw, &ph)) {
    // Upright and unscaled: the panel is composed once at its drawn size and copied one to one.
    char tag[96];
    std::snprintf(tag, sizeof tag, "#9:%dx%d:%g,%g,%g,%g", pw, ph, border[0], border[1], border[2],
                  border[3]);
    std::string ckey = key + tag;
    TextureRef t = sprites_.Get(ckey);
    if (!t) {
      ++stats_.spriteMisses;
      SurfacePtr src = ImageStore::Get().Load(key, std::max(1, static_cast<int>(std::lround(info->w * ppu))));
      if (!src) return;
      int sb[4], db[4];
      float fit[2] = {std::min(1.f, pw / std::max(1e-3f, (border[0] + border[1]) * ppu)),
                      std::min(1.f, ph / std::max(1e-3f, (border[2] + border[3]) * ppu))};
      for (int k = 0; k < 4; ++k) {
        sb[k] = static_cast<int>(
            std::lround(border[k] / (k < 2 ? info->w : info->h) * (k < 2 ? src->w : src->h)));
        db[k] = static_cast<int>(std::lround(border[k] * ppu * fit[k / 2]));
      }
      SurfacePtr s = sliceSurface(src.get(), sb, db, pw, ph);
      TextureRef up = upload(s.get());
      if (!up) return;
      t = sprites_.Put(ckey, up);
    }
    quad(it.matrix, t, r, {0, 0, 1, 1}, c);
    return;
  }
  // Borders are drawn at their own size in reference px, so raster the image at the pixel scale.
  TextureRef t = Texture(key, info->w * ppu, info->h * ppu);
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
  const float us[4] = {0, border[0] / info->w, 1 - border[1] / info->w, 1};
  const float vs[4] = {1, 1 - border[3] / info->h, border[2] / info->h, 0};  // texture y runs down
  SDL_Color col = ToSdl(c);
  if (col.a == 0) return;
  begin(t);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      addQuad(it.matrix, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
              {us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]}, col);
    }
  flush(t);
}

// --- text and particles ----------------------------------------------------------------------------

TextureRef Painter::Label(const Text& t, float rectW, const View& view) {
  LabelStyle st;
  st.px = std::max(1, static_cast<int>(std::lround(t.fontSize * view.scale)));
  SDL_Color col = ToSdl(t.color);
  st.color = {col.r, col.g, col.b, 255};
  st.bold = t.bold;
  st.wrapWidth = t.wrap && rectW > 0 ? std::max(1, static_cast<int>(std::lround(rectW * view.scale))) : 0;
  st.align = hAlign(t.alignment);
  st.lineSpacing = t.lineSpacing;
  char head[160];
  std::snprintf(head, sizeof head, "%d|%02x%02x%02x|%d|%d|%d|%.3f|%.4f|", st.px, col.r, col.g, col.b,
                st.bold ? 1 : 0, st.wrapWidth, static_cast<int>(st.align), st.lineSpacing, view.scale);
  std::string key = head + Fonts::Get().language() + "|" + t.text;
  if (auto hit = labels_.Get(key)) {
    ++stats_.labelHits;
    return hit;
  }
  ++stats_.labelMisses;
  SurfacePtr s = RenderLabel(t.text, st);
  TextureRef ref = upload(s.get());
  if (!ref) return {};
  return labels_.Put(key, ref);
}

void Painter::drawText(const DrawItem& it, const Text& t) {
  if (t.text.empty()) return;
  float alpha = t.color.a * it.alpha;
  if (alpha <= 0.f) return;
  Rect r = it.node->localRect();
  TextureRef tex = Label(t, r.w, view_);
  if (!tex) return;
  float lw = tex.w / view_.scale, lh = tex.h / view_.scale;
  HAlign h = hAlign(t.alignment);
  int v = vAlign(t.alignment);
  float x = h == HAlign::Left ? r.x : h == HAlign::Right ? r.xMax() - lw : r.x + (r.w - lw) / 2;
  float y = v == 0 ? r.yMax() - lh : v == 2 ? r.y : r.y + (r.h - lh) / 2;
  // Whole pixels for upright unscaled labels, so the texture is copied one to one and stays sharp.
  const Affine& m = it.matrix;
  if (m.b == 0 && m.c == 0 && std::fabs(m.a - 1) < 1e-4f && std::fabs(m.d - 1) < 1e-4f) {
    Vec2 p = view_.ToPixel(m.apply({x, y + lh}));
    Vec2 snapped{std::round(p.x), std::round(p.y)};
    Vec2 back = view_.ToCanvas(snapped);
    Vec2 local = m.inverse().apply(back);
    x = local.x;
    y = local.y - lh;
  }
  quad(m, tex, {x, y, lw, lh}, {0, 0, 1, 1}, {1, 1, 1, alpha});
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
      tex = glyph(pe.sprite, *d, static_cast<int>(maxSize / d->scale), static_cast<int>(maxSize / d->scale),
                  false);
    } else {
      std::string key = d ? d->texture : pe.sprite;
      if (ImageStore::Get().Find(key))
        tex = Texture(key, maxSize, maxSize);
      else
        WarnMissingSprite(pe.sprite);
    }
  }
  if (!tex) tex = softDot();
  if (!tex) return;
  // One batch for the whole effect; each particle keeps its own colour.
  begin(tex);
  for (const auto& p : ps) {
    float t = p.life > 0 ? std::clamp(p.age / p.life, 0.f, 1.f) : 1.f;
    Color c = Lerp(pe.startColor, pe.endColor, t);
    c.a *= it.alpha;
    SDL_Color col = ToSdl(c);
    if (col.a == 0 || p.size <= 0) continue;
    float h = p.size / 2;
    addQuad(it.matrix * Affine::TRS(p.pos, p.rotation, {1, 1}), {-h, -h, p.size, p.size}, {0, 0, 1, 1}, col);
  }
  flush(tex);
}

}  // namespace eng::sdl
