#pragma once
// Drawing into 32-bit pixels on the CPU, for targets whose pixels live in memory (a window drawn in
// software, an offscreen surface): the painter's primitives without SDL's renderer in between.
//
//   soft::Pixels dst = soft::PixelsOf(surface);            // empty for formats drawn through SDL
//   soft::Blit(dst, rect, picture, 0, 0, mod, true);        // a picture at its own size, blended
//   soft::BlitScaled(dst, clip, box, picture, from, mod, true);  // resampled into box
//
// Pixels are ARGB8888 with straight alpha, as SDL keeps its textures; a target may also be XRGB8888
// (its top byte is then meaningless). Copies at their own size, fills and blends round exactly as SDL's
// software blitters do, so a screen drawn here matches one SDL drew, to the bit. Resampled pictures are
// filtered bilinearly from positions that do not depend on the clip, so a picture drawn again in pieces
// matches one drawn whole; triangles take the nearest texel, as SDL's do.
//
// Every operation draws only inside its clip or rect, which the caller keeps inside dst. No allocation,
// no state: any thread may draw into pixels it owns.
#include <SDL2/SDL.h>

#include <cstddef>

namespace eng::sdl::soft {

struct Pixels {
  Uint32* p = nullptr;
  int w = 0, h = 0;
  int pitch = 0;  // in pixels
  Uint32* row(int y) const { return p + static_cast<std::ptrdiff_t>(y) * pitch; }
  explicit operator bool() const { return p != nullptr; }
};

// A surface's pixels when they are 32-bit ARGB8888 or XRGB8888 and need no locking; empty otherwise.
Pixels PixelsOf(SDL_Surface* s);

// The colour a picture is multiplied by (SDL's colour and alpha modulation).
struct Mod {
  Uint8 r = 255, g = 255, b = 255, a = 255;
  bool plain() const { return (r & g & b & a) == 255; }
};

// An opaque fill.
void Fill(const Pixels& dst, const SDL_Rect& r, Uint32 argb);
// A translucent fill, as SDL's blended box fill rounds it.
void FillBlended(const Pixels& dst, const SDL_Rect& r, SDL_Color c);
// Pixels copied as they are (alpha too), src's (sx, sy) onto r's corner.
void Copy(const Pixels& dst, const SDL_Rect& r, const Pixels& src, int sx, int sy);
// A picture at its own size, src's (sx, sy) onto r's corner: copied (blend false) or blended, and
// modulated by m.
void Blit(const Pixels& dst, const SDL_Rect& r, const Pixels& src, int sx, int sy, Mod m, bool blend);
// An upright picture resampled: the texels of from (in texels, fractions allowed) spread over box,
// drawn where box meets clip. Texels outside from are never read.
void BlitScaled(const Pixels& dst, const SDL_Rect& clip, const SDL_Rect& box, const Pixels& src,
                const SDL_FRect& from, Mod m, bool blend);
// A convex polygon of three or four vertices in order, inside clip: textured (tex_coord 0..1 over src
// laid by the first three vertices, the nearest texel, modulated by the first vertex's colour) or,
// without src, filled with the first vertex's colour. A pixel whose centre lies on an edge shared by
// two polygons is drawn by one of them only.
void Polygon(const Pixels& dst, const SDL_Rect& clip, const SDL_Vertex* v, int n, const Pixels* src,
             bool blend);
void Triangle(const Pixels& dst, const SDL_Rect& clip, const SDL_Vertex& a, const SDL_Vertex& b,
              const SDL_Vertex& c, const Pixels* src, bool blend);

}  // namespace eng::sdl::soft
