#pragma once
// Draws a scene's draw list with one SDL renderer.
//
//   Painter p(renderer);
//   p.Draw(root, View::Fit(w, h));   // every frame; then SDL_RenderPresent
//
// A frame is recorded first: every item becomes primitives (textured triangles or a filled box, each
// with its texture, clip and pixel bounds) in vectors kept between frames, so a steady frame
// allocates nothing. Rasters (sprites at their drawn size, nine-sliced panels, glyph tiles, labels)
// come from caches keyed by stable ids (the image's entry, the catalogue's entry, the label's
// component), bounded together by a budget (64 MiB unless its owner sets another).
//
// On a target that keeps its pixels between frames (SDL's software renderer: the driver's offscreen
// surface and a window drawn in software), only what changed is drawn again: the recorded frame is
// compared with the last one, and the areas of primitives that appeared, went, moved, changed or
// changed places are drawn again, clipped to those areas. A still screen draws nothing. There the
// painter draws the pixels itself (engine/sdl/SoftBlit.h, SDL's own rounding for copies and blends)
// and keeps a second frame, the base: everything that has not changed for a few frames, composed
// once. An area drawn again starts from the base and draws only what is moving over it, so a tile
// flying over a still board of stacked tiles costs a copy of the strip it crosses and the tile.
// A new size or Invalidate() draws the whole frame. An accelerated renderer draws every frame whole,
// through SDL, consecutive primitives with the same texture, blending and clip in one call (as does a
// software target in a pixel format the painter does not draw itself, which also draws whole frames
// when a change covers most of the screen).
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/sdl/SoftBlit.h"
#include "engine/sdl/Sprites.h"

namespace eng::sdl {

// The reference canvas letterboxed into a pixel area: uniform scale, centred.
struct View {
  int pixelW = static_cast<int>(kCanvasWidth), pixelH = static_cast<int>(kCanvasHeight);
  float scale = 1, offX = 0, offY = 0;

  static View Fit(int pixelW, int pixelH);
  // Canvas space (centre origin, y up, reference px) <-> pixels (top left origin, y down).
  Vec2 ToPixel(Vec2 c) const {
    return {offX + (c.x + kCanvasWidth / 2) * scale, offY + (kCanvasHeight / 2 - c.y) * scale};
  }
  Vec2 ToCanvas(Vec2 p) const {
    return {(p.x - offX) / scale - kCanvasWidth / 2, kCanvasHeight / 2 - (p.y - offY) / scale};
  }
  // The canvas's own area in pixels (the letterbox bars are outside it).
  SDL_Rect CanvasRect() const;
  // A canvas-space rect in pixels, rounded to whole pixels.
  SDL_Rect PixelRect(const Rect& canvas) const;
  bool operator==(const View&) const = default;
};

// A raster: an SDL texture, or where the painter draws the pixels itself, its pixels (ARGB8888).
struct TextureRef {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  bool opaque = false;   // no transparent texel: drawn without blending when the tint is opaque too
  std::uint32_t id = 0;  // unique per upload: a texture's address may be reused, its id never
  SDL_Surface* pixels = nullptr;
  explicit operator bool() const { return tex != nullptr || pixels != nullptr; }
  void Destroy() const {
    if (tex) SDL_DestroyTexture(tex);
    if (pixels) SDL_FreeSurface(pixels);
  }
};

// Textures by key with a least-recently-used bound on count and bytes.
template <class Key, class Hash = std::hash<Key>>
class BasicTextureCache {
 public:
  BasicTextureCache(std::size_t maxEntries, std::size_t maxBytes)
      : maxEntries_(maxEntries), maxBytes_(maxBytes) {}
  ~BasicTextureCache() {
    defer_ = false;
    Clear();
    Bury();
  }
  BasicTextureCache(const BasicTextureCache&) = delete;
  BasicTextureCache& operator=(const BasicTextureCache&) = delete;
  // Null ref when absent; a hit becomes the most recent.
  TextureRef Get(const Key& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second.ref;
  }
  // Takes ownership; evicts the oldest entries over the bounds (never the one just added).
  TextureRef Put(const Key& key, TextureRef ref) {
    if (auto it = map_.find(key); it != map_.end()) drop(it);
    std::size_t bytes = static_cast<std::size_t>(ref.w) * ref.h * 4;
    lru_.push_front(key);
    map_[key] = {ref, bytes, lru_.begin()};
    bytes_ += bytes;
    while (map_.size() > 1 && (map_.size() > maxEntries_ || bytes_ > maxBytes_)) drop(map_.find(lru_.back()));
    return ref;
  }
  void Clear() {
    for (auto& [k, e] : map_) destroy(e.ref);
    if (!map_.empty()) ++evictions_;
    map_.clear();
    lru_.clear();
    bytes_ = 0;
  }
  void SetBounds(std::size_t maxEntries, std::size_t maxBytes) {
    maxEntries_ = maxEntries, maxBytes_ = maxBytes;
    while (map_.size() > 1 && (map_.size() > maxEntries_ || bytes_ > maxBytes_)) drop(map_.find(lru_.back()));
  }
  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t maxBytes() const { return maxBytes_; }
  // Counts the textures evicted so far: a ref taken while it stays the same is still alive.
  std::uint64_t evictions() const { return evictions_; }
  // While deferred, evicted textures stay alive until Bury: a frame's draws recorded before an
  // eviction still find their textures when they are submitted.
  void SetDeferred(bool on) { defer_ = on; }
  void Bury() {
    for (const TextureRef& t : graveyard_) t.Destroy();
    graveyard_.clear();
  }

