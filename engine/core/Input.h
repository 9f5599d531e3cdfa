#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Button.h"
#include "engine/core/Event.h"

namespace eng {

// A component that wants taps on its node without being a Button (tiles, pieces, board cells).
class PointerHandler : public Component {
 public:
  virtual void OnPointerDown(Vec2 /*canvasPoint*/) {}
  virtual void OnPointerClick(Vec2 /*canvasPoint*/) {}
};

// Return is Enter; BackTab is Shift+Tab.
enum class Key { Back, Down, Up, Left, Right, Backspace, Return, Other, Space, Tab, BackTab };
// The last of Key: a replay's key numbers are checked against it (keep it last when adding one).
constexpr Key kLastKey = Key::BackTab;

struct DrawItem;

// One input as it reaches Input, before it is routed: what a replay records and plays back.
struct InputRecord {
  enum class Kind { PointerDown, PointerUp, Key, Text, PointerMove, Wheel };
  Kind kind = Kind::PointerDown;
  Vec2 point;  // the pointer kinds and the wheel, canvas space
  Key key = Key::Other;
  bool routed = true;  // Key: a root was given, so back-key buttons could take it
  std::string text;    // Text
  Vec2 notches;        // Wheel
};

// Tap routing: a tap goes to the topmost active, visible graphic that catches taps under the point, in
// drawing order, clipped by masks and blocked by groups that do not take taps; from there it goes up to
// the nearest Button or PointerHandler. A tap is a press and a release on the same target.
//
// A pressed interactable button shows at its pressedScale until the release, which puts its scale back
// before the release is hit-tested (so a release on the button's edge still counts). A tap that
// reaches a button that does not take it (not interactable) is reported through onRefusedTap, so the
// game can answer it (a covered tile shakes).
//
// The back key goes to the topmost modal showing (Modal.h), which presses its button or keeps the key;
// when no modal shows, onBack is raised for the page underneath (a game mode then opens its settings
// page, the home page does nothing).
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
  // The handler node of a tap that reached a button which does not take taps now.
  Event<Node*> onRefusedTap;

  // Drags and the wheel (ScrollView.h). A press that moves kDragThreshold px from where it went down
  // becomes a drag of the nearest DragHandler above the pressed node: the handler gets the moves, and
  // the release ends the drag instead of clicking. Moves without a press do nothing.
  static constexpr float kDragThreshold = 12.f;  // canvas px
  void PointerMove(Node* root, Vec2 canvasPoint);
  // Wheel notches at a point (y > 0 away from the user), for the DragHandler above what lies there.
  void Wheel(Node* root, Vec2 canvasPoint, Vec2 notches);
  // Whether the last press turned into a drag (until the next press).
  bool dragged() const { return dragged_; }

  // Keys. The back key first goes to the topmost modal under root (none when root is null); the
  // arrows, Tab, Return and Space move and press the focus ring (Focus.h) unless a text box within
  // reach has the keyboard; every key then goes to whoever listens, and listeners ask KeysReach
  // whether it was meant for them.
  Event<> onBack;
  Event<Key> onKey;
  void KeyDown(Key k, Node* root = nullptr);
  // What the back key goes to now: the button it would press, the modal that would keep it, or null
  // when it would go to the page below.
  static Node* BackKeyTaker(Node* root);
  // The text box that has the keyboard (TextField sets it): its keys are not the focus ring's.
  NodeHandle typing;
  // Whether the key or text being delivered reaches n: nothing holds the keys, or n lies inside the
  // modal that holds them. A listener under a pop-up or an ad is passed over.
  bool KeysReach(const Node* n) const;

  // The node a tap at p reaches in an already built draw list (as TapTarget), and the nearest Button
  // or PointerHandler at or above n.
  static Node* TapTargetIn(const std::vector<DrawItem>& list, Vec2 canvasPoint);
  static Node* HandlerOf(Node* n);

  // Typed text, UTF-8, for whichever text field has the focus.
  Event<const std::string&> onText;
  void TextInput(const std::string& utf8);

  // The tap point of the replays: every pointer press and release, every move while a press can drag,
  // wheel notch, key and typed text is raised here before it is routed (a move that can change
  // nothing, such as a mouse hovering, is not). A gate, when set, may refuse an input, which is then
  // dropped unheard (a replay in a window keeps the player's own clicks out).
  Event<const InputRecord&> onInput;
  std::function<bool(const InputRecord&)> gate;

  // Counts taps that reached a handler; the presenter uses changes to redraw.
  std::uint64_t tapCount() const { return taps_; }
  // Path of the node the last release went to, taken before its handler ran (empty when none).
  const std::string& lastHitPath() const { return lastHitPath_; }

 private:
  // The gate's and the listeners' turn; false when the input is dropped.
  bool Admit(const InputRecord& r);
  void Press(Node* handler);
  void Release();
  NodeHandle pressed_;
  // The button shown pressed, its scale before the press and the scale the press gave it.
  NodeHandle shrunk_;
  Vec2 restScale_, pressedScale_;
  std::uint64_t taps_ = 0;
  std::string lastHitPath_;
  // The modal that holds the keys being delivered (empty: the page).
  NodeHandle keysTo_;
  void HoldKeys(Node* root);

  // The press a drag may take over: where it went down and the drag handler above it.
  NodeHandle dragNode_;
  Vec2 pressPoint_;
  bool pressDown_ = false, dragged_ = false;
  void BeginPress(Node* root, Node* hit, Vec2 canvasPoint);
  // True when the release ends a drag, which then does not click.
  bool EndPress(Vec2 canvasPoint);
  // The press will not click (a drag took it over).
  void CancelPress();
};

// The desktop's clipboard. The window puts its writer in while it is open; without one (headless
// runs, tests) the text is only kept, so Text() still tells what was copied last.
class Clipboard {
 public:
  using Writer = std::function<bool(const std::string& text)>;
  // False when the writer refused it; the text is kept either way.
  static bool SetText(const std::string& text);
  static const std::string& Text();
  static void SetWriter(Writer writer);
};

}  // namespace eng
