#pragma once
// Tweens in the DOTween manner: a factory starts a tween and returns a handle to chain settings on.
//
//   auto h = eng::tween::Scale(node, 1.2f, 0.15f).SetEase(eng::EaseType::InOutBack).OnComplete([] { ... });
//   auto s = eng::tween::Sequence();
//   s.Append(eng::tween::AnchorPosY(n, 25, 0.1f).SetRelative()).AppendCallback([] { ... }).SetLoops(-1);
//
// Timing: a tween created before TweenManager::Update of a frame gets that frame's dt; one created during
// Update (from a callback) starts in the next Update. Start values are taken when the tween starts (after its
// delay, or when a sequence reaches it), so appended tweens continue from where the previous one ended.
// Default ease is OutQuad for tweens and Linear for sequences.
//
// Safety: a tween's node (or the node of its component) is checked every step; once the node is destroyed or
// the component removed, the tween dies silently: no value, OnUpdate or OnComplete. SetTarget(node) ties any
// tween (also a float tween or a sequence) to a node the same way. A tween nested in a sequence whose node
// dies is skipped; the sequence and its own callbacks go on unless the sequence itself has a dead target.
// Callbacks may start, kill or complete tweens and destroy nodes while the manager updates.
//
// Calm motion (Motion::Reduced(), the player's switch): a reducible tween keeps its time, its callbacks
// and its random draws, but shows its start until its end, where it lands where full motion leaves it.
// A reducible sequence moves none of its tweens meanwhile (their own callbacks still come at their
// times) and plays them through at once at its end, before its OnComplete. Endless loops and shakes are
// reducible unless told otherwise; an endless loop never ends, so it stands at its start. The switch is
// read every frame: turned on under way, the start shows again; turned off, everything goes where full
// motion has it by then. Inside a reducible sequence, what the sequence says counts.
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/CanvasGroup.h"
#include "engine/core/Graphic.h"
#include "engine/core/Image.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/tween/Ease.h"

namespace eng {

namespace detail {
class TweenCore;
}

enum class LoopType { Restart, Yoyo };

// Where position tweens read and write: world units, the parent's local space (px), or rt.anchoredPosition.
enum class TweenSpace { World, Local, Anchored };

// Weak, copyable reference to a tween. Every call on an empty or dead handle is a no-op.
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle& SetEase(EaseType ease);
  TweenHandle& SetDelay(float seconds);
  // loops: number of cycles, -1 for endless. A nested tween's endless loops count as one.
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is an offset from the start value ("move by").
  TweenHandle& SetRelative(bool relative = true);
  // Stands still under calm motion (see the top).
  TweenHandle& SetReducible(bool reducible = true);
  // For KillAll(node); the tween also dies when this node is destroyed.
  TweenHandle& SetTarget(const Node* target);
  // Start from this value instead of the current one (taken when the tween starts). Ignored on a type
  // mismatch.
  TweenHandle& SetFrom(float from);
  TweenHandle& SetFrom(Vec2 from);
  TweenHandle& SetFrom(Vec3 from);
  TweenHandle& SetFrom(Color from);
  // Fires once after the final value is applied (each cycle of an enclosing sequence for a nested tween).
  TweenHandle& OnComplete(std::function<void()> cb);
  // Fires after every value change.
  TweenHandle& OnUpdate(std::function<void()> cb);
  TweenHandle& Pause();
  TweenHandle& Play();

  // complete=true applies the end value (end of the current cycle for endless loops), fires the callbacks a
  // sequence still had ahead and then OnComplete. Nested tweens are killed through their sequence only.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

  bool IsActive() const;   // alive: not finished, not killed, target alive
  bool IsPlaying() const;  // active and not paused (a tween waiting for its delay counts as playing)
  float Elapsed() const;   // seconds since start, delay included
  // One cycle's length without delay, or all of it with delay and loops (+inf when endless).
  float Duration(bool includeLoopsAndDelay = true) const;

  explicit operator bool() const { return IsActive(); }
  bool operator==(const TweenHandle& o) const {
    return !core_.owner_before(o.core_) && !o.core_.owner_before(core_);
  }
  void Reset() { core_.reset(); }  // forget the tween without killing it

  // For the engine: wraps a core created by a factory.
  explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::TweenCore> core() const { return core_.lock(); }

 protected:
  std::weak_ptr<detail::TweenCore> core_;
};

// A timeline of tweens and callbacks. Build it before it starts playing; later changes are ignored.
class SequenceHandle : public TweenHandle {
 public:
  SequenceHandle() = default;
  explicit SequenceHandle(std::weak_ptr<detail::TweenCore> core) : TweenHandle(std::move(core)) {}

  // At the end of the sequence. The tween leaves the manager and is owned by the sequence.
  SequenceHandle& Append(const TweenHandle& t);
  // At the start time of the last appended or inserted tween.
  SequenceHandle& Join(const TweenHandle& t);
  SequenceHandle& Insert(float atTime, const TweenHandle& t);
  SequenceHandle& AppendInterval(float seconds);
  // Shifts everything already in the sequence later.
  SequenceHandle& PrependInterval(float seconds);
  SequenceHandle& AppendCallback(std::function<void()> cb);
  SequenceHandle& InsertCallback(float atTime, std::function<void()> cb);

