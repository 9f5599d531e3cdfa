/*
 * Routes pointer, wheel, key and typed input into the node tree, and keeps the last copied text.
 * An input passes Admit first; a pointer position is then hit-tested against a freshly built draw
 * list, and the search climbs from the hit to the nearest handler. PointerDown remembers both a
 * click target and a drag candidate. PointerUp clicks only if it resolves to that same target,
 * while PointerMove can turn the press into a drag, which drops the click. Keys settle who holds
 * them before anything is delivered, so KeysReach can answer during the callbacks.
 */
#include "engine/core/Input.h"

#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"
#include "engine/core/Focus.h"
#include "engine/core/Modal.h"
#include "engine/core/ScrollView.h"

namespace eng {

Input& Input::Get() {
  static Input in;
  return in;
}

namespace {

// The clip is tested in canvas space and the rect in the node's own space, so a scaled node is hit
// where it is drawn.
bool hits(const DrawItem& it, Vec2 p) {
  auto* g = dynamic_cast<Graphic*>(it.what);
  if (!g || !g->raycastTarget || !it.blocksTaps) return false;
  if (it.clip && !it.clip->contains(p)) return false;
  Vec2 local = it.matrix.inverse().apply(p);
  return it.node->localRect().contains(local);
}

// A disabled component is passed over and the climb goes on. A button that is enabled but not
// interactable still ends it, so PointerUp can report the refusal instead of clicking something
// above.
Node* handlerOf(Node* n) {
  for (Node* cur = n; cur; cur = cur->parent()) {
    if (auto* b = cur->get<Button>(); b && b->enabled) return cur;
    if (auto* h = cur->get<PointerHandler>(); h && h->enabled) return cur;
  }
  return nullptr;
}

// Whether the groups above allow interaction, as the draw list computed it for the hit item.
bool interactableAt(Node* root, Node* hit) {
  // One enabled group that forbids interaction is enough, at the hit or anywhere above it; a group
  // nested inside cannot allow it again.
  for (Node* cur = hit; cur; cur = cur->parent())
    if (auto* g = cur->get<CanvasGroup>(); g && g->enabled && !g->interactable) return false;
  (void)root;
  return true;
}

}  // namespace

Node* Input::HandlerOf(Node* n) { return handlerOf(n); }

Node* Input::TapTargetIn(const std::vector<DrawItem>& list, Vec2 p) {
  // Later items are drawn over earlier ones, so the walk runs backwards. The first hit ends it
  // even without a handler, which is how a plain image shields the buttons beneath it.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (hits(*it, p)) {
      Node* h = handlerOf(it->node);
      return h ? h : it->node;
    }
  return nullptr;
}

Node* Input::Raycast(Node* root, Vec2 p) {
  auto list = BuildDrawList(root);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (hits(*it, p)) return it->node;
  return nullptr;
}

Node* Input::TapTarget(Node* root, Vec2 p) {
  Node* hit = Raycast(root, p);
  if (!hit) return nullptr;
  Node* h = handlerOf(hit);
  return h ? h : hit;
}

void Input::Press(Node* handler) {
  auto* b = handler ? handler->get<Button>() : nullptr;
  if (!b || !b->interactable || b->pressedScale == 1.f) return;
  restScale_ = handler->rt.scale;
  pressedScale_ = restScale_ * b->pressedScale;
  handler->rt.scale = pressedScale_;
  shrunk_ = handler->handle();
  Node::markChanged();
}

void Input::Release() {
  Node* n = shrunk_.get();
  // Emptied before the checks, so a second Release finds nothing to restore.
  shrunk_ = NodeHandle();
  // A scale that changed meanwhile belongs to whoever changed it (an animation): left as it is.
  if (!n || n->rt.scale.x != pressedScale_.x || n->rt.scale.y != pressedScale_.y) return;
  n->rt.scale = restScale_;
  Node::markChanged();
}

