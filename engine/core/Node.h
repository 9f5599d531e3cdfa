#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Node;
using NodeId = std::uint64_t;

// Behaviour attached to a node. Game screen components derive from it and get Update() every frame
// while their node is active in the hierarchy.
class Component {
 public:
  Component() = default;
  // A copy is a new component: not attached, not started.
  Component(const Component& o) : enabled(o.enabled) {}
  Component& operator=(const Component& o) {
    enabled = o.enabled;
    return *this;
  }
  virtual ~Component() = default;
  Node* node() const { return node_; }
  bool enabled = true;
  virtual void Update(float /*dt*/) {}
  // Called once, in the frame pass before the component's first Update (or, for components that do
  // not update, in the first frame their node is active), after every sibling component exists.
  virtual void Start() {}
  // Called when the component's node becomes active in the hierarchy (setActive on it or an
  // ancestor), for every enabled component of the newly active subtree.
  virtual void OnEnable() {}
  bool started() const { return started_; }
  // Called once when the node starts being destroyed, while the tree above it still exists.
  virtual void OnDestroy() {}
  // A fresh copy for template cloning; components that cannot be cloned return nullptr.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Whether Update() must run; plain data components say no so the frame step skips them.
  virtual bool WantsUpdate() const { return false; }
  // Built-in kinds as bits, so tree walks can skip nodes without asking every component its type.
  enum KindBit : unsigned {
    kGraphic = 1,
    kCanvas = 2,
    kGroup = 4,
    kMask = 8,
    kParticles = 16,
    kLayout = 32,
    kAnimates = 64
  };
  virtual unsigned kindBits() const { return 0; }
  // Whether the component changes what is drawn every frame right now (spinners, particles). The loop
  // keeps drawing while one is; components with kAnimates in kindBits() are asked.
  virtual bool IsAnimating() const { return false; }

 private:
  friend class Node;
  friend class Engine;
  Node* node_ = nullptr;
  bool started_ = false;
};

// Weak reference to a node: empty once the node is destroyed.
class NodeHandle {
 public:
  NodeHandle() = default;
  explicit NodeHandle(const Node* n);
  Node* get() const;
  Node* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  NodeId id() const { return id_; }
  bool operator==(const NodeHandle&) const = default;

 private:
  NodeId id_ = 0;
};

// How a node follows a right-to-left layout (engine/core/Mirror.h): mirrored with its parent, or
// keeping what it holds (its label, fill, layout and children) while it takes its mirrored place, or
// keeping its place too.
enum class MirrorMode : std::uint8_t { Mirror, KeepContent, Fixed };

// Rect layout in the parent's rect, the way UI layout engines do it: anchors (fractions of the parent),
// pivot (fraction of own size), anchored position (pivot relative to the anchor reference point) and
// size delta (own size minus the anchor box). All values are reference-canvas pixels.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  float z = 0;
  Vec2 scale{1, 1};
  float rotation = 0;  // degrees, counter-clockwise
  MirrorMode mirror = MirrorMode::Mirror;
  bool mirrored = false;  // laid out for right-to-left reading now
  // anchorMin.x, anchorMax.x and pivot.x before the mirroring: 1 - (1 - f) is not always f in floats.
  float unmirroredX[3] = {0, 0, 0};
};

// How a node stands against the screen's top and bottom bands (engine/core/Screen.h), from how its parent
// stands: whether its rect reaches the screen's top and bottom edges, and how far a node pinned to one of
// those edges moves to stay clear of its band (y up, reference px).
struct ScreenReach {
  bool top = true, bottom = true;
  static ScreenReach Of(const RectTransform& rt, ScreenReach parent);
  static float BandShift(const RectTransform& rt, ScreenReach parent);
};