  // Same as the base setters, kept chainable as a sequence.
  SequenceHandle& SetEase(EaseType e) {
    TweenHandle::SetEase(e);
    return *this;
  }
  SequenceHandle& SetDelay(float s) {
    TweenHandle::SetDelay(s);
    return *this;
  }
  SequenceHandle& SetLoops(int n, LoopType t = LoopType::Restart) {
    TweenHandle::SetLoops(n, t);
    return *this;
  }
  SequenceHandle& SetTarget(const Node* n) {
    TweenHandle::SetTarget(n);
    return *this;
  }
  SequenceHandle& SetReducible(bool r = true) {
    TweenHandle::SetReducible(r);
    return *this;
  }
  SequenceHandle& OnComplete(std::function<void()> cb) {
    TweenHandle::OnComplete(std::move(cb));
    return *this;
  }
  SequenceHandle& OnUpdate(std::function<void()> cb) {
    TweenHandle::OnUpdate(std::move(cb));
    return *this;
  }
  SequenceHandle& Pause() {
    TweenHandle::Pause();
    return *this;
  }
  SequenceHandle& Play() {
    TweenHandle::Play();
    return *this;
  }
};

// Factories. A null or destroyed node/component gives an empty handle.
namespace tween {

// Positions.
TweenHandle Move(Node* n, Vec3 world, float duration);  // world units, z included
TweenHandle MoveX(Node* n, float worldX, float duration);
TweenHandle MoveY(Node* n, float worldY, float duration);
TweenHandle LocalMove(Node* n, Vec2 local, float duration);  // parent's local space, px
TweenHandle LocalMoveX(Node* n, float x, float duration);
TweenHandle LocalMoveY(Node* n, float y, float duration);
TweenHandle AnchorPos(Node* n, Vec2 anchored, float duration);
TweenHandle AnchorPosX(Node* n, float x, float duration);
TweenHandle AnchorPosY(Node* n, float y, float duration);

// Transform and rect.
TweenHandle Scale(Node* n, float uniform, float duration);
TweenHandle Scale(Node* n, Vec2 scale, float duration);
TweenHandle Rotate(Node* n, float degrees, float duration);  // straight from start to end, no wrapping
TweenHandle Size(Node* n, Vec2 sizeDelta, float duration);
TweenHandle OffsetMin(Node* n, Vec2 offset, float duration);
TweenHandle OffsetMax(Node* n, Vec2 offset, float duration);

// Looks.
TweenHandle Fade(Graphic* g, float alpha, float duration);  // Image or Text colour alpha
TweenHandle Fade(CanvasGroup* g, float alpha, float duration);
TweenHandle ColorTo(Graphic* g, Color color, float duration);
TweenHandle Fill(Image* img, float amount, float duration);

// Through the points, starting at the current position, at constant speed along the polyline (ease applies
// to the distance). closed: returns to the start at the end. Points are in `space` units; World keeps z.
TweenHandle Path(Node* n, std::vector<Vec2> points, float duration, TweenSpace space = TweenSpace::World,
                 bool closed = false);

// Shakes around the start position and ends exactly on it. strength: amplitude per axis in `space` units;
// vibrato: shakes per second; randomness: degrees of direction change off a straight back-and-forth (0..180);
// fadeOut: the amplitude falls to zero. Directions come from Random::Shared() when it starts, under calm
// motion too. Ease applies to each shake.
TweenHandle Shake(Node* n, float duration, Vec2 strength, int vibrato = 10, float randomness = 90,
                  bool fadeOut = true, TweenSpace space = TweenSpace::Local);

// A value through a getter and setter. No target: add SetTarget(node) when the setter touches a node.
TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
TweenHandle To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);

SequenceHandle Sequence();

}  // namespace tween

// What one running tween may change on screen, for the frame loop's sleep (engine/loop/WakePlan.h).
struct TweenReach {
  // Anything: a setter or callback that may write anywhere. Looks: colours, alpha or fill of its node's
  // components. Slide: its node's place in the parent's space, between two ends. Shape: its node's place,
  // size, scale or turn in some other way.
  enum class Kind : unsigned char { Anything, Looks, Slide, Shape };
  const Node* node = nullptr;  // the node it writes; null with Anything
  Kind kind = Kind::Anything;
  Vec2 from, to;    // Slide: the travel's ends, as offsets from the node's place now, in the parent's space
  double left = 0;  // seconds to its end, +inf when endless
};

class TweenManager {
 public:
  static TweenManager& Get();

  void Update(float dt);

  void Kill(const TweenHandle& h, bool complete = false) { TweenHandle(h).Kill(complete); }
  // Top-level tweens and sequences whose target is this node (a node tween's target is its node).
  // Returns how many were killed.
  int KillAll(const Node* target, bool complete = false);
  int KillAll(bool complete = false);

  // Alive top-level tweens and sequences, paused ones included.
  std::size_t ActiveCount() const;
  // Whether some unpaused tween is alive, i.e. something may still move.
  bool HasActive() const;
  // Into out (cleared first): what each unpaused, alive top-level tween and sequence may change.
  void Reaches(std::vector<TweenReach>& out) const;

  // For the engine: new cores and cores leaving for a sequence.
  void Add(std::shared_ptr<detail::TweenCore> t);
  void Adopt(const std::shared_ptr<detail::TweenCore>& t);

 private:
  TweenManager() = default;
  template <class F>
  int killWhere(F pred, bool complete);
  std::vector<std::shared_ptr<detail::TweenCore>> active_;
  std::vector<std::shared_ptr<detail::TweenCore>> pending_;
};

}  // namespace eng