bool Input::Admit(const InputRecord& r) {
  // The gate comes first, so listeners never hear a refused input.
  if (gate && !gate(r)) return false;
  onInput.Invoke(r);
  return true;
}

void Input::PointerDown(Node* root, Vec2 p) {
  if (!Admit({InputRecord::Kind::PointerDown, p, Key::Other, true, {}, {}})) return;
  Focus::Get().OnPointerPress();
  // Two presses may come without a release between them. Without this, pressing the same button
  // again at a pressedScale of 0.9 would take 0.9 as its rest scale and shrink it to 0.81.
  Release();
  Node* hit = Raycast(root, p);
  BeginPress(root, hit, p);
  Node* h = hit ? handlerOf(hit) : nullptr;
  // Kept even when no handler was found or a group forbids interaction, since PointerUp compares
  // its target with this node in those cases too.
  pressed_ = NodeHandle(h ? h : hit);
  if (h && interactableAt(root, h)) {
    Press(h);
    if (auto* ph = h->get<PointerHandler>()) ph->OnPointerDown(p);
  }
}

Node* Input::PointerUp(Node* root, Vec2 p) {
  if (!Admit({InputRecord::Kind::PointerUp, p, Key::Other, true, {}, {}})) return nullptr;
  Release();
  if (EndPress(p)) {
    pressed_ = NodeHandle();
    lastHitPath_.clear();
    return nullptr;
  }
  Node* pressed = pressed_.get();
  pressed_ = NodeHandle();
  lastHitPath_.clear();
  Node* hit = Raycast(root, p);
  if (!hit) return nullptr;
  Node* h = handlerOf(hit);
  Node* target = h ? h : hit;
  // The target is not null here, so a press that left no node can never match.
  if (target != pressed) return nullptr;
  lastHitPath_ = target->path();
  if (!h) return hit;  // a blocker or plain image took the tap
  Node::markChanged();
  // Under a forbidding group the handler is answered, but nothing is clicked, counted or raised
  // through onRefusedTap; that event is for a button whose own interactable is off.
  if (!interactableAt(root, h)) return h;
  ++taps_;
  if (auto* b = h->get<Button>()) {
    if (b->interactable)
      b->onClick.Invoke();
    else
      onRefusedTap.Invoke(h);
  } else if (auto* ph = h->get<PointerHandler>()) {
    ph->OnPointerClick(p);
  }
  return h;
}

Node* Input::Tap(Node* root, Vec2 p) {
  PointerDown(root, p);
  return PointerUp(root, p);
}

// --- Drags and the wheel. ---

namespace {

Node* dragHandlerOf(Node* n) {
  for (Node* cur = n; cur; cur = cur->parent())
    if (auto* d = cur->get<DragHandler>(); d && d->enabled) return cur;
  return nullptr;
}

DragHandler* handlerAt(const NodeHandle& h) {
  Node* n = h.get();
  // A drag handler hidden in mid-drag gets no more moves and no OnEndDrag, though EndPress still
  // treats the release as the end of a drag.
  return n && n->activeInHierarchy() ? n->get<DragHandler>() : nullptr;
}

}  // namespace

void Input::BeginPress(Node* root, Node* hit, Vec2 p) {
  Node* d = hit ? dragHandlerOf(hit) : nullptr;
  // Group interaction is checked only here, at the press; later moves do not ask again.
  dragNode_ = NodeHandle(d && interactableAt(root, d) ? d : nullptr);
  pressPoint_ = p;
  pressDown_ = true;
  dragged_ = false;
}

void Input::PointerMove(Node*, Vec2 p) {
  if (!pressDown_) return;
  DragHandler* h = handlerAt(dragNode_);
  if (!h) return;
  if (!Admit({InputRecord::Kind::PointerMove, p, Key::Other, true, {}, {}})) return;
  if (!dragged_) {
    // With the threshold at 12, a move of (6, 8) from the press is 10 long and waits; (9, 12) is
    // 15 long and starts the drag.
    if ((p - pressPoint_).length() < kDragThreshold) return;
    dragged_ = true;
    CancelPress();
    // From the press point, so the content follows the whole way the finger went.
    h->OnBeginDrag(pressPoint_);
  }
  h->OnDrag(p);
  Node::markChanged();
}

