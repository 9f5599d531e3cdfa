#include "engine/core/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Template.h"

namespace eng {

DragHandler::~DragHandler() = default;

namespace {

// Templates name it like the built-in components; the factory is filled before main runs, and this
// file is always linked because Input routes drags to DragHandler.
const bool kRegistered = [] {
  ComponentFactory::Register("ScrollRect", [](const nlohmann::json& j) {
    auto s = std::make_unique<ScrollRect>();
    s->contentName = j.value("content", std::string());
    s->horizontal = j.value("horizontal", false);
    s->vertical = j.value("vertical", true);
    const std::string movement = j.value("movement", std::string("elastic"));
    s->movementType = movement == "clamped"        ? ScrollRect::Movement::Clamped
                      : movement == "unrestricted" ? ScrollRect::Movement::Unrestricted
                                                   : ScrollRect::Movement::Elastic;
    s->elasticity = j.value("elasticity", 0.1f);
    s->inertia = j.value("inertia", true);
    s->decelerationRate = j.value("decelerationRate", 0.135f);
    s->scrollSensitivity = j.value("scrollSensitivity", 120.f);
    return s;
  });
  return true;
}();

// A critically damped spring towards target; speed is carried from frame to frame.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {  // never past the target
    out = target;
    speed = 0;
  }
  return out;
}

// The stretch an overshoot of over px shows while dragged: less and less the further it goes.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return over;
  return (1.f - 1.f / (std::abs(over) * 0.55f / viewSize + 1.f)) * viewSize * (over < 0 ? -1.f : 1.f);
}

Rect BoundsOf(const Affine& m, const Rect& r) {
  const Vec2 c[4] = {m.apply({r.x, r.y}), m.apply({r.x, r.yMax()}), m.apply({r.xMax(), r.yMax()}),
                     m.apply({r.xMax(), r.y})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The path of n below ancestor ("a/b"), or empty when n is not below it.
std::string PathBelow(const Node* n, const Node* ancestor) {
  std::string path;
  for (const Node* cur = n; cur && cur != ancestor; cur = cur->parent()) {
    if (!cur->parent()) return "";
    path = path.empty() ? cur->name() : cur->name() + "/" + path;
  }
  return path;
}

}  // namespace

void ScrollRect::Start() {
  if (!content_ && !contentName.empty()) content_ = NodeHandle(node()->find(contentName));
  if (Node* c = content()) prevPosition_ = c->rt.anchoredPosition;
}

std::unique_ptr<Component> ScrollRect::Clone() const {
  // The settings carry over; the motion does not, and the content is the copy's own child.
  auto s = std::make_unique<ScrollRect>(*this);
  s->content_ = NodeHandle();
  s->velocity_ = {};
  s->dragging_ = false;
  if (Node* c = content(); c && node()) {
    const std::string below = PathBelow(c, node());
    if (!below.empty()) s->contentName = below;
  }
  return s;
}

Vec2 ScrollRect::ToContentSpace(Vec2 p) const {
  Node* c = content();
  return c && c->parent() ? c->parent()->canvasMatrix().inverse().apply(p) : p;
}

Rect ScrollRect::ViewBounds() const {
  Node* c = content();
  if (!c || !c->parent()) return {};
  const Affine toParent = c->parent()->canvasMatrix().inverse() * node()->canvasMatrix();
  return BoundsOf(toParent, node()->localRect());
}

Rect ScrollRect::ContentBounds() const {
  Node* c = content();
  if (!c) return {};
  Rect b = BoundsOf(c->localMatrix(), c->localRect());
  // Content smaller than the view rests against the edge its pivot names (the top, for top-pivoted
  // rows), so it counts as stretched to the view's size from there.
  const Rect v = ViewBounds();
  if (b.w < v.w) {
    const float excess = v.w - b.w;
    b.x -= excess * c->rt.pivot.x;
    b.w = v.w;
  }
  if (b.h < v.h) {
    const float excess = v.h - b.h;
    b.y -= excess * c->rt.pivot.y;
    b.h = v.h;
  }
  return b;
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (!content() || movementType == Movement::Unrestricted) return offset;
  const Rect v = ViewBounds(), b = ContentBounds();
  if (horizontal) {
    const float lo = b.x + delta.x, hi = b.xMax() + delta.x;
    if (lo > v.x + 0.001f)
      offset.x = v.x - lo;
    else if (hi < v.xMax() - 0.001f)
      offset.x = v.xMax() - hi;
  }
  if (vertical) {
    const float lo = b.y + delta.y, hi = b.yMax() + delta.y;
    if (hi < v.yMax() - 0.001f)
      offset.y = v.yMax() - hi;
    else if (lo > v.y + 0.001f)
      offset.y = v.y - lo;
  }
  return offset;
}

void ScrollRect::SetContentPosition(Vec2 p) {
  Node* c = content();
  if (!c) return;
  if (!horizontal) p.x = c->rt.anchoredPosition.x;
  if (!vertical) p.y = c->rt.anchoredPosition.y;
  if (p == c->rt.anchoredPosition) return;
  c->rt.anchoredPosition = p;
  Node::markChanged();
}

void ScrollRect::OnBeginDrag(Vec2 p) {
  Node* c = content();
  if (!c) return;
  velocity_ = {};
  dragging_ = true;
  pointerStart_ = ToContentSpace(p);
  contentStart_ = c->rt.anchoredPosition;
}

void ScrollRect::OnDrag(Vec2 p) {
  Node* c = content();
  if (!dragging_ || !c) return;
  Vec2 position = contentStart_ + (ToContentSpace(p) - pointerStart_);
  // Past an edge the content lags behind the finger, more the further it is pulled.
  const Vec2 offset = CalculateOffset(position - c->rt.anchoredPosition);
  position += offset;
  if (movementType == Movement::Elastic) {
    const Rect v = ViewBounds();
    if (offset.x != 0) position.x -= RubberDelta(offset.x, v.w);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, v.h);
  }
  SetContentPosition(position);
}