class Node {
 public:
  explicit Node(std::string name = "GameObject");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Identity and hierarchy.
  NodeId id() const { return id_; }
  NodeHandle handle() const { return NodeHandle(this); }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  Node* parent() const { return parent_; }
  Node* root();
  std::size_t childCount() const { return children_.size(); }
  Node* child(std::size_t i) const { return children_[i].get(); }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* addChild(std::unique_ptr<Node> child, int index = -1);
  Node* createChild(std::string name);
  std::unique_ptr<Node> detach();
  // Moves under a new parent. keepWorld keeps the world position, scale and rotation.
  void setParent(Node* newParent, bool keepWorld = false);
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsLastSibling();
  void setAsFirstSibling();
  bool isDescendantOf(const Node* other) const;
  // Child path "a/b/c"; a segment "name#k" picks the k-th child of that name.
  Node* find(std::string_view path) const;
  // Path from the root, names joined by "/"; duplicates among siblings get "#k".
  std::string path() const;
  // Depth-first search by name in the subtree (self included).
  Node* findDeep(std::string_view name);

  // Activity.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);
  bool isDestroyed() const { return destroyed_; }

  // Components.
  template <class T, class... A>
  T* add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    addComponent(std::move(c));
    return raw;
  }
  Component* addComponent(std::unique_ptr<Component> c);
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getOrAdd() {
    if (auto* t = get<T>()) return t;
    return add<T>();
  }
  template <class T>
  T* getInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  void getInChildren(std::vector<T*>& out, bool includeInactive = true) const {
    if (!includeInactive && !active_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->getInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void removeComponent(Component* c);
  // Whether a component of the given built-in kinds is on this node.
  bool hasKind(unsigned bits) const { return (kinds_ & bits) != 0; }

  // Layout.
  RectTransform rt;
  Vec2 size() const;             // own rect size
  Rect localRect() const;        // own rect in own local space (pivot at origin)
  Vec2 anchorReference() const;  // anchor reference point in the parent's local space
  Vec2 localPosition() const;    // position in the parent's local space
  void setLocalPosition(Vec2 p);
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  void setSize(Vec2 s);    // keeps anchors; adjusts size delta
  void stretchToParent();  // anchors 0..1, everything else zero, pivot centre, scale 1
  Affine localMatrix() const;
  Affine canvasMatrix() const;  // own local space -> canvas space (centre origin, y up, px)
  Vec2 canvasPosition() const { return canvasMatrix().apply({0, 0}); }
  void setCanvasPosition(Vec2 p);
  Vec3 worldPosition() const;  // world units (1 unit = 192 px)
  void setWorldPosition(Vec3 w);
  Vec2 lossyScale() const { return canvasMatrix().scale(); }
  // The own rect's corners in canvas space: bottom-left, top-left, top-right, bottom-right.
  void canvasCorners(Vec2 out[4]) const;
  Rect canvasBounds() const;  // axis-aligned bounds of the rect in canvas space

  // Destruction: the node leaves the tree at once and its handles go empty; memory is freed at the
  // end of the frame (FlushDestroyed), so callers up the stack never touch freed nodes.
  static void Destroy(Node* n);
  static void FlushDestroyed();
  // A node with no parent that the app keeps: the scene root.
  static Node* FromId(NodeId id);

  // Monotonic counter of structural and visual changes, used by the presenter to skip idle frames.
  static std::uint64_t changeCounter();
  static void markChanged();
  // Monotonic counter of changes to which nodes are in the tree, in what order, active, and with
  // which components: the frame step keeps its walks while it stands still.
  static std::uint64_t structureCounter();

 private:
  void markDestroyed();
  static void markStructureChanged();
  std::string name_;
  NodeId id_;
  Node* parent_ = nullptr;
  bool active_ = true;
  bool destroyed_ = false;
  unsigned kinds_ = 0;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Canvas space <-> world units and the driver's top-left pixel coordinates (of the canvas as the screen's
// shape has it: 1080 × 1920 until one is set).
inline Vec3 CanvasToWorld(Vec2 c) { return {c.x / kPixelsPerUnit, c.y / kPixelsPerUnit, 0}; }
inline Vec2 WorldToCanvas(Vec3 w) { return {w.x * kPixelsPerUnit, w.y * kPixelsPerUnit}; }
Vec2 CanvasToScreenTopLeft(Vec2 c);
Vec2 ScreenTopLeftToCanvas(Vec2 s);

}  // namespace eng