bool Input::EndPress(Vec2 p) {
  const bool wasDrag = pressDown_ && dragged_;
  pressDown_ = false;
  if (wasDrag)
    if (DragHandler* h = handlerAt(dragNode_)) h->OnEndDrag(p);
  dragNode_ = NodeHandle();
  if (wasDrag) Node::markChanged();
  return wasDrag;
}

void Input::CancelPress() {
  // A press that became a drag clicks nothing and stops looking pressed.
  Release();
  pressed_ = NodeHandle();
}

void Input::Wheel(Node* root, Vec2 p, Vec2 notches) {
  if (!Admit({InputRecord::Kind::Wheel, p, Key::Other, true, {}, notches})) return;
  Node* hit = Raycast(root, p);
  Node* d = hit ? dragHandlerOf(hit) : nullptr;
  if (!d || !interactableAt(root, d)) return;
  d->get<DragHandler>()->OnScroll(notches);
  Node::markChanged();
}

Node* Input::BackKeyTaker(Node* root) {
  Modal* top = Modal::Top(root);
  if (!top) return nullptr;
  Button* b = top->BackButton();
  return b ? b->node() : top->node();
}

void Input::HoldKeys(Node* root) {
  Modal* holder = root ? Modal::KeyHolder(root) : nullptr;
  // Settled once per delivery, so a modal opened by a callback does not claim the key already
  // under way.
  keysTo_ = holder ? holder->node()->handle() : NodeHandle();
}

bool Input::KeysReach(const Node* n) const {
  const Node* holder = keysTo_.get();
  return !holder || (n && (n == holder || n->isDescendantOf(holder)));
}

void Input::KeyDown(Key k, Node* root) {
  if (!Admit({InputRecord::Kind::Key, {}, k, root != nullptr, {}, {}})) return;
  Node::markChanged();
  HoldKeys(root);
  if (k == Key::Back) {
    if (Modal* top = Modal::Top(root)) {
      // The modal answers; a modal whose button does not show now keeps the key.
      if (Button* b = top->BackButton()) {
        ++taps_;
        b->onClick.Invoke();
      }
    } else {
      onBack.Invoke();
    }
    // A pop-up the key closed gives the focus back at once.
    if (root) Focus::Get().Follow(root);
  } else if (root && !(typing.get() && KeysReach(typing.get()))) {
    // Also reached when the typing box lies outside the modal that holds the keys, so the ring
    // still works in a pop-up over a text field.
    Focus::Get().OnKey(k, root);
  }
  onKey.Invoke(k);
}

void Input::TextInput(const std::string& utf8) {
  if (utf8.empty()) return;
  if (!Admit({InputRecord::Kind::Text, {}, Key::Other, true, utf8, {}})) return;
  Node::markChanged();
  Node* box = typing.get();
  // No root is passed in, so it comes from the text box. Without a box the holder is emptied and
  // KeysReach accepts any node.
  HoldKeys(box ? box->root() : nullptr);
  onText.Invoke(utf8);
}

namespace {

struct ClipboardState {
  std::string text;
  Clipboard::Writer writer;
};

ClipboardState& clipboard() {
  static ClipboardState c;
  return c;
}

}  // namespace

bool Clipboard::SetText(const std::string& text) {
  auto& c = clipboard();
  c.text = text;
  // Having no writer counts as success.
  return c.writer ? c.writer(text) : true;
}

const std::string& Clipboard::Text() { return clipboard().text; }

void Clipboard::SetWriter(Writer writer) { clipboard().writer = std::move(writer); }

}  // namespace eng
