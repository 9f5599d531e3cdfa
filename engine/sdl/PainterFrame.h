#pragma once
// What the painter records of a frame, and what it remembers of each item between frames.
//
// A frame is primitives (textured triangles or a filled box, each with its texture, clip and pixel
// bounds) over one vertex and one index array, and the items that made them. The painter keeps two
// frames, the one being recorded and the one drawn last, and swaps them, so their storage stays and a
// steady frame allocates nothing. An item whose inputs are bytewise the same as last frame's takes
// its primitives from the last frame instead of being recorded again; comparing the two frames
// primitive by primitive says which areas must be drawn again. The painter's own; nothing else needs it.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng::sdl::frame {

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
  // Fill only: blended as a copy of a texture of the colour would be (SDL's copy rounds otherwise than
  // its box fill), so a box needs no texture to look like one.
  bool asTexture = false;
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

// Pixel rects of primitives and of the areas drawn again.
inline bool Intersects(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline bool Contains(const SDL_Rect& outer, const SDL_Rect& in) {
  return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w &&
         in.y + in.h <= outer.y + outer.h;
}
inline SDL_Rect Unite(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}
inline bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameRect(const SDL_FRect& a, const SDL_FRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace eng::sdl::frame
