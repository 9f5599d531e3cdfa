// The painter drawing the pixels itself: primitives into a software target, the areas that changed
// over the base, and the base kept up to date.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sdl/Painter.h"
#include "engine/sdl/PixelInt.h"

namespace eng::sdl {

namespace {

bool overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }
SDL_Rect joined(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out;
  SDL_UnionRect(&a, &b, &out);
  return out;
}

// Frames an item must be drawn the same in a row before it joins the base: an animation that pauses
// for a frame or two does not churn it.
constexpr int kStillFrames = 4;
constexpr Uint32 kBlack = 0xFF000000u;

// Two triangles sharing the diagonal from top left to bottom right over an upright box, the texture
// upright over it too: how addQuad emits a box.
bool uprightBox(const SDL_Vertex* v, const int* q) {
  int k = q[0];
  if (q[1] != k + 1 || q[2] != k + 2 || q[3] != k || q[4] != k + 2 || q[5] != k + 3) return false;
  const SDL_Vertex &a = v[k], &b = v[k + 1], &c = v[k + 2], &d = v[k + 3];
  return a.position.y == b.position.y && b.position.x == c.position.x && c.position.y == d.position.y &&
         d.position.x == a.position.x && a.position.x < b.position.x && a.position.y < d.position.y &&
         a.tex_coord.y == b.tex_coord.y && b.tex_coord.x == c.tex_coord.x && c.tex_coord.y == d.tex_coord.y &&
         d.tex_coord.x == a.tex_coord.x && a.tex_coord.x < b.tex_coord.x && a.tex_coord.y < d.tex_coord.y &&
         std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
         std::memcmp(&a.color, &c.color, sizeof a.color) == 0 &&
         std::memcmp(&a.color, &d.color, sizeof a.color) == 0;
}

bool whole(float v) { return std::fabs(v - std::round(v)) < 1e-3f; }

// A box blended as a texture of its colour is: one row of texels, read again for every row.
void blendSolid(const soft::Pixels& dst, const SDL_Rect& r, SDL_Color col) {
  constexpr int kRow = 256;
  Uint32 row[kRow];
  std::fill_n(row, kRow, (Uint32(col.a) << 24) | (Uint32(col.r) << 16) | (Uint32(col.g) << 8) | col.b);
  const soft::Pixels texels{row, kRow, 1, 0};
  for (int x = r.x; x < r.x + r.w; x += kRow)
    soft::Blit(dst, {x, r.y, std::min(kRow, r.x + r.w - x), r.h}, texels, 0, 0, soft::Mod{}, true);
}

}  // namespace

soft::Pixels Painter::framePixels() {
  if (!software_) return {};
  if (target_) return soft::PixelsOf(target_);
  SDL_Window* w = SDL_RenderGetWindow(r_);
  return w ? soft::PixelsOf(SDL_GetWindowSurface(w)) : soft::Pixels{};
}

void Painter::drawPrim(const soft::Pixels& dst, const Prim& p, const SDL_Rect& clip) {
  ++stats_.calls;
  if (p.fill) {
    // Whole pixels, as SDL's software renderer truncates a box.
    SDL_Rect b{PixelInt(p.box.x), PixelInt(p.box.y), std::max(1, PixelInt(p.box.w)),
               std::max(1, PixelInt(p.box.h))},
        c;
    if (!SDL_IntersectRect(&b, &clip, &c)) return;
    if (p.blend && p.asTexture)
      blendSolid(dst, c, p.color);
    else if (p.blend)
      soft::FillBlended(dst, c, p.color);
    else
      soft::Fill(dst, c, kBlack | (Uint32(p.color.r) << 16) | (Uint32(p.color.g) << 8) | p.color.b);
    return;
  }
  const SDL_Vertex* v = &cur_.verts[p.v0];
  const int* ix = &cur_.idx[p.i0];
  soft::Pixels src = soft::PixelsOf(p.pixels);
  for (int i = 0; i < p.in;) {
    if (src && i + 6 <= p.in && uprightBox(v, ix + i)) {
      const SDL_Vertex &a = v[ix[i]], &c = v[ix[i + 2]];
      SDL_Rect box{PixelInt(a.position.x), PixelInt(a.position.y), PixelInt(c.position.x - a.position.x),
                   PixelInt(c.position.y - a.position.y)};
      SDL_FRect from{a.tex_coord.x * src.w, a.tex_coord.y * src.h, (c.tex_coord.x - a.tex_coord.x) * src.w,
                     (c.tex_coord.y - a.tex_coord.y) * src.h};
      soft::Mod m{a.color.r, a.color.g, a.color.b, a.color.a};
      i += 6;
      if (whole(from.x) && whole(from.y) && std::fabs(from.w - box.w) < 1e-3f &&
          std::fabs(from.h - box.h) < 1e-3f) {
        // At its own size: a copy or a blend.
        SDL_Rect r;
        if (!SDL_IntersectRect(&box, &clip, &r)) continue;
        soft::Blit(dst, r, src, PixelRound(from.x) + r.x - box.x, PixelRound(from.y) + r.y - box.y, m,
                   p.blend);
      } else {
        soft::BlitScaled(dst, clip, box, src, from, m, p.blend);
      }
      continue;
    }
    if (i + 6 <= p.in && ix[i + 1] == ix[i] + 1 && ix[i + 2] == ix[i] + 2 && ix[i + 3] == ix[i] &&
        ix[i + 4] == ix[i] + 2 && ix[i + 5] == ix[i] + 3) {
      // A turned box.
      soft::Polygon(dst, clip, v + ix[i], 4, src ? &src : nullptr, p.blend);
      i += 6;
      continue;
    }
    if (i + 3 > p.in) break;
    soft::Triangle(dst, clip, v[ix[i]], v[ix[i + 1]], v[ix[i + 2]], src ? &src : nullptr, p.blend);
    i += 3;
  }
}

