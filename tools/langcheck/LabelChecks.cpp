// The line breaks held against the language's words and rules, and the drawn text against its own rect
// and its neighbours'.
#include "tools/langcheck/LabelChecks.h"

#include <algorithm>

#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"
#include "engine/sdl/TextRender.h"
#include "tools/langcheck/LangCheck.h"

namespace langcheck {

namespace {

// Alpha from which a pixel counts as drawn: the faint edge of antialiasing does not touch anything.
constexpr Uint8 kInkAlpha = 64;

bool inkBox(SDL_Surface* s, int* x0, int* y0, int* x1, int* y1) {
  *x0 = s->w, *y0 = s->h, *x1 = -1, *y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) >= kInkAlpha) {
        *x0 = std::min(*x0, x), *x1 = std::max(*x1, x);
        *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
      }
  }
  return *x1 >= 0;
}

eng::Rect bounds(const eng::Affine& m, const eng::Rect& r) {
  const eng::Vec2 c[4] = {m.apply({r.x, r.y}), m.apply({r.x, r.yMax()}), m.apply({r.xMax(), r.y}),
                          m.apply({r.xMax(), r.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool holds(const eng::Rect& outer, const eng::Rect& inner) {
  return outer.x <= inner.x + 0.5f && outer.y <= inner.y + 0.5f && outer.xMax() >= inner.xMax() - 0.5f &&
         outer.yMax() >= inner.yMax() - 0.5f;
}

// Whether the node draws: an enabled image or a text with something to show.
bool draws(const eng::Node& n) {
  if (auto* i = n.get<eng::Image>(); i && i->enabled && i->color.a > 0.01f) return true;
  if (auto* t = n.get<eng::Text>(); t && t->enabled && t->color.a > 0.01f && !t->text.empty()) return true;
  return false;
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
  return std::min(a.xMax(), b.xMax()) > std::max(a.x, b.x) &&
         std::min(a.yMax(), b.yMax()) > std::max(a.y, b.y);
}

struct Walk {
  const eng::Node& label;
  eng::Rect own;
  bool behind;  // the sibling is drawn before the label
  std::vector<Neighbour>& out;

  void visit(const eng::Node& n, const std::string& path) {
    if (!n.activeSelf()) return;
    if (auto* g = n.get<eng::CanvasGroup>(); g && g->enabled && g->alpha <= 0.01f) return;
    if (draws(n) && counts(n))
      out.push_back({path, n.canvasBounds(), n.get<eng::Text>() ? kRoomToTexts : kRoomToShapes});
    for (std::size_t i = 0; i < n.childCount(); ++i) visit(*n.child(i), path + "/" + n.child(i)->name());
  }

  // Art the template lays under the text (a plate, rays, a shadow), a backdrop or overlay that holds the
  // label whole, and the label's own shadow (a text of the same words) are not neighbours.
  bool counts(const eng::Node& n) const {
    const eng::Rect r = n.canvasBounds();
    if (r.w <= 0 || r.h <= 0 || holds(r, own)) return false;
    if (behind && overlaps(r, own)) return false;
    const auto* t = n.get<eng::Text>();
    return !(t && t->text == label.get<eng::Text>()->text);
  }
};

// The rect a label's texture of w × h px takes in the node's rect, as the painter places it, in canvas
// space (reference px at scale 1, y up); sub is a part of the texture, from its top left.
eng::Rect placed(const eng::Node& label, const eng::sdl::LabelStyle& st, float w, float h,
                 const eng::Rect& sub) {
  const eng::Rect r = label.localRect();
  const float x = st.align == eng::sdl::HAlign::Left    ? r.x
                  : st.align == eng::sdl::HAlign::Right ? r.xMax() - w
                                                        : r.x + (r.w - w) / 2;
  const float y = st.valign == eng::sdl::VAlign::Top      ? r.yMax() - h
                  : st.valign == eng::sdl::VAlign::Bottom ? r.y
                                                          : r.y + (r.h - h) / 2;
  return bounds(label.canvasMatrix(), {x + sub.x, y + h - sub.yMax(), sub.w, sub.h});
}

std::string utf8(std::u32string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && eng::sdl::IsSpace(s[a])) ++a;
  while (b > a && eng::sdl::IsSpace(s[b - 1])) --b;
  return eng::sdl::EncodeUtf8(std::u32string(s.substr(a, b - a)));
}

}  // namespace

std::vector<BadBreak> BadBreaks(std::u32string_view text, const std::vector<std::size_t>& starts,
                                const std::string& language) {
  std::vector<BadBreak> out;
  const eng::sdl::BreakPoints bp = eng::sdl::BreakPointsOf(text, language);
  for (std::size_t at : starts) {
    // A paragraph's first line follows its '\n', not a break of the breaker's.
    if (at == 0 || at >= text.size() || text[at - 1] == U'\n') continue;
    // The break is after the spaces that end the line before.
    std::size_t p = at;
    while (p > 0 && eng::sdl::IsSpace(text[p - 1])) --p;
    if (p < at) {
      if (bp.line[at]) continue;
    } else if (bp.line[p] && bp.word[p]) {
      continue;
    }
    BadBreak b;
    b.at = at;
    b.splitsWord = p == at && !bp.word[p];
    // The word around the break, or the words on either side of it.
    std::size_t a = p > 0 ? p - 1 : 0, e = at + 1;
    while (a > 0 && !bp.word[a] && text[a - 1] != U'\n') --a;
    while (e < text.size() && !bp.word[e] && text[e] != U'\n') ++e;
    e = std::min(e, text.size());
    b.left = utf8(text.substr(a, p - a));
    b.right = utf8(text.substr(at, e - at));
    out.push_back(std::move(b));
  }
  return out;
}

eng::Rect DrawnBox(const eng::Node& label, const eng::sdl::LabelStyle& st, const eng::sdl::FittedLabel& f) {
  // The texture's size as RenderLabel makes it: as wide as its lines, and one fitted by its ink as high
  // as its box.
  const int w = f.width;
  const int h = f.inkHeight > 0 && st.boxHeight > 0 && f.height > st.boxHeight ? st.boxHeight : f.height;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  return placed(label, st, fw, fh, {0, 0, fw, fh});
}

bool DrawnInk(const eng::Node& label, std::string_view text, const eng::sdl::LabelStyle& st, eng::Rect* ink) {
  eng::sdl::SurfacePtr s = eng::sdl::RenderLabel(text, st);
  int x0, y0, x1, y1;
  if (!s || !inkBox(s.get(), &x0, &y0, &x1, &y1)) return false;
  *ink = placed(label, st, static_cast<float>(s->w), static_cast<float>(s->h),
                {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                 static_cast<float>(y1 - y0 + 1)});
  return true;
}

std::vector<Neighbour> NeighboursOf(const eng::Node& label) {
  std::vector<Neighbour> out;
  const eng::Node* parent = label.parent();
  if (!parent) return out;
  bool behind = true;
  for (std::size_t i = 0; i < parent->childCount(); ++i) {
    const eng::Node* sib = parent->child(i);
    if (sib == &label) {
      behind = false;
      continue;
    }
    Walk{label, label.canvasBounds(), behind, out}.visit(*sib, sib->name());
  }
  return out;
}

float Clearance(const eng::Rect& a, const eng::Rect& b) {
  const float dx = std::max(b.x - a.xMax(), a.x - b.xMax());
  const float dy = std::max(b.y - a.yMax(), a.y - b.yMax());
  return std::max(dx, dy);
}

float Outside(const eng::Rect& a, const eng::Rect& b) {
  return std::max({0.f, b.x - a.x, a.xMax() - b.xMax(), b.y - a.y, a.yMax() - b.yMax()});
}

}  // namespace langcheck
