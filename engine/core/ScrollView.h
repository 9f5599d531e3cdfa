#pragma once
// A scroll view: the ScrollRect's node is the window you look through (give it a RectMask to clip
// drawing and taps, and a graphic so presses between the rows land on it); its content node, a
// child, is what moves.
//
//   auto* scroll = viewport->add<eng::ScrollRect>();
//   scroll->setContent(viewport->find("go_Rows"));
//   // in a template: "components": [{"type": "ScrollRect", "content": "go_Rows"}]
//
// Input (Input.h) turns a press that moves kDragThreshold px into a drag of the nearest DragHandler
// above the pressed node; from then on that press never clicks. A press that does not move is a tap
// and reaches the buttons inside as anywhere else. The content follows the finger one to one,
// stretches past an edge like a rubber band, keeps its speed when let go and slows down (inertia),
// and springs back inside its bounds. The mouse wheel moves it scrollSensitivity px per notch and
// stops at the edges. All motion happens in Update, so the virtual clock and the screen see the same
// drag; a ScrollRect whose content is gone (or never set) stays still.
#include "engine/core/Node.h"

namespace eng {

// A component that takes drags and wheel turns over its node's subtree. Points are canvas space.
class DragHandler : public Component {
 public:
  ~DragHandler() override;
  virtual void OnBeginDrag(Vec2 /*canvasPoint*/) {}
  virtual void OnDrag(Vec2 /*canvasPoint*/) {}
  virtual void OnEndDrag(Vec2 /*canvasPoint*/) {}
  // Wheel notches; y > 0 is a turn away from the user (scroll up), x > 0 to the right.
  virtual void OnScroll(Vec2 /*notches*/) {}
};

class ScrollRect : public DragHandler {
 public:
  enum class Movement { Unrestricted, Elastic, Clamped };

  bool horizontal = false;
  bool vertical = true;
  Movement movementType = Movement::Elastic;
  float elasticity = 0.1f;  // seconds, roughly, that the spring back takes
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  float scrollSensitivity = 120.f;  // px per wheel notch

  void setContent(Node* n) { content_ = NodeHandle(n); }
  Node* content() const { return content_.get(); }
  bool dragging() const { return dragging_; }
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }
  // 1 with the content's top edge at the view's top, 0 with its bottom at the view's bottom.
  float verticalNormalizedPosition() const;
  void setVerticalNormalizedPosition(float v);
  // How far the content lies outside where it may rest (zero inside its bounds), px.
  Vec2 Overshoot() const { return CalculateOffset({0, 0}); }

  void OnBeginDrag(Vec2 canvasPoint) override;
  void OnDrag(Vec2 canvasPoint) override;
  void OnEndDrag(Vec2 canvasPoint) override;
  void OnScroll(Vec2 notches) override;

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override;
  // A copy keeps the settings; the content, a node of the original tree, is found again by name.
  std::unique_ptr<Component> Clone() const override;
  void Start() override;
  std::string contentName;  // the content child's path, when set by name (templates, clones)

 private:
  NodeHandle content_;
  Vec2 velocity_, pointerStart_, contentStart_, prevPosition_;
  bool dragging_ = false;

  // Points and rects in the space of the content's parent, where its anchored position lives.
  Vec2 ToContentSpace(Vec2 canvasPoint) const;
  Rect ViewBounds() const;
  Rect ContentBounds() const;
  // The move that brings the content, shifted by delta, back inside the view.
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetContentPosition(Vec2 p);
};

}  // namespace eng
