#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DrawList.h"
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
};

struct TextureRef {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  bool opaque = false;  // no transparent texel: drawn without blending when the tint is opaque too
  explicit operator bool() const { return tex != nullptr; }
};

// Textures by key with a least-recently-used bound on count and bytes.
class TextureCache {
 public:
  TextureCache(std::size_t maxEntries, std::size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}
  ~TextureCache() { Clear(); }
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  // Null ref when absent; a hit becomes the most recent.
  TextureRef Get(const std::string& key);
  // Takes ownership; evicts the oldest entries over the bounds (never the one just added).
  TextureRef Put(const std::string& key, TextureRef ref);
  void Clear();
  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    TextureRef ref;
    std::size_t bytes;
    std::list<std::string>::iterator lru;
  };
  std::size_t maxEntries_, maxBytes_, bytes_ = 0;
  std::unordered_map<std::string, Entry> map_;
  std::list<std::string> lru_;
};

// Draws a scene's draw list with one SDL renderer, caching rasterised sprites and rendered labels.
class Painter {
 public:
  explicit Painter(SDL_Renderer* r);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears the whole target and draws the tree under root letterboxed in view.
  void Draw(Node* root, const View& view);

  // The texture a label is drawn with at view's scale, for a label rect of rectW × rectH reference px
  // (a height of 0: unbounded).
  TextureRef Label(const Text& t, float rectW, const View& view, float rectH = 0);
  // The texture of a texture key for a draw of pxW × pxH pixels: exact, at that size (copied one to
  // one, the steady state of a screen); otherwise at least that size in quarter-octave steps, so a
  // sprite animated in scale or turned reuses a few rasters.
  TextureRef Texture(const std::string& key, float pxW, float pxH, bool exact = false);

  struct Stats {
    std::uint64_t labelHits = 0, labelMisses = 0, spriteMisses = 0, items = 0;
  };
  const Stats& stats() const { return stats_; }
  std::size_t labelCount() const { return labels_.size(); }
  std::size_t spriteCount() const { return sprites_.size(); }
  // Forgets every texture (for a changed data folder).
  void Clear();

 private:
  struct Vert {
    Vec2 local, uv;
  };
  void drawImage(const DrawItem& it, const Image& im);
  void drawText(const DrawItem& it, const Text& t);
  void drawParticles(const DrawItem& it, const ParticleEffect& p);
  void drawSprite(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* fill);
  void drawTextureKey(const DrawItem& it, const std::string& key, Rect r, Color c, const Image* fill,
                      bool preserveAspect);
  void drawSliced(const DrawItem& it, const std::string& key, const float border[4], Rect r, Color c);
  void drawFilled(const DrawItem& it, const TextureRef& tex, Rect r, Rect uv, Color c, const Image* fill);
  // Triangles in the node's local space; uv in texture space (0..1, y down).
  void triangles(const Affine& m, const TextureRef& tex, const std::vector<Vert>& v,
                 const std::vector<int>& idx, Color c);
  void quad(const Affine& m, const TextureRef& tex, Rect r, Rect uv, Color c);
  // The frame's geometry is batched in pixels, then handed to SDL in one call per texture.
  void addQuad(const Affine& m, Rect r, Rect uv, SDL_Color col);
  void addTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth = 0);
  // Starts a batch for the texture (its size bounds the triangles), and ends it in one SDL call.
  void begin(const TextureRef& tex);
  void flush(const TextureRef& tex);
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
  TextureRef glyph(const std::string& name, const SpriteDef& d, int pxW, int pxH, bool exact);
  TextureRef softDot();
  TextureRef upload(SDL_Surface* s);
  float pixelsPerUnit(const Affine& m) const;

  SDL_Renderer* r_;
  View view_;
  TextureCache sprites_, labels_, solids_;
  TextureRef dot_;
  SDL_Rect clip_{};
  bool clipSet_ = false;
  Stats stats_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> idx_;
  bool batchOpaque_ = true;
  bool software_ = false;
  float maxTriangleArea_ = 1e5f;
  std::filesystem::path dataDir_;  // SDL's own renderer: some paths are taken for its speed  // every vertex
                                   // of the batch has alpha 255
};

// Colour with the alpha of its canvas groups, as 8-bit vertex colour.
SDL_Color ToSdl(Color c);

}  // namespace eng::sdl