void Painter::drawRegion(const soft::Pixels& dst, const SDL_Rect& region, bool overBase) {
  // No item of the base lies over one that is not (updateBase sees to it), so what is not in it is
  // drawn over a copy of it.
  bool useBase = overBase && base_ && baseKnown_;
  if (useBase)
    soft::Copy(dst, region, soft::PixelsOf(base_.get()), region.x, region.y);
  else
    soft::Fill(dst, region, kBlack);
  for (const Prim& p : cur_.prims) {
    SDL_Rect c;
    if ((useBase && cur_.items[p.item].inBase) || !overlap(p.bounds, region) ||
        !SDL_IntersectRect(&p.clip, &region, &c))
      continue;
    drawPrim(dst, p, c);
  }
}

void Painter::updateBase() {
  // An item joins the base once it has been drawn the same for a few frames, and leaves it when it
  // changes or goes; the base is composed again where either happened. Nor may an item of the base
  // lie over one that is not (the base would show it under what moves): such an item stays out while
  // the two overlap.
  baseDirty_.clear();
  outside_.clear();
  SDL_Rect outsideAll{0, 0, 0, 0};
  for (ItemRec& r : cur_.items) {
    ItemMemo& m = *r.memo;
    m.still = r.differs ? 0 : std::min(m.still + 1, kStillFrames);
    bool in = m.still >= kStillFrames;
    for (int k = r.p0; in && k < r.p0 + r.pn; ++k) {
      const SDL_Rect& b = cur_.prims[k].bounds;
      if (!overlap(b, outsideAll)) continue;
      for (const SDL_Rect& o : outside_)
        if (overlap(b, o)) {
          in = false;
          break;
        }
    }
    if (!in)
      for (int k = r.p0; k < r.p0 + r.pn; ++k) {
        const SDL_Rect& b = cur_.prims[k].bounds;
        outsideAll = outside_.empty() ? b : joined(outsideAll, b);
        // Past a few hundred, neighbours merge: coarser, never wrong.
        if (outside_.size() < 256)
          outside_.push_back(b);
        else
          addRect(outside_, b);
      }
    if (m.inBase && !in && r.oldIndex >= 0)
      for (int k = r.oldP0; k < r.oldP0 + r.oldPn; ++k) addRect(baseDirty_, prev_.prims[k].bounds);
    if (!m.inBase && in)
      for (int k = r.p0; k < r.p0 + r.pn; ++k) addRect(baseDirty_, cur_.prims[k].bounds);
    m.inBase = r.inBase = in;
  }
  for (const ItemRec& r : prev_.items)
    if (r.memo->frame != frameNo_ && r.memo->inBase) {
      for (int k = r.p0; k < r.p0 + r.pn; ++k) addRect(baseDirty_, prev_.prims[k].bounds);
      r.memo->inBase = false;
      r.memo->still = 0;
    }
  if (baseDirty_.empty()) return;
  soft::Pixels frame = framePixels();
  if (!base_ || base_->w != frame.w || base_->h != frame.h) {
    base_.reset(SDL_CreateRGBSurfaceWithFormat(0, frame.w, frame.h, 32, SDL_PIXELFORMAT_ARGB8888));
    baseKnown_ = false;
    if (!base_) {
      for (ItemRec& r : cur_.items) r.memo->inBase = r.inBase = false;
      return;
    }
  }
  soft::Pixels base = soft::PixelsOf(base_.get());
  const SDL_Rect all{0, 0, base.w, base.h};
  if (!baseKnown_) {
    baseDirty_.assign(1, all);
    baseKnown_ = true;
  }
  for (const SDL_Rect& d : baseDirty_) {
    SDL_Rect region;
    if (!SDL_IntersectRect(&d, &all, &region)) continue;
    stats_.basePixels += static_cast<std::uint64_t>(region.w) * region.h;
    soft::Fill(base, region, kBlack);
    for (const Prim& p : cur_.prims) {
      SDL_Rect c;
      if (!cur_.items[p.item].inBase || !overlap(p.bounds, region) ||
          !SDL_IntersectRect(&p.clip, &region, &c))
        continue;
      drawPrim(base, p, c);
    }
  }
}

bool Painter::drawPixels(bool whole) {
  soft::Pixels frame = framePixels();
  if (!frame) return false;
  const SDL_Rect all{0, 0, frame.w, frame.h};
  if (whole || !findChanges()) {
    stats_.fullFrame = true;
    // The base is composed anew once things hold still again.
    baseKnown_ = false;
    for (auto& [what, m] : itemMemo_) m.inBase = false, m.still = 0;
    for (ItemRec& r : cur_.items) r.inBase = false;
    drawRegion(frame, all, false);
    stats_.redrawnPixels = static_cast<std::uint64_t>(frame.w) * frame.h;
    return true;
  }
  updateBase();
  stats_.redrawnPixels = 0;
  stats_.areas = dirty_.size();
  for (const SDL_Rect& d : dirty_) {
    SDL_Rect region;
    if (!SDL_IntersectRect(&d, &all, &region)) continue;
    drawRegion(frame, region, true);
    stats_.redrawnPixels += static_cast<std::uint64_t>(region.w) * region.h;
  }
  return true;
}

}  // namespace eng::sdl
