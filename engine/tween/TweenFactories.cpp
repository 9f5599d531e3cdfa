// The factories: each starts a tween on a node, component or getter and setter, and hands back its handle.
#include <algorithm>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenCore.h"

namespace eng::tween {

namespace {

using detail::getPos;
using detail::setPos;

// Builds cores and hands out handles to them. A node or component factory first tests its target
// and returns an empty handle when there is none; then value or start makes the core, ties it to
// the node and queues it with the TweenManager. The lambdas hold raw pointers, which works because
// a core tests Alive before it moves. The Kind passed along tells TweenManager::Reaches what the
// setter can change, so it must match the setter.
bool alive(const Node* n) { return n && n->handle(); }
bool alive(const Component* c) { return c && alive(c->node()); }

template <class Core>
std::shared_ptr<Core> start(const Node* bound, const Component* comp, float duration) {
  auto t = std::make_shared<Core>();
  // A negative duration becomes 0, which shows the end value on the first move past the delay.
  t->duration = std::max(0.f, duration);
  if (bound) {
    t->hasBound = t->hasTarget = true;
    // The target starts out as the bound node and KillAll matches it; SetTarget can change it
    // later without touching bound.
    t->bound = t->target = bound->handle();
    t->comp = comp;
  }
  // Queued before the caller has filled in the getter, setter or path; this holds because Add just
  // stores the core and Update steps it later.
  TweenManager::Get().Add(t);
  return t;
}

using Kind = TweenReach::Kind;

// writes: what the setter changes on the bound node (TweenReach); axis: the one axis a slide moves.
template <class T>
TweenHandle value(const Node* bound, const Component* comp, std::function<T()> get,
                  std::function<void(const T&)> set, T to, float duration, Kind writes, int axis = -1) {
  auto t = start<detail::ValueTween<T>>(bound, comp, duration);
  t->get = std::move(get);
  t->set = std::move(set);
  t->to = to;
  t->writes = bound ? writes : Kind::Anything;
  t->axis = axis;
  return TweenHandle(t);
}

// In world units the node's place follows its parents' turns and scales: a shape, not a slide.
Kind positionKind(TweenSpace s) { return s == TweenSpace::World ? Kind::Shape : Kind::Slide; }

TweenHandle position(Node* n, TweenSpace s, Vec2 to, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n, s] { return getPos(n, s); }, [n, s](const Vec2& v) { setPos(n, s, v); }, to, d,
      positionKind(s));
}

// One axis of a position: 0 = x, 1 = y.
TweenHandle positionAxis(Node* n, TweenSpace s, int axis, float to, float d) {
  if (!alive(n)) return {};
  return value<float>(
      n, nullptr,
      [n, s, axis] {
        Vec2 p = getPos(n, s);
        return axis ? p.y : p.x;
      },
      [n, s, axis](const float& v) {
        // The position is read afresh on each write, so the other axis keeps what another tween
        // gave it and an x and a y tween can run together.
        Vec2 p = getPos(n, s);
        (axis ? p.y : p.x) = v;
        setPos(n, s, p);
      },
      to, d, positionKind(s), axis);
}

}  // namespace

TweenHandle Move(Node* n, Vec3 world, float d) {
  if (!alive(n)) return {};
  return value<Vec3>(
      n, nullptr, [n] { return n->worldPosition(); }, [n](const Vec3& v) { n->setWorldPosition(v); }, world,
      d, Kind::Shape);
}
TweenHandle MoveX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::World, 0, x, d); }
TweenHandle MoveY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::World, 1, y, d); }
TweenHandle LocalMove(Node* n, Vec2 p, float d) { return position(n, TweenSpace::Local, p, d); }
TweenHandle LocalMoveX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::Local, 0, x, d); }
TweenHandle LocalMoveY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::Local, 1, y, d); }
TweenHandle AnchorPos(Node* n, Vec2 p, float d) { return position(n, TweenSpace::Anchored, p, d); }
TweenHandle AnchorPosX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::Anchored, 0, x, d); }
TweenHandle AnchorPosY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::Anchored, 1, y, d); }

