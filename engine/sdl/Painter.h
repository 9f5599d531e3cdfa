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
// component), bounded together by a budget that follows the target's size (eight full frames, at
// least 64 MiB) unless its owner sets one. A box of one colour needs no raster where the painter draws
// the pixels itself (see below).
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

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/sdl/PainterCache.h"
#include "engine/sdl/PainterFrame.h"
#include "engine/sdl/SoftBlit.h"
#include "engine/sdl/Sprites.h"

namespace eng::sdl {

// The screen's canvas (engine/core/Screen.h) fitted into a pixel area: uniform scale, centred. A canvas
// of the area's own shape fills it; only a landscape area wider than the widest canvas has bars.
struct View {
  int pixelW = static_cast<int>(kCanvasWidth), pixelH = static_cast<int>(kCanvasHeight);
  float scale = 1, offX = 0, offY = 0;
  Vec2 canvas{kCanvasWidth, kCanvasHeight};

  // The canvas of the screen's shape now.
  static View Fit(int pixelW, int pixelH);
  // Canvas space (centre origin, y up, reference px) <-> pixels (top left origin, y down).
  Vec2 ToPixel(Vec2 c) const {
    return {offX + (c.x + canvas.x / 2) * scale, offY + (canvas.y / 2 - c.y) * scale};
  }
  Vec2 ToCanvas(Vec2 p) const {
    return {(p.x - offX) / scale - canvas.x / 2, canvas.y / 2 - (p.y - offY) / scale};
  }
  // The canvas's own area in pixels (the letterbox bars are outside it).
  SDL_Rect CanvasRect() const;
  // A canvas-space rect in pixels, rounded to whole pixels.
  SDL_Rect PixelRect(const Rect& canvas) const;
  bool operator==(const View&) const = default;
};

class Painter {
 public:
  // The least the caches' budget is until SetCacheBudget: sprites, labels and solid boxes together.
  static constexpr std::size_t kDefaultCacheBytes = 64u << 20;
  // Until SetCacheBudget, the budget holds this many full frames of the target as well.
  static constexpr std::size_t kFramesBudgeted = 8;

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
  // evicting at once, from now on whatever the target's size. Whoever owns the settings hands it in;
  // the painter reads none.
  void SetCacheBudget(std::size_t bytes);
  std::size_t cacheBudget() const { return budget_; }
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
  using Vert = frame::Vert;
  using Prim = frame::Prim;
  using ItemInputs = frame::ItemInputs;
  using ItemMemo = frame::ItemMemo;
  using ItemRec = frame::ItemRec;
  using Frame = frame::Frame;
  // Entries each cache holds at most, whatever its share of the budget.
  static constexpr std::size_t kMaxSprites = 1024, kMaxLabels = 768, kMaxSolids = 256;
  // A raster with no texel more transparent than this counts as opaque (its edge's anti-aliasing aside).
  static constexpr Uint8 kOpaqueTexel = 240;
  // The side of a tile of one colour, a power of two.
  static constexpr int kSolidTile = 256;

  // The frame: recording each item, or taking its primitives from the last frame.
  void recordItem(const DrawItem& it, bool reuse);

  // What each kind of item records.
  void drawImage(const DrawItem& it, const Image& im);
  void drawSprite(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* fill);
  void drawTextureKey(const DrawItem& it, const ImageStore::Info& info, Rect r, Color c, const Image* fill,
                      bool preserveAspect);
  void drawSliced(const DrawItem& it, const ImageStore::Info& info, const float border[4], Rect r, Color c);
  void drawText(const DrawItem& it, const Text& t);
  void drawParticles(const DrawItem& it, const ParticleEffect& p);

  // Geometry: rects, fills and triangles in the node's local space become primitives in pixels.
  void drawFilled(const DrawItem& it, const TextureRef& tex, Rect r, Rect uv, Color c, const Image* fill);
  // Triangles in the node's local space; uv in texture space (0..1, y down).
  void triangles(const Affine& m, const TextureRef& tex, const Vert* v, int nv, const int* idx, int ni,
                 Color c);
  void quad(const Affine& m, const TextureRef& tex, Rect r, Rect uv, Color c);
  // asTexture: drawn as a copy of a texture of the colour would be (see frame::Prim).
  void fillBox(const SDL_FRect& box, SDL_Color col, bool asTexture = false);
  // A box in pixels as copies of one tile of its colour, for SDL's software renderer; false without one.
  bool solidTiles(const SDL_FRect& box, SDL_Color col);
  // A primitive is opened for a texture, takes quads and triangles in pixels, and is closed.
  void open(const TextureRef& tex);
  void addQuad(const Affine& m, Rect r, Rect uv, SDL_Color col);
  void addTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth = 0);
  void close();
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
  float pixelsPerUnit(const Affine& m) const;

  // Rasters, made at the size they are drawn and kept in the caches.
  TextureRef raster(const ImageStore::Info& info, float pxW, float pxH, bool exact);
  TextureRef glyph(const SpriteDef& d, int pxW, int pxH, bool exact);
  SurfacePtr glyphSurface(const SpriteDef& d, int target);
  // A glyph entry with a background as one raster of w × h pixels.
  TextureRef bakedTile(const SpriteDef& d, const ImageStore::Info& bg, int w, int h);
  // A nine-sliced panel composed at w × h pixels, its borders at ppu pixels per reference px.
  TextureRef slicedRaster(const ImageStore::Info& info, const float border[4], int w, int h, float ppu);
  // A box of one colour, w × h pixels.
  TextureRef solidRaster(SDL_Color col, int w, int h);
  TextureRef softDot();
  TextureRef upload(SurfacePtr s);
  // The budget split over the caches: the one set, or the one that follows the frame.
  void applyBudget(std::size_t bytes);
  std::uint64_t evictionCount() const {
    return sprites_.evictions() + labels_.evictions() + solids_.evictions();
  }

  // Comparing the frame with the last one.
  bool sameAsBefore(const Prim& p, const Prim& q) const;
  void dirtyPrims(const Frame& f, int p0, int pn);
  bool findChanges();  // fills dirty_; false when everything must be drawn
  static void addRect(std::vector<SDL_Rect>& rects, SDL_Rect r);
  void addDirty(SDL_Rect r) { addRect(dirty_, r); }

  // Drawing through SDL: primitives in batches of one texture, blending and clip.
  void submit(const SDL_Rect* region);
  void flushBatch();
  void setClip(const SDL_Rect& c);

  // Drawing the pixels: the whole frame, or the changed areas over the base.
  bool drawPixels(bool whole);
  void updateBase();
  void drawRegion(const soft::Pixels& dst, const SDL_Rect& region, bool onlyAboveBase);
  void drawPrim(const soft::Pixels& dst, const Prim& p, const SDL_Rect& clip);
  soft::Pixels framePixels();

  SDL_Renderer* r_;
  SDL_Surface* target_ = nullptr;
  bool soft_ = false;
  SurfacePtr base_;
  bool baseKnown_ = false;  // the base holds exactly what its items draw (else it is cleared first)
  std::vector<SDL_Rect> baseDirty_, outside_;
  View view_;
  RasterCache sprites_, solids_;
  TextureCache labels_;
  std::size_t budget_ = 0;
  bool budgetSet_ = false;  // by SetCacheBudget; else it follows the frame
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