 private:
  struct Entry {
    TextureRef ref;
    std::size_t bytes;
    typename std::list<Key>::iterator lru;
  };
  void destroy(const TextureRef& t) {
    if (defer_)
      graveyard_.push_back(t);
    else
      t.Destroy();
  }
  void drop(typename std::unordered_map<Key, Entry, Hash>::iterator it) {
    destroy(it->second.ref);
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.lru);
    map_.erase(it);
    ++evictions_;
  }
  std::size_t maxEntries_, maxBytes_, bytes_ = 0;
  std::uint64_t evictions_ = 0;
  bool defer_ = false;
  std::vector<TextureRef> graveyard_;
  std::unordered_map<Key, Entry, Hash> map_;
  std::list<Key> lru_;
};
using TextureCache = BasicTextureCache<std::string>;

// A raster's key: what it is drawn from (an image's entry, a catalogue entry; stable until the data
// folder changes, when every raster goes), what kind of raster, and its size.
struct RasterKey {
  const void* from = nullptr;
  const void* with = nullptr;  // the border of a sliced panel
  int kind = 0, a = 0, b = 0;
  bool operator==(const RasterKey&) const = default;
};
struct RasterKeyHash {
  std::size_t operator()(const RasterKey& k) const {
    std::size_t h = std::hash<const void*>()(k.from) ^ (std::hash<const void*>()(k.with) << 1);
    return h ^ (std::size_t(k.kind) * 0x9E3779B97F4A7C15ull) ^ (std::size_t(k.a) << 20) ^
           (std::size_t(k.b) << 40) ^ std::size_t(k.b);
  }
};
using RasterCache = BasicTextureCache<RasterKey, RasterKeyHash>;

class Painter {
 public:
  // The caches' budget until SetCacheBudget: sprites, labels and solid boxes together.
  static constexpr std::size_t kDefaultCacheBytes = 64u << 20;

  // target: the surface a software renderer draws into, for the painter to draw its pixels itself (a
  // window's surface is found on its own); without one, everything goes through SDL's renderer.
  explicit Painter(SDL_Renderer* r, SDL_Surface* target = nullptr);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws the tree under root letterboxed in view: on a target that keeps its pixels, only what
  // changed since the last Draw; everything with all set (and always on other targets).
  void Draw(Node* root, const View& view, bool all = false);
  // The next Draw draws everything (the target lost its pixels: a new window surface, an expose).
  void Invalidate() { full_ = true; }
  // Splits the bytes (at least 8 MiB) over the caches (5/8 sprites, 2/8 labels, 1/8 solid boxes),
  // evicting at once. Whoever owns the settings hands it in; the painter reads none.
  void SetCacheBudget(std::size_t bytes);
  std::size_t cacheBytes() const { return sprites_.bytes() + labels_.bytes() + solids_.bytes(); }

  // The texture a label is drawn with at view's scale, for a label rect of rectW × rectH reference px
  // (a height of 0: unbounded).
  TextureRef Label(const Text& t, float rectW, const View& view, float rectH = 0);
  // The texture of a texture key for a draw of pxW × pxH pixels: exact, at that size (copied one to
  // one, the steady state of a screen); otherwise at least that size in quarter-octave steps, so a
  // sprite animated in scale or turned reuses a few rasters.
  TextureRef Texture(const std::string& key, float pxW, float pxH, bool exact = false);

