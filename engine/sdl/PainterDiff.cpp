// Comparing the recorded frame with the last one: which areas must be drawn again, or whether the whole
// frame must. Only targets that keep their pixels between frames ask; the others draw every frame whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sdl/Painter.h"

namespace eng::sdl {

bool Painter::sameAsBefore(const Prim& p, const Prim& q) const {
  if (p.texId != q.texId || p.tex != q.tex || p.pixels != q.pixels || p.blend != q.blend ||
      p.fill != q.fill || p.exact != q.exact || p.asTexture != q.asTexture || p.vn != q.vn || p.in != q.in ||
      !frame::SameRect(p.clip, q.clip) || !frame::SameRect(p.bounds, q.bounds))
    return false;
  if (p.fill) return std::memcmp(&p.color, &q.color, sizeof p.color) == 0 && frame::SameRect(p.box, q.box);
  return std::memcmp(&cur_.verts[p.v0], &prev_.verts[q.v0], sizeof(SDL_Vertex) * p.vn) == 0 &&
         std::memcmp(&cur_.idx[p.i0], &prev_.idx[q.i0], sizeof(int) * p.in) == 0;
}

void Painter::addRect(std::vector<SDL_Rect>& rects, SDL_Rect r) {
  if (r.w <= 0 || r.h <= 0) return;
  // Overlapping areas become one, so nothing is drawn twice.
  for (std::size_t i = 0; i < rects.size();) {
    if (frame::Intersects(rects[i], r)) {
      r = frame::Unite(r, rects[i]);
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
    for (const SDL_Rect& d : rects) all = frame::Unite(all, d);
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
        if (frame::Intersects(p.bounds, d) && !frame::Contains(d, p.bounds)) {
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

}  // namespace eng::sdl
