// The steps of a frame: the draw list recorded into primitives (an unchanged item taking its own from
// the last frame), then drawn whole or only where it changed. What each step calls lives in a file of
// its own concern beside this one, so this file reads in the order a frame runs.
#include "engine/sdl/Painter.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "engine/res/Resources.h"

namespace eng::sdl {

Painter::Painter(SDL_Renderer* r, SDL_Surface* target)
    : r_(r), sprites_(kMaxSprites, 0), solids_(kMaxSolids, 0), labels_(kMaxLabels, 0) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  target_ = target;
  soft_ = software_ && static_cast<bool>(framePixels());
  applyBudget(kDefaultCacheBytes);
}

Painter::~Painter() { Clear(); }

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
  if (!budgetSet_) {
    const std::size_t frameBytes =
        static_cast<std::size_t>(view.pixelW) * static_cast<std::size_t>(view.pixelH) * 4;
    applyBudget(std::max(kDefaultCacheBytes, kFramesBudgeted * frameBytes));
  }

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
  // Bitwise on purpose: the same bits draw the same pixels (a NaN or -0 only costs a re-record).
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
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

}  // namespace eng::sdl