  struct Stats {
    std::uint64_t labelHits = 0, labelMisses = 0, spriteMisses = 0;
    // Of the last frame: items, primitives, SDL draw calls (or the painter's own pixel operations),
    // pixels drawn again, whether all was.
    std::uint64_t items = 0, prims = 0, calls = 0, redrawnPixels = 0;
    std::uint64_t basePixels = 0;  // pixels of the base composed again
    std::uint64_t areas = 0;       // areas drawn again
    bool fullFrame = true;
  };
  const Stats& stats() const { return stats_; }
  std::size_t labelCount() const { return labels_.size(); }
  std::size_t spriteCount() const { return sprites_.size(); }
  // Whether this painter draws the pixels itself (a software target in a format it knows).
  bool drawsPixels() const { return soft_; }
  // Forgets every texture (for a changed data folder, a lost device).
  void Clear();

 private:
  struct Vert {
    Vec2 local, uv;
  };
  // One thing SDL draws: triangles (tex may be null) or, with fill, a solid box.
  struct Prim {
    const void* what = nullptr;  // the component, with sub its n-th primitive: the identity across frames
    int sub = 0;
    int item = 0;  // its item in the frame
    std::uint32_t texId = 0;
    SDL_Texture* tex = nullptr;
    SDL_Surface* pixels = nullptr;
    bool blend = true, fill = false;
    bool exact = true;  // drawn the same in any clip (false for scaled copies, which SDL resamples per clip)
    SDL_Color color{};  // fill only
    SDL_FRect box{};    // fill only
    SDL_Rect clip{}, bounds{};
    int v0 = 0, vn = 0, i0 = 0, in = 0;  // vertices and indices (relative to v0) in the frame's arrays
  };
  // What an item's look depends on, besides its sprite or text (compared bytewise: built zeroed).
  struct ItemInputs {
    Affine matrix;
    Rect rect;
    Color color;
    float alpha;
    SDL_Rect clip;
    int kind, fillMethod, fillOrigin, alignment;
    float fillAmount, fontSize, lineSpacing;
    bool clockwise, preserveAspect, bold, wrap;
  };
  // An item as drawn last, by component: an item whose inputs did not change takes its primitives
  // from the last frame instead of being recorded again.
  struct ItemMemo {
    const void* what = nullptr;  // the component
    ItemInputs in;
    std::string str, lang;  // the sprite or the text; the text's language
    std::uint64_t frame = 0;
    int index = -1, p0 = 0, pn = 0;  // in the frame it was last drawn in
    int still = 0;                   // frames drawn the same in a row
    bool inBase = false;             // composed into the base
  };
  struct ItemRec {
    ItemMemo* memo;
    int p0, pn;                  // its primitives in this frame
    int oldIndex, oldP0, oldPn;  // and in the last one (oldIndex -1: not drawn then)
    bool changed;                // recorded again (its inputs changed)
    bool differs = false;        // drawn otherwise than in the last frame
    bool inBase = false;
  };
  struct Frame {
    std::vector<Prim> prims;
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    std::vector<ItemRec> items;
    void clear() {
      prims.clear();
      verts.clear();
      idx.clear();
      items.clear();
    }
  };

