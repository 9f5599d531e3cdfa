/*
 * Keeps a tree of nodes in which a parent owns its children, plus a process-wide registry that
 * turns ids into live nodes. Destroying happens in two stages: a subtree is marked and leaves the
 * id map at once, then waits in the graveyard until FlushDestroyed frees it, so code still running
 * inside it keeps its memory. Layout is computed on demand: size, position and matrix are derived
 * from the rect's fields and the ancestors, up to the canvas for a root. Changes bump counters;
 * code that writes rt's fields directly has to call markChanged itself.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "engine/core/Screen.h"

namespace eng {
namespace {

// Members are destroyed in reverse order, so graveyard goes before live, from which the nodes
// parked in it still erase themselves.
struct Registry {
  std::unordered_map<NodeId, Node*> live;
  std::vector<std::unique_ptr<Node>> graveyard;
  // Starts at 1 because id 0 means no node in a NodeHandle.
  NodeId next = 1;
  std::uint64_t changes = 1;
  std::uint64_t structure = 1;
};

Registry& reg() {
  static Registry r;
  return r;
}

// Splits "name#k" into the name and the index k (0 when absent).
std::pair<std::string_view, int> splitSegment(std::string_view seg) {
  // The last '#' counts: "row#2" gives {"row", 2}, while "row#" and "row#x" have no full number
  // after it and stay whole with index 0.
  auto hash = seg.rfind('#');
  if (hash == std::string_view::npos) return {seg, 0};
  int k = 0;
  auto tail = seg.substr(hash + 1);
  auto res = std::from_chars(tail.data(), tail.data() + tail.size(), k);
  // A negative index matches no sibling: the name is then taken literally.
  if (res.ec != std::errc() || res.ptr != tail.data() + tail.size() || k < 0) return {seg, 0};
  return {seg.substr(0, hash), k};
}

}  // namespace

NodeHandle::NodeHandle(const Node* n) : id_(n ? n->id() : 0) {}

// Looks the id up each time, so a handle to a destroyed node gives null even while its memory
// waits in the graveyard.
Node* NodeHandle::get() const {
  if (!id_) return nullptr;
  auto& live = reg().live;
  auto it = live.find(id_);
  return it == live.end() ? nullptr : it->second;
}

Node::Node(std::string name) : name_(std::move(name)), id_(reg().next++) {
  reg().live[id_] = this;
  markChanged();
}

Node::~Node() {
  // Children first, so their components can still see this node while they go.
  children_.clear();
  components_.clear();
  reg().live.erase(id_);
  markChanged();
}

Node* Node::FromId(NodeId id) {
  auto it = reg().live.find(id);
  return it == reg().live.end() ? nullptr : it->second;
}

std::uint64_t Node::changeCounter() { return reg().changes; }
void Node::markChanged() { ++reg().changes; }
std::uint64_t Node::structureCounter() { return reg().structure; }
// For changes to the tree, components or active flags; it moves both counters, while a mere move
// or resize bumps changes alone.
void Node::markStructureChanged() {
  ++reg().structure;
  markChanged();
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Node* Node::addChild(std::unique_ptr<Node> child, int index) {
  Node* raw = child.get();
  if (raw->parent_) {
    // Already parented: move it instead.
    raw->setParent(this);
    if (index >= 0) raw->setSiblingIndex(index);
    return raw;
  }
  raw->parent_ = this;
  // A negative index, or one at or past the end, appends.
  if (index < 0 || index >= static_cast<int>(children_.size()))
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
  markStructureChanged();
  return raw;
}

Node* Node::createChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }

// Hands ownership to the caller: dropping the result frees the node with its subtree. A parentless
// node gives null, since its owner is not known here.
std::unique_ptr<Node> Node::detach() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
  std::unique_ptr<Node> self = std::move(*it);
  sib.erase(it);
  parent_ = nullptr;
  markStructureChanged();
  return self;
}

void Node::setParent(Node* newParent, bool keepWorld) {
  if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
  // Taken before detaching, while the old ancestors still count.
  Affine world = canvasMatrix();
  std::unique_ptr<Node> self = parent_ ? detach() : nullptr;
  if (!self) return;  // a parentless node is owned elsewhere; it cannot be moved
  if (!newParent) {
    // Unparenting means destroying in this engine: a node lives in a tree.
    self->parent_ = nullptr;
    reg().graveyard.push_back(std::move(self));
    markDestroyed();
    return;
  }
  newParent->addChild(std::move(self));
  if (keepWorld) {
    // Expresses the old canvas matrix in the new parent's space. Size is not restored: with
    // stretched anchors the node takes its share of the new parent.
    Affine local = newParent->canvasMatrix().inverse() * world;
    rt.rotation = local.rotationDeg();
    rt.scale = local.scale();
    setLocalPosition({local.tx, local.ty});
  }
}

int Node::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (std::size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = siblingIndex();
  // The index is the final place, counted after removal: in A B C D, moving A to 2 gives B C A D.
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (cur == index) return;
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(self));
  markStructureChanged();
}

void Node::setAsLastSibling() {
  if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}
void Node::setAsFirstSibling() { setSiblingIndex(0); }

bool Node::isDescendantOf(const Node* other) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == other) return true;
  return false;
}

// Walks down one segment at a time from this node's children. Empty segments are skipped, so
// doubled slashes do no harm and an empty path returns this node.
Node* Node::find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (seg.empty()) continue;
    auto [name, k] = splitSegment(seg);
    const Node* next = nullptr;
    for (auto& ch : cur->children_) {
      // k counts down on name matches alone, so "row#2" passes two children named "row" and takes
      // the third.
      if (ch->name_ == name && k-- == 0) {
        next = ch.get();
        break;
      }
    }
    // A name that itself contains '#' is matched literally as a fallback.
    if (!next && name != seg)
      for (auto& ch : cur->children_)
        if (ch->name_ == seg) {
          next = ch.get();
          break;
        }
    cur = next;
  }
  return const_cast<Node*>(cur);
}

std::string Node::path() const {
  std::vector<std::string> segs;
  for (const Node* n = this; n; n = n->parent_) {
    std::string seg = n->name_;
    if (n->parent_) {
      int k = 0;
      // Counts earlier siblings of the same name: the third "row" becomes "row#2", the first stays
      // "row". The result begins with the root's own name, which find() on the root would seek
      // among its children.
      for (auto& s : n->parent_->children_) {
        if (s.get() == n) break;
        if (s->name_ == n->name_) ++k;
      }
      if (k > 0) {
        seg += '#';
        seg += std::to_string(k);
      }
    }
    segs.push_back(std::move(seg));
  }
  std::string out;
  for (auto it = segs.rbegin(); it != segs.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
  return out;
}

// Depth first, parent before children, this node included; the first match in that order wins.
Node* Node::findDeep(std::string_view name) {
  if (name_ == name) return this;
  for (auto& ch : children_)
    if (Node* f = ch->findDeep(name)) return f;
  return nullptr;
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  // Checking this node's own flag is enough, since markDestroyed sets it on the whole subtree.
  return !destroyed_;
}

namespace {
void notifyEnabled(Node* n) {
  if (!n->activeSelf()) return;
  // Goes by index and rereads the size on each pass, because OnEnable may add components or
  // children and so invalidate iterators.
  for (std::size_t i = 0; i < n->components().size(); ++i)
    if (Component* c = n->components()[i].get(); c->enabled) c->OnEnable();
  for (std::size_t i = 0; i < n->childCount(); ++i) notifyEnabled(n->child(i));
}
}  // namespace

void Node::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  markStructureChanged();
  // OnEnable waits until the ancestors are active too; under an inactive parent it runs when that
  // parent is switched on.
  if (active && activeInHierarchy()) notifyEnabled(this);
}

Component* Node::addComponent(std::unique_ptr<Component> c) {
  c->node_ = this;
  // The bits are read here and again on a removal, so a component's kindBits() has to stay
  // constant while it is attached.
  kinds_ |= c->kindBits();
  components_.push_back(std::move(c));
  markStructureChanged();
  return components_.back().get();
}

void Node::removeComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [c](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  (*it)->OnDestroy();
  (*it)->enabled = false;
  // Freed at the end of the frame like nodes, in case it is the caller.
  auto holder = std::make_unique<Node>("__removed");
  // The holder node exists just to carry the component into the graveyard; dropping its id from
  // live keeps it from being looked up.
  holder->components_.push_back(std::move(*it));
  components_.erase(it);
  // Rebuilt from what remains, as another component may share the removed one's bits.
  kinds_ = 0;
  for (auto& k : components_) kinds_ |= k->kindBits();
  reg().live.erase(holder->id_);
  holder->destroyed_ = true;
  reg().graveyard.push_back(std::move(holder));
  markStructureChanged();
}

void Node::markDestroyed() {
  if (destroyed_) return;
  // Set before the callbacks, so an OnDestroy that destroys this node again returns at once.
  destroyed_ = true;
  for (auto& c : components_) c->OnDestroy();
  for (auto& ch : children_) ch->markDestroyed();
  // Erased last: handles to this node still resolve during its own and its descendants' OnDestroy.
  reg().live.erase(id_);
}

void Node::Destroy(Node* n) {
  if (!n || n->destroyed_) return;
  n->markDestroyed();
  // A parentless node is merely marked; whoever owns it frees it.
  if (n->parent_) {
    auto self = n->detach();
    reg().graveyard.push_back(std::move(self));
  }
  markStructureChanged();
}

void Node::FlushDestroyed() {
  // Destructors may destroy more nodes; loop until quiet.
  while (!reg().graveyard.empty()) {
    // Moved out first, so that destructors adding to the graveyard do not alter the vector being
    // cleared.
    auto batch = std::move(reg().graveyard);
    reg().graveyard.clear();
    batch.clear();
  }
}

// ---- layout ----

namespace {
// A root is laid out in the canvas as if that were a parent with a centred pivot, which puts the
// canvas origin in the middle.
Vec2 parentSize(const Node* p) { return p ? p->size() : CanvasSize(); }
Vec2 parentPivot(const Node* p) { return p ? p->rt.pivot : Vec2{0.5f, 0.5f}; }

// Whether n's rect reaches the screen's top and bottom edges (a node without a parent is the screen's).
ScreenReach reachOf(const Node* n) {
  if (!n) return {};
  return ScreenReach::Of(n->rt, reachOf(n->parent()));
}
}  // namespace

// A tenth of a pixel: edges that meet after float arithmetic.
constexpr float kEdgeSlack = 0.1f;

ScreenReach ScreenReach::Of(const RectTransform& rt, ScreenReach parent) {
  if (!parent.top && !parent.bottom) return {false, false};
  const bool upright = rt.rotation == 0 && rt.scale.y == 1;
  // Distance of the upper edge from the anchorMax line, positive upwards. With sizeDelta.y -20, a
  // centred pivot and no offset, top is -10 and bottom 10, so neither edge is reached.
  const float top = rt.anchoredPosition.y + rt.sizeDelta.y * (1 - rt.pivot.y);
  const float bottom = rt.anchoredPosition.y - rt.sizeDelta.y * rt.pivot.y;
  // A node pinned to an edge stands clear of that band, so its rect no longer reaches the edge.
  const float shift = BandShift(rt, parent);
  return {parent.top && upright && rt.anchorMax.y == 1 && top + shift >= -kEdgeSlack,
          parent.bottom && upright && rt.anchorMin.y == 0 && bottom + shift <= kEdgeSlack};
}

// Moves nodes pinned to one edge by the inset, y pointing up: an insetTop of 40 gives -40. A
// vertically stretched node is not moved and can still reach the edge, so its pinned children get
// the shift; a shifted node normally stops reaching, which keeps its children from being shifted
// twice.
float ScreenReach::BandShift(const RectTransform& rt, ScreenReach parent) {
  if (!parent.top && !parent.bottom) return 0;
  const ScreenShape& s = Screen();
  if (parent.top && s.insetTop > 0 && rt.anchorMin.y == 1 && rt.anchorMax.y == 1) return -s.insetTop;
  if (parent.bottom && s.insetBottom > 0 && rt.anchorMin.y == 0 && rt.anchorMax.y == 0) return s.insetBottom;
  return 0;
}

Vec2 Node::size() const {
  Vec2 ps = parentSize(parent_);
  // In a parent 400 wide, anchors 0.25 to 0.75 and a sizeDelta of 20 give 200 + 20 = 220.
  return (rt.anchorMax - rt.anchorMin) * ps + rt.sizeDelta;
}

Rect Node::localRect() const {
  Vec2 s = size();
  // The pivot is the origin: 200 wide with pivot 0.25 runs from -50 to 150.
  return {-rt.pivot.x * s.x, -rt.pivot.y * s.y, s.x, s.y};
}

// The point anchoredPosition is measured from, in the parent's pivot-centred space. Parent 400
// wide with pivot 0.5, anchors 0.25 to 0.75, own pivot 0.25: the anchors lie at -100 and 100, the
// reference at -50.
Vec2 Node::anchorReference() const {
  Vec2 ps = parentSize(parent_);
  Vec2 pmin = parentPivot(parent_) * ps * -1.f;
  Vec2 amin = pmin + rt.anchorMin * ps;
  Vec2 amax = pmin + rt.anchorMax * ps;
  Vec2 ref = amin + (amax - amin) * rt.pivot;
  // Only a screen with bands needs the climb to the root.
  if (Screen().insetTop > 0 || Screen().insetBottom > 0)
    ref.y += ScreenReach::BandShift(rt, reachOf(parent_));
  return ref;
}

Vec2 Node::localPosition() const { return anchorReference() + rt.anchoredPosition; }

void Node::setLocalPosition(Vec2 p) {
  // Uses the anchors, pivot and parent size of this moment, so set those first.
  rt.anchoredPosition = p - anchorReference();
  markChanged();
}

Vec2 Node::offsetMin() const { return rt.anchoredPosition - rt.sizeDelta * rt.pivot; }
Vec2 Node::offsetMax() const { return rt.anchoredPosition + rt.sizeDelta * (Vec2{1, 1} - rt.pivot); }

void Node::setOffsetMin(Vec2 v) {
  // Read before sizeDelta changes, to hold the opposite corner still. From -50..50 with a centred
  // pivot, a new minimum of -70 gives size 120 and position -10, and the maximum stays 50.
  Vec2 omax = offsetMax();
  rt.sizeDelta = omax - v;
  rt.anchoredPosition = v + rt.sizeDelta * rt.pivot;
  markChanged();
}

void Node::setOffsetMax(Vec2 v) {
  Vec2 omin = offsetMin();
  rt.sizeDelta = v - omin;
  rt.anchoredPosition = omin + rt.sizeDelta * rt.pivot;
  markChanged();
}

void Node::setSize(Vec2 s) {
  Vec2 ps = parentSize(parent_);
  // Inverse of size(): 300 wide in a parent of 400 with anchors 0 to 1 needs a sizeDelta of -100.
  // The position is kept, so the rect grows about its pivot.
  rt.sizeDelta = s - (rt.anchorMax - rt.anchorMin) * ps;
  markChanged();
}

void Node::stretchToParent() {
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = {0, 0};
  rt.sizeDelta = {0, 0};
  rt.scale = {1, 1};
  rt.rotation = 0;
  rt.z = 0;
  markChanged();
}

Affine Node::localMatrix() const { return Affine::TRS(localPosition(), rt.rotation, rt.scale); }

Affine Node::canvasMatrix() const {
  Affine m = localMatrix();
  // Parents multiply from the left, so a point passes through the innermost transform first.
  for (const Node* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

void Node::setCanvasPosition(Vec2 p) {
  Vec2 local = parent_ ? parent_->canvasMatrix().inverse().apply(p) : p;
  setLocalPosition(local);
}

Vec3 Node::worldPosition() const {
  Vec3 w = CanvasToWorld(canvasPosition());
  // z is the node's own value; ancestors add nothing to it.
  w.z = rt.z;
  return w;
}

void Node::setWorldPosition(Vec3 w) {
  setCanvasPosition(WorldToCanvas(w));
  rt.z = w.z;
}

// Order: bottom left, top left, top right, bottom right of the unrotated rect.
void Node::canvasCorners(Vec2 out[4]) const {
  Rect r = localRect();
  Affine m = canvasMatrix();
  out[0] = m.apply({r.x, r.y});
  out[1] = m.apply({r.x, r.yMax()});
  out[2] = m.apply({r.xMax(), r.yMax()});
  out[3] = m.apply({r.xMax(), r.y});
}

// Axis-aligned box around the four corners, so a rotated node gets one larger than its rect.
Rect Node::canvasBounds() const {
  Vec2 c[4];
  canvasCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// From a centred origin with y up to a top-left origin with y down: on a 1000 by 600 canvas, (0,
// 0) becomes (500, 300) and (-500, 300) becomes (0, 0).
Vec2 CanvasToScreenTopLeft(Vec2 c) {
  const Vec2 size = CanvasSize();
  return {c.x + size.x / 2, size.y / 2 - c.y};
}

Vec2 ScreenTopLeftToCanvas(Vec2 s) {
  const Vec2 size = CanvasSize();
  return {s.x - size.x / 2, size.y / 2 - s.y};
}

}  // namespace eng
