#pragma once
#include <deque>
#include <optional>

#include "engine/core/Components.h"

namespace eng {

// A component that wants taps on its node without being a Button (tiles, pieces, board cells).
class PointerHandler : public Component {
 public:
  virtual void OnPointerDown(Vec2 /*canvasPoint*/) {}
  virtual void OnPointerClick(Vec2 /*canvasPoint*/) {}
};

enum class Key { Back, Down, Up, Left, Right, Other };

// Tap routing: a tap goes to the topmost active, visible graphic that catches taps under the point, in
// drawing order, clipped by masks and blocked by groups that do not take taps; from there it goes up to
// the nearest Button or PointerHandler. A tap is a press and a release on the same target.
class Input {
 public:
  static Input& Get();

  // The graphic node under the point (canvas space: centre origin, y up, reference px), or null.
  static Node* Raycast(Node* root, Vec2 canvasPoint);
  // The node that would receive a tap there: the handler's node, or the raycast node when no handler.
  static Node* TapTarget(Node* root, Vec2 canvasPoint);

  // Pointer events, applied at once to the tree under root. PointerUp answers the node that got the
  // click (null when the release was elsewhere or nothing took it).
  void PointerDown(Node* root, Vec2 canvasPoint);
  Node* PointerUp(Node* root, Vec2 canvasPoint);
  Node* Tap(Node* root, Vec2 canvasPoint);

  // Keys. The back key has its own event; other keys go to whoever listens.
  Event<> onBack;
  Event<Key> onKey;
  void KeyDown(Key k);

  // Counts taps that reached a handler; the presenter uses changes to redraw.
  std::uint64_t tapCount() const { return taps_; }
  // Path of the node the last release went to, taken before its handler ran (empty when none).
  const std::string& lastHitPath() const { return lastHitPath_; }

 private:
  NodeHandle pressed_;
  std::uint64_t taps_ = 0;
  std::string lastHitPath_;
};

}  // namespace eng
