// Drawing a recorded frame through SDL's renderer. Consecutive primitives with the same texture,
// blending and clip go to SDL in one call, so a screen of hundreds of items costs a handful of calls.
#include "engine/sdl/Painter.h"

namespace eng::sdl {

void Painter::setClip(const SDL_Rect& c) {
  if (clipSet_ && frame::SameRect(c, clip_)) return;
  SDL_RenderSetClipRect(r_, &c);
  clip_ = c;
  clipSet_ = true;
}

void Painter::submit(const SDL_Rect* region) {
  for (const Prim& p : cur_.prims) {
    SDL_Rect c = p.clip;
    if (region) {
      if (!frame::Intersects(p.bounds, *region)) continue;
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
    if (batchOpen_ && (p.tex != batchTex_ || p.blend != batchBlend_ || !frame::SameRect(c, batchClip_)))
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

}  // namespace eng::sdl