TweenHandle Scale(Node* n, float uniform, float d) { return Scale(n, Vec2{uniform, uniform}, d); }
// s is the scale to arrive at: from 2, a target of 3 ends at 3, or at 5 after SetRelative.
TweenHandle Scale(Node* n, Vec2 s, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->rt.scale; }, [n](const Vec2& v) { n->rt.scale = v; }, s, d, Kind::Shape);
}
// Interpolates the plain number with no shortest way round: from 350 to 10 it turns back through
// 340 degrees.
TweenHandle Rotate(Node* n, float deg, float d) {
  if (!alive(n)) return {};
  return value<float>(
      n, nullptr, [n] { return n->rt.rotation; }, [n](const float& v) { n->rt.rotation = v; }, deg, d,
      Kind::Shape);
}
TweenHandle Size(Node* n, Vec2 s, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->rt.sizeDelta; }, [n](const Vec2& v) { n->rt.sizeDelta = v; }, s, d,
      Kind::Shape);
}
TweenHandle OffsetMin(Node* n, Vec2 o, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->offsetMin(); }, [n](const Vec2& v) { n->setOffsetMin(v); }, o, d,
      Kind::Shape);
}
TweenHandle OffsetMax(Node* n, Vec2 o, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->offsetMax(); }, [n](const Vec2& v) { n->setOffsetMax(v); }, o, d,
      Kind::Shape);
}

TweenHandle Fade(Graphic* g, float a, float d) {
  if (!alive(g)) return {};
  // Passing g as comp ends the tween once the node no longer has this component, even if the node
  // lives on.
  return value<float>(
      g->node(), g, [g] { return g->color.a; }, [g](const float& v) { g->color.a = v; }, a, d, Kind::Looks);
}
TweenHandle Fade(CanvasGroup* g, float a, float d) {
  if (!alive(g)) return {};
  return value<float>(
      g->node(), g, [g] { return g->alpha; }, [g](const float& v) { g->alpha = v; }, a, d, Kind::Looks);
}
// Writes the whole color, alpha included, so a Fade running on the same graphic competes with it.
// SetRelative has no effect on a Color.
TweenHandle ColorTo(Graphic* g, Color c, float d) {
  if (!alive(g)) return {};
  return value<Color>(
      g->node(), g, [g] { return g->color; }, [g](const Color& v) { g->color = v; }, c, d, Kind::Looks);
}
TweenHandle Fill(Image* img, float amount, float d) {
  if (!alive(img)) return {};
  return value<float>(
      img->node(), img, [img] { return img->fillAmount; }, [img](const float& v) { img->fillAmount = v; },
      amount, d, Kind::Looks);
}

TweenHandle Path(Node* n, std::vector<Vec2> points, float d, TweenSpace space, bool closed) {
  if (!alive(n)) return {};
  auto t = start<detail::PathTween>(n, nullptr, d);
  t->writes = Kind::Shape;
  t->node = n;
  t->space = space;
  // An empty list leaves the node where it stands when the tween starts.
  t->points = std::move(points);
  t->closed = closed;
  return TweenHandle(t);
}

TweenHandle Shake(Node* n, float d, Vec2 strength, int vibrato, float randomness, bool fadeOut,
                  TweenSpace space) {
  if (!alive(n)) return {};
  auto t = start<detail::ShakeTween>(n, nullptr, d);
  t->writes = Kind::Shape;
  t->node = n;
  t->space = space;
  // Without this a shake with a finite number of loops would play in full under reduced motion.
  t->reducible = true;
  t->strength = strength;
  t->vibrato = vibrato;
  t->randomness = randomness;
  t->fadeOut = fadeOut;
  return TweenHandle(t);
}

// No node is bound, so Alive holds until a target is set, and KillAll by node does not find the
// tween. Whatever the two functions capture must outlive it.
TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
  return value<float>(
      nullptr, nullptr, std::move(getter), [s = std::move(setter)](const float& v) { s(v); }, end, d,
      Kind::Anything);
}
TweenHandle To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float d) {
  return value<Vec2>(
      nullptr, nullptr, std::move(getter), [s = std::move(setter)](const Vec2& v) { s(v); }, end, d,
      Kind::Anything);
}

// Build it before the next Update: the first step ends the building, and an empty sequence without
// a delay completes right there.
SequenceHandle Sequence() {
  auto s = std::make_shared<detail::SequenceCore>();
  TweenManager::Get().Add(s);
  return SequenceHandle(s);
}

}  // namespace eng::tween