void ScrollRect::OnEndDrag(Vec2) { dragging_ = false; }

void ScrollRect::OnScroll(Vec2 notches) {
  Node* c = content();
  if (!c) return;
  Vec2 delta{notches.x, -notches.y};  // turning away from the user shows what lies above
  if (vertical && !horizontal)
    delta = {0, std::abs(notches.x) > std::abs(notches.y) ? -notches.x : -notches.y};
  if (horizontal && !vertical) delta = {std::abs(notches.x) > std::abs(notches.y) ? notches.x : notches.y, 0};
  velocity_ = {};
  Vec2 position = c->rt.anchoredPosition + delta * scrollSensitivity;
  // The wheel stops at the edges: a notch past the end would only bounce back.
  if (movementType != Movement::Unrestricted) position += CalculateOffset(position - c->rt.anchoredPosition);
  SetContentPosition(position);
}

void ScrollRect::Update(float dt) {
  Node* c = content();
  if (!c || dt <= 0) return;
  const Vec2 offset = CalculateOffset({0, 0});
  if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 position = c->rt.anchoredPosition;
    auto step = [&](bool enabled, float& pos, float& speed, float off) {
      if (enabled && movementType == Movement::Elastic && off != 0) {
        const float target = pos + off;
        pos = SmoothDamp(pos, target, speed, elasticity, dt);
        if (std::abs(speed) < 1.f) speed = 0;
        // Within half a pixel and at rest: exactly at the edge, so the view comes to a stop.
        if (speed == 0 && std::abs(target - pos) < 0.5f) pos = target;
      } else if (enabled && inertia) {
        speed *= std::pow(decelerationRate, dt);
        if (std::abs(speed) < 1.f) speed = 0;
        pos += speed * dt;
      } else {
        speed = 0;
      }
    };
    step(horizontal, position.x, velocity_.x, offset.x);
    step(vertical, position.y, velocity_.y, offset.y);
    if (movementType == Movement::Clamped) {
      const Vec2 back = CalculateOffset(position - c->rt.anchoredPosition);
      position += back;
      if (back.x != 0) velocity_.x = 0;
      if (back.y != 0) velocity_.y = 0;
    }
    SetContentPosition(position);
  }
  if (dragging_ && inertia) {
    // The speed of the last few frames of the drag, which the release then keeps.
    const Vec2 now = (c->rt.anchoredPosition - prevPosition_) / dt;
    velocity_ = Lerp(velocity_, now, std::min(1.f, dt * 10.f));
  }
  prevPosition_ = c->rt.anchoredPosition;
}

bool ScrollRect::IsAnimating() const {
  return content() && (dragging_ || velocity_ != Vec2{} || CalculateOffset({0, 0}) != Vec2{});
}

float ScrollRect::verticalNormalizedPosition() const {
  const Rect v = ViewBounds(), b = ContentBounds();
  if (b.h <= v.h + 0.001f) return 1.f;
  return std::clamp((v.y - b.y) / (b.h - v.h), 0.f, 1.f);
}

void ScrollRect::setVerticalNormalizedPosition(float t) {
  Node* c = content();
  if (!c) return;
  const Rect v = ViewBounds(), b = ContentBounds();
  if (b.h <= v.h) return;
  const float wantedBottom = v.y - std::clamp(t, 0.f, 1.f) * (b.h - v.h);
  velocity_ = {};
  SetContentPosition(c->rt.anchoredPosition + Vec2{0, wantedBottom - b.y});
}

}  // namespace eng
