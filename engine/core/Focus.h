#pragma once
#include <cstdint>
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
// really reach, inside the modal that holds the keys (Modal.h) when one shows: covered tiles, buttons
// under a pop-up and switched-off groups drop out, so no screen registers anything. Arrows move to the
// nearest target lying in that direction (within 45 degrees) and stay when none does: no jump across
// the screen, no wrap. Tab and Shift+Tab cycle in reading order (rows top to bottom, each left to
// right). Return and Space tap the focused target through the ordinary tap routing, so a refused tap
// is refused the same way.
//
// The ring follows the modal that holds the keys: when one opens the ring enters it (its first target
// in reading order), and when it closes the ring goes back to what it surrounded before. It is hidden
// until a key is pressed and hides again on a pointer press; the first key press after that only shows
// it. It is a node drawn above every sorting layer, made under the root when first needed (a scene
// change that destroys it gets a new one at the next key): a dark outer band round a bright inner one,
// so it reads on light and dark screens alike.
class Focus {
 public:
  static Focus& Get();

  struct Target {
    Node* node = nullptr;
    Vec2 point;  // canvas point where a tap reaches the node
  };
  // What a tap can reach under root now, inside the modal that holds the keys, in reading order.
  static std::vector<Target> Targets(Node* root);

  // A navigation key (arrows, Tab, Shift+Tab, Return, Space); false when the key is not one.
  bool OnKey(Key k, Node* root);
  // A pointer press hides the ring (a tap the ring itself makes does not).
  void OnPointerPress();
  // While the ring shows: follows a modal that opened or closed since the last look, and keeps the ring
  // on its target. Every frame, and after the back key.
  void Follow(Node* root);

  // The focused node while the ring shows, else null.
  Node* focused() const;
  bool visible() const { return visible_; }
  // Forgets the focus and hides the ring (tests, a new run).
  void Reset();

  // Reference px: the dark band outside, the bright band inside it, and the ring's distance outside
  // the target's bounds (the bands and a hair of space).
  static constexpr float kRingOuter = 5.f, kRingInner = 7.f;
  static constexpr float kRingMargin = kRingOuter + kRingInner + 2.f;

 private:
  void Move(Key k, const std::vector<Target>& targets);
  // Keeps the focus if it is a target, else takes the target nearest where it was, else the first.
  void Settle(const std::vector<Target>& targets);
  // Follows the modal holding the keys; true when it changed (the focus is then settled anew).
  bool FollowScope(Node* root);
  void Place(Node* root);
  NodeHandle current_, ring_;
  Vec2 lastPoint_;
  bool visible_ = false, tapping_ = false, hasLast_ = false;
  // The modal the focus moves in (empty: the page), and the focus each scope below it had.
  struct Kept {
    NodeHandle scope, focus;
    Vec2 point;
    bool hasPoint = false;
  };
  NodeHandle scope_;
  std::vector<Kept> kept_;
  std::uint64_t seenChange_ = 0;
  friend class FocusRing;
};

}  // namespace eng
