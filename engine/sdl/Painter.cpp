#include "engine/sdl/Painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <typeinfo>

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

namespace {

constexpr std::size_t kMaxSprites = 1024, kMaxLabels = 768, kMaxSolids = 256;
constexpr int kMaxRaster = 4096;

// Kinds of raster, for their keys.
enum RasterKind { kExact = 1, kStep, kNatural, kSliced, kGlyphExact, kGlyphStep, kSolid, kBaked };

// Raster sizes go in quarter-octave steps: a sprite animated in scale reuses a few rasters, each at most
// 19% larger than drawn.
int sizeStep(float scale) {
  return static_cast<int>(std::ceil(std::log2(std::max(scale, 1e-3f)) * 4.f - 1e-3f));
}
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

}  // namespace

namespace {

bool intersects(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool contains(const SDL_Rect& outer, const SDL_Rect& in) {
  return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w &&
         in.y + in.h <= outer.y + outer.h;
}
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Painter::Painter(SDL_Renderer* r, SDL_Surface* target)
    : r_(r), sprites_(kMaxSprites, 0), solids_(kMaxSolids, 0), labels_(kMaxLabels, 0) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  target_ = target;
  soft_ = software_ && static_cast<bool>(framePixels());
  SetCacheBudget(kDefaultCacheBytes);
}

Painter::~Painter() { Clear(); }

void Painter::SetCacheBudget(std::size_t bytes) {
  bytes = std::max<std::size_t>(bytes, 8u << 20);
  sprites_.SetBounds(kMaxSprites, bytes / 8 * 5);
  labels_.SetBounds(kMaxLabels, bytes / 8 * 2);
  solids_.SetBounds(kMaxSolids, bytes / 8);
}

void Painter::Clear() {
  sprites_.Clear();
  labels_.Clear();
  solids_.Clear();
  labelMemo_.clear();
  itemMemo_.clear();
  cur_.clear();
  prev_.clear();
  dot_.Destroy();
  dot_ = {};
  base_.reset();
  baseKnown_ = false;
  baseDirty_.clear();
  full_ = true;
}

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
    if (minAlpha < 240) opaque = false;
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

float Painter::pixelsPerUnit(const Affine& m) const {
  Vec2 s = m.scale();
  return view_.scale * std::max(std::fabs(s.x), std::fabs(s.y));
}

void Painter::Draw(Node* root, const View& view, bool all) {
  ++frameNo_;
  // Rasters belong to the data folder and the entries they came from.
  std::uint64_t sources = Resources::Get().DataDirVersion() * 1000003u +
                          ImageStore::Get().generation() * 131u + SpriteCatalog::Get().generation();
  if (sources != dataDir_) {
    if (dataDir_) Clear();
    dataDir_ = sources;
  }
  view_ = view;
  if (!(view == drawnView_)) full_ = true;

  // 1. Record the frame. The last frame's primitives are taken over only while every texture they
  // name is alive: no eviction since they were recorded.
  std::swap(cur_, prev_);
  cur_.clear();
  stats_.items = 0;
  bool reuse = !full_ && evictionCount() == evictionsBefore_;
  evictionsBefore_ = evictionCount();
  sprites_.SetDeferred(true);
  labels_.SetDeferred(true);
  solids_.SetDeferred(true);
  BuildDrawList(root, items_);
  memoShift_ = 0;
  const SDL_Rect canvas = view_.CanvasRect();
  for (const DrawItem& it : items_) {
    if (it.alpha <= 0) continue;
    // Nothing spills onto the letterbox bars; an item clipped to nothing is skipped.
    SDL_Rect c = canvas;
    if (it.clip) {
      SDL_Rect m = view_.PixelRect(*it.clip), out;
      if (!SDL_IntersectRect(&c, &m, &out)) continue;
      c = out;
    }
    ++stats_.items;
    itemClip_ = c;
    recordItem(it, reuse);
  }
  stats_.prims = cur_.prims.size();

  // 2. Draw all of it, or only what changed.
  stats_.calls = 0;
  stats_.basePixels = 0;
  stats_.areas = 0;
  bool whole = all || full_ || !software_ || (!soft_ && !findChanges());

  stats_.fullFrame = whole;
  // A frame that could not be drawn (no window surface just now) leaves the next one to draw all.
  bool drawn = true;
  if (soft_) {
    drawn = drawPixels(whole);
  } else if (whole) {
    SDL_RenderSetClipRect(r_, nullptr);
    clipSet_ = false;
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    submit(nullptr);
    stats_.redrawnPixels = static_cast<std::uint64_t>(view_.pixelW) * view_.pixelH;
  } else {
    stats_.redrawnPixels = 0;
    for (const SDL_Rect& d : dirty_) {
      setClip(d);
      SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(r_, &d);
      submit(&d);
      stats_.redrawnPixels += static_cast<std::uint64_t>(d.w) * d.h;
    }
  }
  if (!soft_) {
    SDL_RenderSetClipRect(r_, nullptr);
    clipSet_ = false;
  }
  full_ = !drawn;
  drawnView_ = view;
  sprites_.SetDeferred(false);
  labels_.SetDeferred(false);
  solids_.SetDeferred(false);
  sprites_.Bury();
  labels_.Bury();
  solids_.Bury();

  // Look-ups of labels and items not drawn for ten seconds are forgotten (never those of the last
  // frame, which the next one compares with).
  if (frameNo_ % 600 == 0) {
    std::erase_if(labelMemo_, [this](const auto& e) { return e.second.seen + 600 < frameNo_; });
    std::erase_if(itemMemo_, [this](const auto& e) { return e.second.frame + 600 < frameNo_; });
  }
}

void Painter::recordItem(const DrawItem& it, bool reuse) {
  ItemInputs in;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  in.matrix = it.matrix;
  in.rect = it.rect;
  in.alpha = it.alpha;
  in.clip = itemClip_;
  const std::string* str = nullptr;
  bool moving = false;
  // The three drawn kinds have no subclasses: their type is compared, not searched.
  const std::type_info& type = typeid(*it.what);
  if (type == typeid(Image)) {
    auto* im = static_cast<const Image*>(it.what);
    in.kind = 1;
    in.color = im->color;
    in.fillMethod = static_cast<int>(im->fillMethod);
    in.fillAmount = im->fillAmount;
    in.fillOrigin = im->fillOrigin;
    in.clockwise = im->fillClockwise;
    in.preserveAspect = im->preserveAspect;
    str = &im->sprite;
  } else if (type == typeid(Text)) {
    auto* tx = static_cast<const Text*>(it.what);
    in.kind = 2;
    in.color = tx->color;
    in.fontSize = tx->fontSize;
    in.alignment = static_cast<int>(tx->alignment);
    in.lineSpacing = tx->lineSpacing;
    in.bold = tx->bold;
    in.wrap = tx->wrap;
    str = &tx->text;
  } else if (type == typeid(ParticleEffect)) {
    in.kind = 3;
    moving = !static_cast<const ParticleEffect*>(it.what)->particles().empty();
  } else {
    return;
  }
  // Mostly the item at this place last frame, found without hashing.
  const int index = static_cast<int>(cur_.items.size());
  ItemMemo* memo = nullptr;
  bool fresh = false;
  if (int j = index + memoShift_;
      j >= 0 && j < static_cast<int>(prev_.items.size()) && prev_.items[j].memo->what == it.what)
    memo = prev_.items[j].memo;
  if (!memo) {
    auto [slot, added] = itemMemo_.try_emplace(it.what);
    memo = &slot->second;
    fresh = added;
    memo->what = it.what;
    if (!fresh && memo->frame + 1 == frameNo_) memoShift_ = memo->index - index;
  }
  ItemMemo& m = *memo;
  ItemRec rec{&m, static_cast<int>(cur_.prims.size()), 0, -1, m.p0, m.pn, true};
  if (!fresh && m.frame + 1 == frameNo_) rec.oldIndex = m.index;
  bool same = reuse && rec.oldIndex >= 0 && !moving && std::memcmp(&in, &m.in, sizeof in) == 0 &&
              (!str || *str == m.str) && (in.kind != 2 || m.lang == Fonts::Get().language());
  if (same) {
    // The last frame's primitives, as they were; their vertices and indices follow one another.
    if (m.pn > 0) {
      const Prim &first = prev_.prims[m.p0], &last = prev_.prims[m.p0 + m.pn - 1];
      int dv = static_cast<int>(cur_.verts.size()) - first.v0,
          di = static_cast<int>(cur_.idx.size()) - first.i0;
      cur_.verts.insert(cur_.verts.end(), prev_.verts.begin() + first.v0,
                        prev_.verts.begin() + last.v0 + last.vn);
      cur_.idx.insert(cur_.idx.end(), prev_.idx.begin() + first.i0, prev_.idx.begin() + last.i0 + last.in);
      for (int k = m.p0; k < m.p0 + m.pn; ++k) {
        Prim& p = cur_.prims.emplace_back(prev_.prims[k]);
        p.item = index;
        p.v0 += dv;
        p.i0 += di;
      }
    }
    rec.changed = false;
  } else {
    what_ = it.what;
    sub_ = 0;
    if (in.kind == 1)
      drawImage(it, *static_cast<const Image*>(it.what));
    else if (in.kind == 2)
      drawText(it, *static_cast<const Text*>(it.what));
    else
      drawParticles(it, *static_cast<const ParticleEffect*>(it.what));
    m.in = in;
    if (str && *str != m.str) m.str = *str;
    if (in.kind == 2 && m.lang != Fonts::Get().language()) m.lang = Fonts::Get().language();
  }
  rec.pn = static_cast<int>(cur_.prims.size()) - rec.p0;
  m.frame = frameNo_;
  m.index = index;
  m.p0 = rec.p0;
  m.pn = rec.pn;
  cur_.items.push_back(rec);
}

// --- comparing frames and drawing ------------------------------------------------------------------

bool Painter::sameAsBefore(const Prim& p, const Prim& q) const {
  if (p.texId != q.texId || p.tex != q.tex || p.pixels != q.pixels || p.blend != q.blend ||
      p.fill != q.fill || p.exact != q.exact || p.vn != q.vn || p.in != q.in || !sameRect(p.clip, q.clip) ||
      !sameRect(p.bounds, q.bounds))
    return false;
  if (p.fill)
    return std::memcmp(&p.color, &q.color, sizeof p.color) == 0 &&
           std::memcmp(&p.box, &q.box, sizeof p.box) == 0;
  return std::memcmp(&cur_.verts[p.v0], &prev_.verts[q.v0], sizeof(SDL_Vertex) * p.vn) == 0 &&
         std::memcmp(&cur_.idx[p.i0], &prev_.idx[q.i0], sizeof(int) * p.in) == 0;
}

void Painter::addRect(std::vector<SDL_Rect>& rects, SDL_Rect r) {
  if (r.w <= 0 || r.h <= 0) return;
  // Overlapping areas become one, so nothing is drawn twice.
  for (std::size_t i = 0; i < rects.size();) {
    if (intersects(rects[i], r)) {
      r = unite(r, rects[i]);
      rects[i] = rects.back();
      rects.pop_back();
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(r);
  if (rects.size() > 32) {
    SDL_Rect all = rects[0];
    for (const SDL_Rect& d : rects) all = unite(all, d);
    rects.clear();
    rects.push_back(all);
  }
}

void Painter::dirtyPrims(const Frame& f, int p0, int pn) {
  for (int k = p0; k < p0 + pn; ++k) addDirty(f.prims[k].bounds);
}

bool Painter::findChanges() {
  dirty_.clear();
  int latest = -1;
  for (ItemRec& r : cur_.items) {
    // Drawn earlier than before relative to an item already seen: the stacking changed where the
    // two overlap, which lies inside this one.
    bool reordered = r.oldIndex >= 0 && r.oldIndex < latest;
    latest = std::max(latest, r.oldIndex);
    r.differs = true;
    if (r.oldIndex < 0) {
      dirtyPrims(cur_, r.p0, r.pn);
      continue;
    }
    r.differs = false;
    if (!r.changed && !reordered) continue;
    bool same = !reordered && r.pn == r.oldPn;
    for (int k = 0; same && k < r.pn; ++k)
      same = sameAsBefore(cur_.prims[r.p0 + k], prev_.prims[r.oldP0 + k]);
    if (same) continue;
    r.differs = true;
    dirtyPrims(cur_, r.p0, r.pn);
    dirtyPrims(prev_, r.oldP0, r.oldPn);
  }
  // Items gone since the last frame.
  for (const ItemRec& r : prev_.items)
    if (r.memo->frame != frameNo_) dirtyPrims(prev_, r.p0, r.pn);
  // Drawing the pixels itself, the painter resamples the same wherever an area starts, and a
  // redrawn area over the base costs little however large it is.
  if (soft_) return true;
  // SDL resamples a scaled copy from where the clip starts, so one cut by an area would show a seam:
  // such primitives are drawn again whole.
  for (int pass = 0;; ++pass) {
    bool grew = false;
    for (const Prim& p : cur_.prims) {
      if (p.exact) continue;
      for (const SDL_Rect& d : dirty_)
        if (intersects(p.bounds, d) && !contains(d, p.bounds)) {
          addDirty(p.bounds);
          grew = true;
          break;
        }
    }
    if (!grew) break;
    if (pass == 4) return false;
  }
  std::uint64_t area = 0;
  for (const SDL_Rect& d : dirty_) area += static_cast<std::uint64_t>(d.w) * d.h;
  const SDL_Rect canvas = view_.CanvasRect();
  return area * 2 < static_cast<std::uint64_t>(canvas.w) * canvas.h;
}

void Painter::setClip(const SDL_Rect& c) {
  if (clipSet_ && sameRect(c, clip_)) return;
  SDL_RenderSetClipRect(r_, &c);
  clip_ = c;
  clipSet_ = true;
}

void Painter::submit(const SDL_Rect* region) {
  for (const Prim& p : cur_.prims) {
    SDL_Rect c = p.clip;
    if (region) {
      if (!intersects(p.bounds, *region)) continue;
      SDL_Rect out;
      if (!SDL_IntersectRect(&c, region, &out)) continue;
      c = out;
    }
    if (p.fill) {
      flushBatch();
      setClip(c);
      SDL_SetRenderDrawColor(r_, p.color.r, p.color.g, p.color.b, p.color.a);
      SDL_SetRenderDrawBlendMode(r_, p.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_RenderFillRectF(r_, &p.box);
      ++stats_.calls;
      continue;
    }
    if (batchOpen_ && (p.tex != batchTex_ || p.blend != batchBlend_ || !sameRect(c, batchClip_)))
      flushBatch();
    if (!batchOpen_) {
      batchOpen_ = true;
      batchTex_ = p.tex;
      batchBlend_ = p.blend;
      batchClip_ = c;
    }
    int base = static_cast<int>(batchVerts_.size());
    batchVerts_.insert(batchVerts_.end(), cur_.verts.begin() + p.v0, cur_.verts.begin() + p.v0 + p.vn);
    for (int k = 0; k < p.in; ++k) batchIdx_.push_back(base + cur_.idx[p.i0 + k]);
  }
  flushBatch();
}

void Painter::flushBatch() {
  if (!batchOpen_) return;
  batchOpen_ = false;
  setClip(batchClip_);
  // Opaque texels under an opaque tint are copied, not blended: a full-screen backdrop costs a
  // fraction of a blended one in software.
  SDL_BlendMode mode = batchBlend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  if (batchTex_)
    SDL_SetTextureBlendMode(batchTex_, mode);
  else
    SDL_SetRenderDrawBlendMode(r_, mode);
  SDL_RenderGeometry(r_, batchTex_, batchVerts_.data(), static_cast<int>(batchVerts_.size()),
                     batchIdx_.data(), static_cast<int>(batchIdx_.size()));
  ++stats_.calls;
  batchVerts_.clear();
  batchIdx_.clear();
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
  SDL_Rect b{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1, 0, 0};
  if (p.in > 0) {
    b.w = static_cast<int>(std::ceil(x1)) + 1 - b.x;
    b.h = static_cast<int>(std::ceil(y1)) + 1 - b.y;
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

void Painter::fillBox(const SDL_FRect& box, SDL_Color col) {
  SDL_Rect b{static_cast<int>(std::floor(box.x)), static_cast<int>(std::floor(box.y)), 0, 0};
  b.w = static_cast<int>(std::ceil(box.x + box.w)) - b.x;
  b.h = static_cast<int>(std::ceil(box.y + box.h)) - b.y;
  SDL_Rect in;
  if (!SDL_IntersectRect(&b, &itemClip_, &in)) return;
  Prim& p = cur_.prims.emplace_back();
  p.what = what_;
  p.sub = sub_++;
  p.item = static_cast<int>(cur_.items.size());
  p.fill = true;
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
      // slower still; a box-sized texture of the colour is copied or blended one to one instead.
      int w = static_cast<int>(q.box.w), h = static_cast<int>(q.box.h);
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
      if (solid) {
        exact_ = true;
        open(solid);
        addQuad(m, r, {0, 0, 1, 1}, {255, 255, 255, 255});
        close();
        return;
      }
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

// --- sprites ---------------------------------------------------------------------------------------

TextureRef Painter::Texture(const std::string& key, float pxW, float pxH, bool exact) {
  const ImageStore::Info* info = ImageStore::Get().Find(key);
  if (!info) return {};
  return raster(*info, pxW, pxH, exact);
}

TextureRef Painter::raster(const ImageStore::Info& info, float pxW, float pxH, bool exact) {
  if (info.w <= 0 || info.h <= 0) return {};
  const std::string& key = info.key;
  int W = static_cast<int>(pxW), H = static_cast<int>(pxH);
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
    width = std::clamp(static_cast<int>(std::ceil(info.w * stepScale(step))), 1, kMaxRaster);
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
  int box = std::max(1, static_cast<int>(std::lround(std::min(pxW, pxH) * d.scale)));
  int step = sizeStep(static_cast<float>(box));
  RasterKey ck{&d, nullptr, exact ? kGlyphExact : kGlyphStep, exact ? box : step, 0};
  if (auto t = sprites_.Get(ck)) return t;
  ++stats_.spriteMisses;
  SurfacePtr s =
      glyphSurface(d, std::min(kMaxRaster, exact ? box : static_cast<int>(std::ceil(stepScale(step)))));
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

namespace {

// A nine-sliced panel of w × h pixels, its borders drawn at ppu pixels per reference px (shrunk to fit).
SurfacePtr slicedPanel(const ImageStore::Info& info, const float border[4], int w, int h, float ppu) {
  SurfacePtr src = ImageStore::Get().Load(info.key, std::max(1, static_cast<int>(std::lround(info.w * ppu))));
  if (!src) return nullptr;
  int sb[4], db[4];
  float fit[2] = {std::min(1.f, w / std::max(1e-3f, (border[0] + border[1]) * ppu)),
                  std::min(1.f, h / std::max(1e-3f, (border[2] + border[3]) * ppu))};
  for (int k = 0; k < 4; ++k) {
    sb[k] = static_cast<int>(std::lround(border[k] / (k < 2 ? info.w : info.h) * (k < 2 ? src->w : src->h)));
    db[k] = static_cast<int>(std::lround(border[k] * ppu * fit[k / 2]));
  }
  return sliceSurface(src.get(), sb, db, w, h);
}

}  // namespace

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
  int box = std::max(1, static_cast<int>(std::lround(std::min(w, h) * d.scale)));
  if (SurfacePtr g = glyphSurface(d, std::min(kMaxRaster, box))) {
    SDL_Rect at{(w - g->w) / 2, (h - g->h) / 2, g->w, g->h};
    SDL_SetSurfaceBlendMode(g.get(), SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(g.get(), nullptr, base.get(), &at);
  }
  TextureRef t = upload(std::move(base));
  if (!t) return {};
  return sprites_.Put(ck, t);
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
  dot_ = upload(std::move(s));
  return dot_;
}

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
    if (!exact) w = static_cast<int>(std::fabs(r.w) * ppu), h = static_cast<int>(std::fabs(r.h) * ppu);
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
    RasterKey ck{&info, border, kSliced, pw, ph};
    TextureRef t = sprites_.Get(ck);
    if (!t) {
      ++stats_.spriteMisses;
      SurfacePtr s = slicedPanel(info, border, pw, ph, ppu);
      TextureRef up = upload(std::move(s));
      if (!up) return;
      t = sprites_.Put(ck, up);
    }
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

// --- text and particles ----------------------------------------------------------------------------

namespace {
bool sameStyle(const LabelStyle& a, const LabelStyle& b) {
  return a.px == b.px && a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
         a.color.a == b.color.a && a.bold == b.bold && a.wrapWidth == b.wrapWidth && a.align == b.align &&
         a.lineSpacing == b.lineSpacing && a.boxWidth == b.boxWidth && a.boxHeight == b.boxHeight &&
         a.valign == b.valign && a.minPx == b.minPx;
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

void Painter::drawParticles(const DrawItem& it, const ParticleEffect& pe) {
  const auto& ps = pe.particles();
  if (ps.empty()) return;
  TextureRef tex;
  float ppu = pixelsPerUnit(it.matrix);
  float maxSize = std::max(pe.sizeStart, pe.sizeEnd) * ppu;
  if (!pe.sprite.empty()) {
    const SpriteDef* d = SpriteCatalog::Get().Find(pe.sprite);
    if (d && d->kind == SpriteDef::Kind::Glyph) {
      tex = glyph(*d, static_cast<int>(maxSize / d->scale), static_cast<int>(maxSize / d->scale), false);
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