  // Recording.
  void recordItem(const DrawItem& it, bool reuse);
  void drawImage(const DrawItem& it, const Image& im);
  void drawText(const DrawItem& it, const Text& t);
  void drawParticles(const DrawItem& it, const ParticleEffect& p);
  void drawSprite(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* fill);
  void drawTextureKey(const DrawItem& it, const ImageStore::Info& info, Rect r, Color c, const Image* fill,
                      bool preserveAspect);
  void drawSliced(const DrawItem& it, const ImageStore::Info& info, const float border[4], Rect r, Color c);
  void drawFilled(const DrawItem& it, const TextureRef& tex, Rect r, Rect uv, Color c, const Image* fill);
  // Triangles in the node's local space; uv in texture space (0..1, y down).
  void triangles(const Affine& m, const TextureRef& tex, const Vert* v, int nv, const int* idx, int ni,
                 Color c);
  void quad(const Affine& m, const TextureRef& tex, Rect r, Rect uv, Color c);
  void fillBox(const SDL_FRect& box, SDL_Color col);
  // A primitive is opened for a texture, takes quads and triangles in pixels, and is closed.
  void open(const TextureRef& tex);
  void addQuad(const Affine& m, Rect r, Rect uv, SDL_Color col);
  void addTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth = 0);
  void close();

  // Comparing and drawing.
  bool sameAsBefore(const Prim& p, const Prim& q) const;
  void dirtyPrims(const Frame& f, int p0, int pn);
  std::uint64_t evictionCount() const {
    return sprites_.evictions() + labels_.evictions() + solids_.evictions();
  }
  bool findChanges();  // fills dirty_; false when everything must be drawn
  static void addRect(std::vector<SDL_Rect>& rects, SDL_Rect r);
  void addDirty(SDL_Rect r) { addRect(dirty_, r); }
  void submit(const SDL_Rect* region);
  // Drawing the pixels: the whole frame, or the changed areas over the base.
  bool drawPixels(bool whole);
  void updateBase();
  void drawRegion(const soft::Pixels& dst, const SDL_Rect& region, bool onlyAboveBase);
  void drawPrim(const soft::Pixels& dst, const Prim& p, const SDL_Rect& clip);
  soft::Pixels framePixels();
  void flushBatch();
  void setClip(const SDL_Rect& c);

  // The rect's corners in pixels; upright when they form an axis-aligned box (then snapped to whole
  // pixels in box, corners top left, top right, bottom right, bottom left as local corners at[]).
  struct Projected {
    Vec2 p[4];
    bool upright = false;
    SDL_FRect box{};
    int at[4] = {-1, -1, -1, -1};
  };
  Projected project(const Affine& m, Rect r) const;
  // Whole-pixel size of an upright unscaled draw, or false when it is turned or scaled.
  bool exactSize(const Affine& m, Rect r, int* w, int* h) const;
  TextureRef raster(const ImageStore::Info& info, float pxW, float pxH, bool exact);
  TextureRef glyph(const SpriteDef& d, int pxW, int pxH, bool exact);
  SurfacePtr glyphSurface(const SpriteDef& d, int target);
  // A glyph entry with a background as one raster of w × h pixels.
  TextureRef bakedTile(const SpriteDef& d, const ImageStore::Info& bg, int w, int h);
  TextureRef softDot();
  TextureRef upload(SurfacePtr s);
  float pixelsPerUnit(const Affine& m) const;

  SDL_Renderer* r_;
  SDL_Surface* target_ = nullptr;
  bool soft_ = false;
  SurfacePtr base_;
  bool baseKnown_ = false;  // the base holds exactly what its items draw (else it is cleared first)
  std::vector<SDL_Rect> baseDirty_, outside_;
  View view_;
  RasterCache sprites_, solids_;
  TextureCache labels_;
  TextureRef dot_;
  Stats stats_;
  bool software_ = false;
  std::uint64_t dataDir_ = 0;  // the data folder's version the rasters came from

  // A label's last look-up, by component: a label that did not change finds its texture without
  // building its key.
  struct LabelMemo {
    std::string text, lang, key;
    LabelStyle st;
    float scale = 0;
    TextureRef ref;
    std::uint64_t evictions = ~0ull, seen = 0;
  };
  std::unordered_map<const Text*, LabelMemo> labelMemo_;
  std::uint64_t frameNo_ = 0;

  // The frame being recorded and the one drawn last; swapped each frame, so their storage stays.
  Frame cur_, prev_;
  std::vector<DrawItem> items_;
  const void* what_ = nullptr;
  int sub_ = 0;
  SDL_Rect itemClip_{};
  bool exact_ = true;  // the primitive being recorded is a one-to-one copy
  Prim* openPrim_ = nullptr;
  float maxTriangleArea_ = 1e5f;
  bool full_ = true;
  View drawnView_;
  std::unordered_map<const void*, ItemMemo> itemMemo_;
  int memoShift_ = 0;                      // this frame's items sit this many places off last frame's
  std::uint64_t evictionsBefore_ = ~0ull;  // at the start of the last frame's recording
  std::vector<SDL_Rect> dirty_;
  std::vector<SDL_Vertex> batchVerts_, scratchVerts_;
  std::vector<int> batchIdx_;
  SDL_Texture* batchTex_ = nullptr;
  bool batchBlend_ = true, batchOpen_ = false;
  SDL_Rect batchClip_{}, clip_{};
  bool clipSet_ = false;
};

// Colour with the alpha of its canvas groups, as 8-bit vertex colour.
SDL_Color ToSdl(Color c);

}  // namespace eng::sdl
