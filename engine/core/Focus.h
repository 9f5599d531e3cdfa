#pragma once
#include <vector>

#include "engine/core/Node.h"

namespace eng {

enum class Key;

// Keyboard play: a focus ring over whatever a tap could reach now.
//
//   Input::Get().KeyDown(Key::Right, root);   // shows the ring, or moves it right
//   Input::Get().KeyDown(Key::Return, root);  // taps what it surrounds
//
// The targets are the handlers (buttons that take taps, pointer handlers) a tap at their rect would
// really reach: covered tiles, buttons under a pop-up's blocker and switched-off groups drop out, so
// no screen registers anything. Arrows move to the nearest target in that direction (falling back to
// the next or previous in reading order when none lies there); Tab and Shift+Tab cycle in reading
// order (rows top to bottom, each left to right). Return and Space tap the focused target through
// the ordinary tap routing, so a refused tap is refused the same way.
//
// The ring is hidden until a key is pressed and hides again on a pointer press; the first key press
// after that only shows it. It is a node drawn above every sorting layer, made under the root when
// first needed; a scene change that destroys it gets a new one at the next key.
class Focus {
 public:
  static Focus& Get();

  struct Target {
    Node* node = nullptr;
    Vec2 point;  // canvas point where a tap reaches the node
  };
  // What a tap can reach under root now, in reading order.
  static std::vector<Target> Targets(Node* root);

  // A navigation key (arrows, Tab, Shift+Tab, Return, Space); false when the key is not one.
  bool OnKey(Key k, Node* root);
  // A pointer press hides the ring (a tap the ring itself makes does not).
  void OnPointerPress();

  // The focused node while the ring shows, else null.
  Node* focused() const;
  bool visible() const { return visible_; }
  // Forgets the focus and hides the ring (tests, a new run).
  void Reset();

  static constexpr float kRingMargin = 6.f, kRingWidth = 5.f;

 private:
  void Move(Key k, const std::vector<Target>& targets);
  void Place(Node* root);
  NodeHandle current_, ring_;
  Vec2 lastPoint_;
  bool visible_ = false, tapping_ = false, hasLast_ = false;
  friend class FocusRing;
};

}  // namespace eng
