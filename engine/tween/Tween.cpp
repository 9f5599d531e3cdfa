/*
 * Changes values on nodes over time, alone or arranged on the timeline of a sequence. The
 * factories at the end create a core, queue it in the TweenManager and return a handle that
 * adjusts the core's settings. The manager's Update steps the cores it owns, and their Goto takes
 * the start values, shows the value for the new time and fires callbacks. A tween added to a
 * sequence leaves the manager and is moved by the sequence's own Goto instead. A sequence
 * therefore has to be built before its first Update, and a tween has to join one before it has
 * begun.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "engine/core/Motion.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

namespace eng {
namespace detail {

namespace {
// Frame times are float sums; an event this close to the clock counts as reached.
constexpr double kEps = 1e-5;
// Position of a tween that has not begun.
constexpr double kBefore = -1;
// Span of an endless tween; no finite time comes within kEps of it, so the end is not reached by
// stepping.
constexpr double kInf = std::numeric_limits<double>::infinity();

void warn(const char* what) { Log::Warnf("tween: {0}", what); }

// Compares addresses without following c, so c may point to a component that has already been
// destroyed.
bool ownsComponent(const Node* n, const Component* c) {
  for (auto& own : n->components())
    if (own.get() == c) return true;
  return false;
}
}  // namespace

// Settings and clock of one tween. pos is kBefore until the first move and then runs from 0 to
// Span(), delay included: delay 0.5, duration 1 and 2 loops give 2.5. Subclasses supply the start
// values and the drawing; SequenceCore replaces the movement itself.
class TweenCore : public std::enable_shared_from_this<TweenCore> {
 public:
  virtual ~TweenCore() = default;

  // Settings.
  double delay = 0;
  double duration = 0;  // one cycle
  int loops = 1;        // -1 endless
  LoopType loopType = LoopType::Restart;
  EaseType ease = EaseType::OutQuad;
  bool relative = false;
  // Calm motion: unset means endless loops only (nothing waits for their end).
  std::optional<bool> reducible;
  std::function<void()> onComplete, onUpdate;

  // What the tween writes to (checked before every write) and what KillAll matches.
  bool hasBound = false;
  NodeHandle bound;
  const Component* comp = nullptr;
  bool hasTarget = false;
  NodeHandle target;

  // State.
  double pos = kBefore;  // local time, delay included
  bool started = false;  // start values taken
  bool dead = false;     // finished or killed
  bool paused = false;
  bool nested = false;  // owned by a sequence
  // The sequence that owns it, whose calm motion mutes it.
  std::weak_ptr<TweenCore> parent;

  bool Endless() const { return loops < 0; }
  // Turns the -1 of an endless tween into 1, so that cycle arithmetic does not meet a negative
  // count.
  int Loops() const { return std::max(loops, 1); }
  double Span() const { return Endless() ? kInf : delay + duration * Loops(); }

  // A finite tween with nothing set plays in full under reduced motion; SetReducible(true) makes
  // it hold still as well.
  bool Calm() const { return reducible.value_or(Endless()) && Motion::Reduced(); }
  // Under a calm sequence nothing is shown; the sequence lands everything at its end.
  bool Muted() const {
    // Looks through all enclosing sequences, since a quiet one mutes nested sequences and their
    // tweens too. The links are weak because the sequence already holds its items strongly.
    for (auto p = parent.lock(); p; p = p->parent.lock())
      if (p->quiet) return true;
    return false;
  }
  bool quiet = false;  // a sequence under calm motion: it moves nothing until its end

  // False once the bound node, the animated component or the target is gone. The setters hold raw
  // pointers, so this has to be asked before they run. A tween with neither a bound node nor a
  // target counts as alive until it ends or is killed.
  bool Alive() const {
    if (hasBound) {
      const Node* n = bound.get();
      if (!n || (comp && !ownsComponent(n, comp))) return false;
    }
    return !hasTarget || target.get() != nullptr;
  }

  void Step(double dt) {
    if (dead) return;
    // Comes before the pause check, so a paused tween whose node is destroyed still dies and gets
    // swept.
    if (!Alive()) return Kill();
    if (paused) return;
    // The first step counts from 0 rather than from kBefore: with dt 0.016 the tween stands at
    // 0.016, not at -0.984.
    Goto(std::max(pos, 0.0) + dt, true);
  }

  // Moves to local time p (delay included), applying values and, with fire, callbacks.
  virtual void Goto(double p, bool fire) {
    if (dead) return;
    if (!Alive()) return Kill();
    double span = Span();
    if (p >= span - kEps) p = span;
    p = std::max(p, 0.0);
    // A repeated position does nothing, so callbacks are not fired twice for it. kBefore lies
    // below 0 so that a tween of zero length still gets past this line once, from -1 to 0, and
    // completes.
    if (p == pos) return;
    double prev = pos;
    pos = p;
    if (p < delay - kEps) {
      // Back into the delay (a sequence playing backwards): show the start value.
      if (started) Show(0);
      return;
    }
    // Start values are taken when the delay is over, not when the tween is made. A later tween in
    // a sequence thus starts from what the earlier ones left behind.
    if (!started) {
      started = true;
      Startup();
    }
    if (Calm() && p < span) {
      // Calm motion: the start value until the end, shown once.
      if (!held_) Show(0);
      held_ = true;
    } else {
      // p may lie up to kEps before the delay's end, hence the clamp to 0. The end itself comes
      // through here under calm motion too, so the final value is shown.
      Show(CycleFraction(std::max(p - delay, 0.0)));
      held_ = false;
    }
    Finish(prev, p, fire);
  }

  // Back to the start values without callbacks, as if not begun (a sequence restarting its loop).
  virtual void Rewind() {
    // started stays true, so the start values of the first run are kept. Without that, a relative
    // move in a restarting sequence would drift further with each cycle.
    if (dead) return;
    if (started) {
      if (!Alive()) return Kill();
      Show(0);
    }
    pos = kBefore;
    held_ = false;
  }

  // Shows the start values again and leaves the time as it is (calm motion setting in under way).
  virtual void ShowStart() {
    if (started && !dead && Alive()) Show(0);
  }

  // Not begun, nothing shown: the next move takes its start values afresh (a calm sequence landing).
  virtual void Forget() {
    // Unlike Rewind, this clears started, so Startup runs again on the next move past the delay.
    pos = kBefore;
    started = false;
    held_ = false;
  }

  // Only marks the core: values stay where they are, onComplete is not called, and the manager's
  // next Update drops it from its list.
  virtual void Kill() { dead = true; }

  // Jumps to the end (of the current cycle when endless), with callbacks.
  void Complete() {
    if (dead) return;
    if (!Alive()) return Kill();
    // Keeps the core alive while its callbacks run, as one of them may release the last other
    // owner.
    auto self = shared_from_this();
    if (Endless()) {
      double t = std::max(pos - delay, 0.0);
      // Makes the endless tween finite at the end of the running cycle: with duration 2 and 5
      // seconds elapsed, floor(2.5) + 1 gives 3 loops, so it lands at 6.
      loops = duration > 0 ? static_cast<int>(std::floor(t / duration)) + 1 : 1;
    }
    Goto(Span(), true);
    if (!dead) Kill();
  }

 protected:
  virtual void Startup() {}
  // frac: raw progress of the cycle in [0, 1], after yoyo mirroring.
  virtual void Render(double frac) { Apply(Ease::Evaluate(ease, static_cast<float>(frac))); }
  virtual void Apply(float /*k*/) {}

  void Show(double frac) {
    // Startup has already run by now, so a muted tween takes its start values although it draws
    // nothing.
    if (Muted()) return;
    Render(frac);
    Node::markChanged();
  }
  bool held_ = false;  // calm: the start value is shown

  // Cycle index and time inside it for t after the delay.
  void Cycle(double t, double len, int& c, double& w) const {
    // The very end belongs to the last cycle, not to the start of one more: length 1, 2 loops and
    // t = 2 give cycle 1 with w = 1. Otherwise a restarting tween would finish on its start value.
    if (!Endless() && t >= len * Loops() - kEps) {
      c = Loops() - 1;
      w = len;
      return;
    }
    // A time a hair before a cycle boundary counts as the next cycle's start, like every other event.
    c = static_cast<int>(std::floor((t + kEps) / len));
    // For t = 0.999995 and a length of 1, the line above picks cycle 1, and t - c * len is
    // slightly negative; the clamp makes it 0.
    w = std::max(0.0, t - c * len);
  }

  double CycleFraction(double t) const {
    // A tween of zero length goes straight to its end value, whatever its loops, and the division
    // below is avoided.
    if (duration <= kEps) return 1;
    int c;
    double w;
    Cycle(t, duration, c, w);
    double frac = std::clamp(w / duration, 0.0, 1.0);
    // Odd yoyo cycles run backwards: duration 1 and t = 1.25 give cycle 1, w = 0.25 and a fraction
    // of 0.75. With an even number of loops a yoyo therefore finishes on its start value.
    return loopType == LoopType::Yoyo && c % 2 == 1 ? 1 - frac : frac;
  }

  // After a move: OnUpdate, then OnComplete when the end was crossed going forward.
  void Finish(double prev, double p, bool fire) {
    if (!fire) return;
    if (onUpdate) {
      onUpdate();
      if (dead) return;
    }
    // Completes just when this move reached the end from before it; moving backwards or standing
    // at the end does not count.
    if (Endless() || prev >= Span() || p < Span()) return;
    // Asked again because onUpdate may have destroyed the node. A nested tween stays undead below,
    // since its sequence may rewind and play it again.
    if (!Alive()) return Kill();
    // Top-level tweens are done before the callback, so a Kill or Complete in it is a no-op.
    if (!nested) Kill();
    if (onComplete) onComplete();
  }

  friend class SequenceCore;
};

// Moves one value from a start to an end through a getter and a setter. The getter is read in
// Startup, and not at all when from is set; the setter is called for each value shown.
template <class T>
class ValueTween : public TweenCore {
 public:
  std::function<T()> get;
  std::function<void(const T&)> set;
  T to{};
  std::optional<T> from;

 protected:
  void Startup() override {
    start_ = from ? *from : get();
    end_ = to;
    // A relative end is an offset from the start value: start 10 and to 5 end at 15. For colors
    // the flag is ignored and to stays absolute.
    if constexpr (!std::is_same_v<T, Color>)
      if (relative) end_ = start_ + to;
  }
  void Apply(float k) override { set(Lerp(start_, end_, k)); }

 private:
  T start_{}, end_{};
};

namespace {
Vec2 getPos(const Node* n, TweenSpace s) {
  switch (s) {
    case TweenSpace::World:
      return n->worldPosition().xy();
    case TweenSpace::Local:
      return n->localPosition();
    case TweenSpace::Anchored:
      return n->rt.anchoredPosition;
  }
  return {};
}
void setPos(Node* n, TweenSpace s, Vec2 p) {
  switch (s) {
    case TweenSpace::World:
      // Only x and y are tweened; z is passed on from the node's own rt.z.
      n->setWorldPosition({p.x, p.y, n->rt.z});
      break;
    case TweenSpace::Local:
      n->setLocalPosition(p);
      break;
    case TweenSpace::Anchored:
      n->rt.anchoredPosition = p;
      break;
  }
}
}  // namespace

// Moves a node along straight segments at a speed that depends on the ease alone, not on how the
// points are spaced, because progress is measured in length travelled.
class PathTween : public TweenCore {
 public:
  Node* node = nullptr;  // only touched after Alive()
  TweenSpace space = TweenSpace::World;
  std::vector<Vec2> points;
  bool closed = false;

 protected:
  void Startup() override {
    Vec2 start = getPos(node, space);
    poly_ = {start};
    for (Vec2 p : points) poly_.push_back(relative ? start + p : p);
    if (closed) poly_.push_back(start);
    cum_.assign(poly_.size(), 0);
    // cum_[i] is the length from the start to point i. From (0,0) through (3,0) to (3,4) it holds
    // 0, 3 and 7.
    for (std::size_t i = 1; i < poly_.size(); ++i) cum_[i] = cum_[i - 1] + (poly_[i] - poly_[i - 1]).length();
  }
  void Apply(float k) override {
    double total = cum_.back();
    if (total <= 0 || poly_.size() < 2) return setPos(node, space, poly_.back());
    // The clamp keeps eases that overshoot on the path. With lengths 0, 3, 7 and k = 0.5, s is
    // 3.5, the search gives i = 2, and u = 0.5 / 4 puts the node at (3, 0.5). cum_[0] is 0 and s
    // is not negative, so i is at least 1.
    double s = std::clamp(static_cast<double>(k), 0.0, 1.0) * total;
    std::size_t i = std::upper_bound(cum_.begin(), cum_.end(), s) - cum_.begin();
    if (i >= poly_.size()) return setPos(node, space, poly_.back());
    double seg = cum_[i] - cum_[i - 1];
    float u = seg > 0 ? static_cast<float>((s - cum_[i - 1]) / seg) : 1.f;
    setPos(node, space, Lerp(poly_[i - 1], poly_[i], u));
  }

 private:
  std::vector<Vec2> poly_;
  std::vector<double> cum_;
};

// Swings a node around its starting position through offsets drawn at random. The last offset is
// zero, so the node ends each cycle where it began.
class ShakeTween : public TweenCore {
 public:
  Node* node = nullptr;
  TweenSpace space = TweenSpace::Local;
  Vec2 strength;
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;

 protected:
  void Startup() override {
    origin_ = getPos(node, space);
    // Drawn once, so a calm sequence that lands it at its end draws no more than full motion does.
    if (offsets_.empty()) Draw();
  }
  void Draw() {
    // vibrato 10 over 0.5 seconds gives 5 shakes, with weights 1 to 5 out of 15, ending at 1/15,
    // 3/15, 6/15, 10/15 and 1. Two is the least that leaves one real swing before the return.
    int n = std::max(2, static_cast<int>(vibrato * duration));
    // Later shakes last longer (weights 1..n), which reads as the shake settling down.
    ends_.resize(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) ends_[i] = sum += i + 1;
    for (double& e : ends_) e /= sum;
    offsets_.assign(n, Vec2{});
    auto& rnd = Random::Shared();
    float angle = rnd.Range(0.f, 360.f);
    // Stops one short so the last offset stays zero. Each swing points roughly opposite to the one
    // before, off by up to randomness degrees; with 5 shakes the fading strength goes 1, 0.8, 0.6,
    // 0.4.
    for (int i = 0; i < n - 1; ++i) {
      if (i > 0) angle = angle - 180 + rnd.Range(-randomness, randomness);
      float decay = fadeOut ? static_cast<float>(n - i) / n : 1.f;
      float rad = angle * kPi / 180;
      offsets_[i] = {std::cos(rad) * strength.x * decay, std::sin(rad) * strength.y * decay};
    }
  }
  // Overrides Render rather than Apply because the ease shapes each swing, not the shake as a
  // whole. The tiny subtraction keeps a fraction that rounding put just past a swing's end inside
  // that swing.
  void Render(double frac) override {
    std::size_t i = std::lower_bound(ends_.begin(), ends_.end(), frac - 1e-12) - ends_.begin();
    i = std::min(i, ends_.size() - 1);
    double s0 = i ? ends_[i - 1] : 0;
    double len = ends_[i] - s0;
    float u = len > 0 ? static_cast<float>(std::clamp((frac - s0) / len, 0.0, 1.0)) : 1.f;
    Vec2 from = i ? offsets_[i - 1] : Vec2{};
    setPos(node, space, origin_ + Lerp(from, offsets_[i], Ease::Evaluate(ease, u)));
  }

 private:
  Vec2 origin_;
  std::vector<double> ends_;  // cumulative end of each shake, as a fraction of the cycle
  std::vector<Vec2> offsets_;
};

// Plays tweens and callbacks on one timeline. Goto turns time into a cycle and a place within it,
// MoveInner breaks the way there into stops, and StepForward or StepBackward move the items to
// each stop. Nested tweens are moved from here alone, so they must not stay with the manager.
class SequenceCore : public TweenCore {
 public:
  struct Item {
    std::shared_ptr<TweenCore> tween;  // or a callback
    std::function<void()> cb;
    double at = 0, span = 0;
  };
  std::vector<Item> items;  // by start time; equal times keep insertion order
  double lastInsertAt = 0;

  // The ease of a sequence bends its whole timeline; Linear lets the items run at their own speed,
  // unlike the OutQuad default of a tween.
  SequenceCore() { ease = EaseType::Linear; }

  // Nesting closes a sequence because its parent has stored its span, which later additions would
  // make wrong.
  bool Building() const { return pos == kBefore && !dead && !nested; }

  void AddItem(Item it) {
    duration = std::max(duration, it.at + it.span);
    auto where = std::upper_bound(items.begin(), items.end(), it.at,
                                  [](double at, const Item& x) { return at < x.at; });
    items.insert(where, std::move(it));
  }

  void Goto(double p, bool fire) override {
    if (dead) return;
    if (!Alive()) return Kill();
    double span = Span();
    if (p >= span - kEps) p = span;
    p = std::max(p, 0.0);
    if (p == pos) return;
    auto self = shared_from_this();  // a callback may drop the last owner
    // Done before pos and inner_ change, so switching calm motion on or off acts on the state of
    // the last move.
    SetQuiet(Calm());
    double prev = pos;
    pos = p;
    double t = p - delay;
    if (t < -kEps) {
      // Moving back into the delay takes the items to their start once; after that inner_ is 0.
      if (inner_ > 0) MoveInner(inner_, 0, fire);
      return;
    }
    t = std::max(t, 0.0);
    if (duration <= kEps) {
      // A timeline of no length is played a single time, whatever the loop count, as inner_ leaves
      // kBefore here.
      if (inner_ == kBefore) MoveInner(kBefore, 0, fire);
    } else {
      int c;
      double w;
      Cycle(t, duration, c, w);
      // Cycles skipped by a long frame are played to their end one by one, so their callbacks are
      // not lost. With duration 1, going from 0.9 to 3.2 finishes cycles 0, 1 and 2, then enters
      // cycle 3 at 0.2.
      while (cycle_ < c) {
        bool backward = loopType == LoopType::Yoyo && cycle_ % 2 == 1;
        MoveInner(inner_, backward ? 0 : duration, fire);
        if (dead) return;
        ++cycle_;
        if (loopType == LoopType::Restart) {
          RewindItems();
          if (dead) return;
          // kBefore rather than 0 lets callbacks placed at time 0 fire again in the new cycle.
          inner_ = kBefore;
        }
      }
      cycle_ = c;  // moving back across cycles (inside a yoyo parent) does not replay them
      MoveInner(inner_, InnerAt(c, w), fire);
    }
    if (dead) return;
    // Lands the items before Finish, so onComplete already sees their final values.
    if (quiet && p >= span) SetQuiet(false);
    Finish(prev, p, fire);
  }

  void ShowStart() override {
    // Runs from last to first: where several items write the same value, the earliest one's start
    // is written last and stays.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->tween && !it->tween->dead) it->tween->ShowStart();
  }

  void Forget() override {
    TweenCore::Forget();
    for (auto& it : items)
      if (it.tween && !it.tween->dead) it.tween->Forget();
    inner_ = kBefore;
    cycle_ = 0;
  }

  void Rewind() override {
    if (dead) return;
    if (!Alive()) return Kill();
    RewindItems();
    inner_ = kBefore;
    cycle_ = 0;
    pos = kBefore;
  }

  void Kill() override {
    dead = true;
    // The items go with the sequence, as no one else steps them.
    for (auto& it : items)
      if (it.tween) it.tween->Kill();
  }

 private:
  double inner_ = kBefore;  // time on the timeline within the current cycle
  int cycle_ = 0;

  double InnerAt(int c, double w) const {
    bool backward = loopType == LoopType::Yoyo && c % 2 == 1;
    // A backward cycle mirrors the time: duration 2 and w = 0.5 give 1.5. An overshooting ease is
    // clamped to the timeline below. Goto handles a duration near 0 beforehand, so the division is
    // sound.
    if (ease == EaseType::Linear) return backward ? duration - w : w;
    double frac = w / duration;
    if (backward) frac = 1 - frac;
    return std::clamp(Ease::Evaluate(ease, static_cast<float>(frac)) * duration, 0.0, duration);
  }

  // Calm motion setting in shows the cycle's start again; ending (at the end, or the switch turned off)
  // lands every tween where full motion has it now: played through at once from the cycle's start,
  // without callbacks, which have come at their times.
  void SetQuiet(bool calm) {
    if (calm == quiet) return;
    if (calm) {
      // Has to come before quiet is set, since Show draws nothing once the sequence is quiet. For
      // the same reason quiet is cleared below before the items are replayed.
      ShowStart();
      quiet = true;
      return;
    }
    quiet = false;
    // Remembered here because the replay from kBefore overwrites inner_ at its stops.
    const double at = inner_;
    for (auto& it : items)
      if (it.tween && !it.tween->dead) it.tween->Forget();
    if (at != kBefore) MoveInner(kBefore, at, false);
    inner_ = at;
  }

  void RewindItems() {
    // Last to first, for the same reason as in ShowStart.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->tween && !it->tween->dead) it->tween->Rewind();
  }

  // Plays the timeline from a to b, stopping at every item start and end so that everything at one time
  // happens in item order: a tween that ends, then the callbacks, then the tweens that start.
  void MoveInner(double a, double b, bool fire) {
    if (a == b) return;
    bool fwd = b > a;
    // With one tween over 0 to 0.3 and another over 0.3 to 0.5, a move from 0.2 to 0.4 stops at
    // 0.3 first. The first tween reaches its end there before the second takes its start values.
    std::vector<double> stops;
    auto consider = [&](double x) {
      if (fwd ? (x > a + kEps && x < b - kEps) : (x < a - kEps && x > b + kEps)) stops.push_back(x);
    };
    for (auto& it : items) {
      consider(it.at);
      if (it.tween) consider(it.at + it.span);
    }
    if (fwd)
      std::sort(stops.begin(), stops.end());
    else
      std::sort(stops.begin(), stops.end(), std::greater<>());
    stops.erase(
        std::unique(stops.begin(), stops.end(), [](double x, double y) { return std::abs(x - y) < kEps; }),
        stops.end());
    // The target is added last, after near-equal stops are merged, so the walk ends exactly on b.
    stops.push_back(b);
    double cur = a;
    for (double s : stops) {
      if (fwd)
        StepForward(cur, s, fire);
      else
        StepBackward(cur, s, fire);
      // An item may kill the sequence, and the rest of the way is then dropped. inner_ follows at
      // each stop.
      if (dead) return;
      inner_ = cur = s;
    }
  }

  void StepForward(double cur, double to, bool fire) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& it = items[i];
      // Items are sorted by start time, so the rest have not begun either. Tweens that ended
      // earlier are clamped to their span and return at once from Goto. A callback fires when the
      // step crosses its time; coming from kBefore, that includes time 0.
      if (it.at > to + kEps) break;
      if (it.tween) {
        if (!it.tween->dead) it.tween->Goto(std::clamp(to - it.at, 0.0, it.span), fire);
      } else if (fire && cur < it.at - kEps && it.cb) {
        it.cb();
      }
      if (dead) return;
    }
  }

  void StepBackward(double cur, double to, bool fire) {
    for (std::size_t i = items.size(); i-- > 0;) {
      Item& it = items[i];
      // Not reached yet at cur, so there is nothing to undo.
      if (it.at > cur + kEps) continue;
      if (it.tween) {
        // A tween that has not begun holds no start values to go back to, so it is left alone. A
        // callback exactly at cur does not fire: one at the turning point of a yoyo has already
        // run on the way there.
        if (!it.tween->dead && it.tween->pos != kBefore)
          it.tween->Goto(std::clamp(to - it.at, 0.0, it.span), fire);
      } else if (fire && to <= it.at + kEps && cur > it.at + kEps && it.cb) {
        it.cb();
      }
      if (dead) return;
    }
  }
};

}  // namespace detail

using detail::TweenCore;

// ---- handle ----

namespace {
// Null for an empty handle and for a plain tween, which turns the building calls into no-ops.
detail::SequenceCore* asSequence(const std::shared_ptr<TweenCore>& c) {
  return dynamic_cast<detail::SequenceCore*>(c.get());
}
template <class T>
void setFrom(const std::shared_ptr<TweenCore>& c, T v) {
  if (auto* t = dynamic_cast<detail::ValueTween<T>*>(c.get())) t->from = v;
}
}  // namespace

TweenHandle& TweenHandle::SetEase(EaseType ease) {
  if (auto c = core()) c->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  // Ignored once the tween has begun, because pos includes the delay and would change its meaning.
  if (auto c = core(); c && c->pos == detail::kBefore) c->delay = std::max(0.f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto c = core()) {
    // 0 becomes 1, and any negative count means endless.
    c->loops = loops == 0 ? 1 : loops < 0 ? -1 : loops;
    c->loopType = type;
  }
  return *this;
}
TweenHandle& TweenHandle::SetReducible(bool reducible) {
  if (auto c = core()) c->reducible = reducible;
  return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
  if (auto c = core()) c->relative = relative;
  return *this;
}
TweenHandle& TweenHandle::SetTarget(const Node* target) {
  if (auto c = core()) {
    // Replaces what KillAll matches but not the bound node, which is still checked before writes.
    // Null removes the match, so KillAll for a node no longer finds the tween.
    c->hasTarget = target != nullptr;
    c->target = NodeHandle(target);
  }
  return *this;
}
TweenHandle& TweenHandle::SetFrom(float from) {
  setFrom(core(), from);
  return *this;
}
TweenHandle& TweenHandle::SetFrom(Vec2 from) {
  setFrom(core(), from);
  return *this;
}
TweenHandle& TweenHandle::SetFrom(Vec3 from) {
  setFrom(core(), from);
  return *this;
}
TweenHandle& TweenHandle::SetFrom(Color from) {
  setFrom(core(), from);
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> cb) {
  if (auto c = core()) c->onComplete = std::move(cb);
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> cb) {
  if (auto c = core()) c->onUpdate = std::move(cb);
  return *this;
}
TweenHandle& TweenHandle::Pause() {
  if (auto c = core()) c->paused = true;
  return *this;
}
TweenHandle& TweenHandle::Play() {
  if (auto c = core()) c->paused = false;
  return *this;
}

void TweenHandle::Kill(bool complete) {
  auto c = core();
  // A nested tween cannot be killed alone; it goes with its sequence.
  if (!c || c->dead || c->nested) return;
  if (complete)
    c->Complete();
  else
    c->Kill();
}

bool TweenHandle::IsActive() const {
  auto c = core();
  return c && !c->dead && c->Alive();
}
bool TweenHandle::IsPlaying() const {
  auto c = core();
  return c && !c->dead && !c->paused && c->Alive();
}
float TweenHandle::Elapsed() const {
  auto c = core();
  return c ? static_cast<float>(std::max(c->pos, 0.0)) : 0.f;
}
float TweenHandle::Duration(bool includeLoopsAndDelay) const {
  auto c = core();
  if (!c) return 0;
  // Infinite for an endless tween when loops are included.
  return static_cast<float>(includeLoopsAndDelay ? c->Span() : c->duration);
}

// ---- sequence building ----

namespace {
// The sequence to add to and the tween to add, when both allow it.
bool prepareAdd(const std::shared_ptr<TweenCore>& s, const std::shared_ptr<TweenCore>& t) {
  auto* seq = asSequence(s);
  if (!seq || !t) return false;
  if (!seq->Building()) {
    detail::warn("a sequence cannot change once it plays or is nested");
    return false;
  }
  // Start values and elapsed time from playing alone would not fit the timeline, so a tween that
  // has moved is refused.
  if (t == s || t->nested || t->dead || t->pos != detail::kBefore) {
    detail::warn("only a fresh tween can join a sequence");
    return false;
  }
  // From here on the sequence alone steps the tween; with the manager too, it would advance twice
  // in a frame.
  TweenManager::Get().Adopt(t);
  t->parent = s;
  // Must happen before the callers read Span(): an infinite span would push the sequence's end,
  // and the next appended item, to infinity.
  if (t->Endless()) t->loops = 1;
  return true;
}
}  // namespace

SequenceHandle& SequenceHandle::Append(const TweenHandle& t) {
  auto s = core();
  auto c = t.core();
  if (!prepareAdd(s, c)) return *this;
  auto* seq = asSequence(s);
  // duration is the end of everything so far, not of the last appended tween. After Append of 0.3
  // and Join of 0.5, the next Append starts at 0.5.
  seq->lastInsertAt = seq->duration;
  seq->AddItem({c, nullptr, seq->duration, c->Span()});
  return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& t) {
  auto s = core();
  auto c = t.core();
  if (!prepareAdd(s, c)) return *this;
  auto* seq = asSequence(s);
  // Starts with the tween last appended or inserted and leaves lastInsertAt alone, so several
  // joins share one start.
  seq->AddItem({c, nullptr, seq->lastInsertAt, c->Span()});
  return *this;
}

SequenceHandle& SequenceHandle::Insert(float atTime, const TweenHandle& t) {
  auto s = core();
  auto c = t.core();
  if (!prepareAdd(s, c)) return *this;
  auto* seq = asSequence(s);
  seq->lastInsertAt = std::max(0.f, atTime);
  seq->AddItem({c, nullptr, seq->lastInsertAt, c->Span()});
  return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
  auto s = core();
  // Lengthens the timeline without adding an item, so a trailing pause delays onComplete too.
  // lastInsertAt stays, and a Join afterwards still pairs with the last tween.
  if (auto* seq = asSequence(s); seq && seq->Building()) seq->duration += std::max(0.f, seconds);
  return *this;
}

SequenceHandle& SequenceHandle::PrependInterval(float seconds) {
  auto s = core();
  auto* seq = asSequence(s);
  if (!seq || !seq->Building()) return *this;
  double d = std::max(0.f, seconds);
  // All items shift by the same amount, which keeps them sorted.
  for (auto& it : seq->items) it.at += d;
  seq->duration += d;
  seq->lastInsertAt += d;
  return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> cb) {
  auto s = core();
  if (auto* seq = asSequence(s); seq && seq->Building())
    seq->AddItem({nullptr, std::move(cb), seq->duration, 0});
  return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atTime, std::function<void()> cb) {
  auto s = core();
  if (auto* seq = asSequence(s); seq && seq->Building())
    seq->AddItem({nullptr, std::move(cb), std::max(0.f, atTime), 0});
  return *this;
}

// ---- factories ----

namespace tween {
namespace {

using detail::getPos;
using detail::setPos;

// The factories answer an empty handle for a null or destroyed node, and the setters on that do
// nothing.
bool alive(const Node* n) { return n && n->handle(); }
bool alive(const Component* c) { return c && alive(c->node()); }

template <class Core>
std::shared_ptr<Core> start(const Node* bound, const Component* comp, float duration) {
  auto t = std::make_shared<Core>();
  t->duration = std::max(0.f, duration);
  if (bound) {
    t->hasBound = t->hasTarget = true;
    t->bound = t->target = bound->handle();
    t->comp = comp;
  }
  // Queued before the caller has filled in the getter, setter or points; that works because a
  // tween is first stepped in a later Update.
  TweenManager::Get().Add(t);
  return t;
}

template <class T>
TweenHandle value(const Node* bound, const Component* comp, std::function<T()> get,
                  std::function<void(const T&)> set, T to, float duration) {
  auto t = start<detail::ValueTween<T>>(bound, comp, duration);
  t->get = std::move(get);
  t->set = std::move(set);
  t->to = to;
  return TweenHandle(t);
}

TweenHandle position(Node* n, TweenSpace s, Vec2 to, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n, s] { return getPos(n, s); }, [n, s](const Vec2& v) { setPos(n, s, v); }, to, d);
}

// One axis of a position: 0 = x, 1 = y.
TweenHandle positionAxis(Node* n, TweenSpace s, int axis, float to, float d) {
  if (!alive(n)) return {};
  return value<float>(
      n, nullptr,
      [n, s, axis] {
        Vec2 p = getPos(n, s);
        return axis ? p.y : p.x;
      },
      [n, s, axis](const float& v) {
        // The other axis is read afresh for each write, so an x and a y tween can run on one node
        // together.
        Vec2 p = getPos(n, s);
        (axis ? p.y : p.x) = v;
        setPos(n, s, p);
      },
      to, d);
}

}  // namespace

// Works on Vec3, so a start value must be given as a Vec3 as well; SetFrom with a Vec2 has no
// effect here.
TweenHandle Move(Node* n, Vec3 world, float d) {
  if (!alive(n)) return {};
  return value<Vec3>(
      n, nullptr, [n] { return n->worldPosition(); }, [n](const Vec3& v) { n->setWorldPosition(v); }, world,
      d);
}
TweenHandle MoveX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::World, 0, x, d); }
TweenHandle MoveY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::World, 1, y, d); }
TweenHandle LocalMove(Node* n, Vec2 p, float d) { return position(n, TweenSpace::Local, p, d); }
TweenHandle LocalMoveX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::Local, 0, x, d); }
TweenHandle LocalMoveY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::Local, 1, y, d); }
TweenHandle AnchorPos(Node* n, Vec2 p, float d) { return position(n, TweenSpace::Anchored, p, d); }
TweenHandle AnchorPosX(Node* n, float x, float d) { return positionAxis(n, TweenSpace::Anchored, 0, x, d); }
TweenHandle AnchorPosY(Node* n, float y, float d) { return positionAxis(n, TweenSpace::Anchored, 1, y, d); }

TweenHandle Scale(Node* n, float uniform, float d) { return Scale(n, Vec2{uniform, uniform}, d); }
TweenHandle Scale(Node* n, Vec2 s, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->rt.scale; }, [n](const Vec2& v) { n->rt.scale = v; }, s, d);
}
TweenHandle Rotate(Node* n, float deg, float d) {
  if (!alive(n)) return {};
  return value<float>(
      n, nullptr, [n] { return n->rt.rotation; }, [n](const float& v) { n->rt.rotation = v; }, deg, d);
}
TweenHandle Size(Node* n, Vec2 s, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->rt.sizeDelta; }, [n](const Vec2& v) { n->rt.sizeDelta = v; }, s, d);
}
TweenHandle OffsetMin(Node* n, Vec2 o, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->offsetMin(); }, [n](const Vec2& v) { n->setOffsetMin(v); }, o, d);
}
TweenHandle OffsetMax(Node* n, Vec2 o, float d) {
  if (!alive(n)) return {};
  return value<Vec2>(
      n, nullptr, [n] { return n->offsetMax(); }, [n](const Vec2& v) { n->setOffsetMax(v); }, o, d);
}

TweenHandle Fade(Graphic* g, float a, float d) {
  if (!alive(g)) return {};
  return value<float>(
      g->node(), g, [g] { return g->color.a; }, [g](const float& v) { g->color.a = v; }, a, d);
}
TweenHandle Fade(CanvasGroup* g, float a, float d) {
  if (!alive(g)) return {};
  return value<float>(
      g->node(), g, [g] { return g->alpha; }, [g](const float& v) { g->alpha = v; }, a, d);
}
// Writes alpha along with the color, so with a Fade running on the same Graphic the one stepped
// later decides the alpha.
TweenHandle ColorTo(Graphic* g, Color c, float d) {
  if (!alive(g)) return {};
  return value<Color>(
      g->node(), g, [g] { return g->color; }, [g](const Color& v) { g->color = v; }, c, d);
}
TweenHandle Fill(Image* img, float amount, float d) {
  if (!alive(img)) return {};
  return value<float>(
      img->node(), img, [img] { return img->fillAmount; }, [img](const float& v) { img->fillAmount = v; },
      amount, d);
}

TweenHandle Path(Node* n, std::vector<Vec2> points, float d, TweenSpace space, bool closed) {
  if (!alive(n)) return {};
  auto t = start<detail::PathTween>(n, nullptr, d);
  t->node = n;
  t->space = space;
  t->points = std::move(points);
  t->closed = closed;
  return TweenHandle(t);
}

TweenHandle Shake(Node* n, float d, Vec2 strength, int vibrato, float randomness, bool fadeOut,
                  TweenSpace space) {
  if (!alive(n)) return {};
  auto t = start<detail::ShakeTween>(n, nullptr, d);
  t->node = n;
  t->space = space;
  // Reduced motion holds a shake at its origin although it is finite; its onComplete still comes
  // at the end.
  t->reducible = true;
  t->strength = strength;
  t->vibrato = vibrato;
  t->randomness = randomness;
  t->fadeOut = fadeOut;
  return TweenHandle(t);
}

TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
  // No node is bound, so what the two functions capture must outlive the tween, unless SetTarget
  // ties it to a node.
  return value<float>(
      nullptr, nullptr, std::move(getter), [s = std::move(setter)](const float& v) { s(v); }, end, d);
}
TweenHandle To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float d) {
  return value<Vec2>(
      nullptr, nullptr, std::move(getter), [s = std::move(setter)](const Vec2& v) { s(v); }, end, d);
}

SequenceHandle Sequence() {
  auto s = std::make_shared<detail::SequenceCore>();
  // Added at once, so the building calls have to follow before the manager's next Update, which
  // starts it.
  TweenManager::Get().Add(s);
  return SequenceHandle(s);
}

}  // namespace tween

// ---- manager ----

TweenManager& TweenManager::Get() {
  static TweenManager m;
  return m;
}

void TweenManager::Add(std::shared_ptr<TweenCore> t) { pending_.push_back(std::move(t)); }

void TweenManager::Adopt(const std::shared_ptr<TweenCore>& t) {
  t->nested = true;
  // Pending ones go now; one already in active_ is dropped by the next sweep.
  std::erase(pending_, t);
}

void TweenManager::Update(float dt) {
  if (dt < 0) dt = 0;
  for (auto& t : pending_) active_.push_back(std::move(t));
  pending_.clear();
  // New tweens land in pending_, so active_ does not change while callbacks run.
  std::size_t n = active_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A copy of the pointer, so the core outlives its own step whatever the callbacks release.
    // Tweens killed or nested by an earlier callback in this pass are skipped.
    std::shared_ptr<TweenCore> t = active_[i];
    if (!t->dead && !t->nested) t->Step(dt);
  }
  std::erase_if(active_, [](const auto& t) { return t->dead || t->nested; });
}

template <class F>
int TweenManager::killWhere(F pred, bool complete) {
  // Works on a copy because Complete runs callbacks that may add or kill tweens; ones added
  // meanwhile are not touched.
  std::vector<std::shared_ptr<TweenCore>> all(active_);
  all.insert(all.end(), pending_.begin(), pending_.end());
  int count = 0;
  for (auto& t : all) {
    if (t->dead || t->nested || !pred(*t)) continue;
    if (complete)
      t->Complete();
    else
      t->Kill();
    ++count;
  }
  // After completing, dead entries may stay in pending_; the counts below skip them and the next
  // Update sweeps them.
  if (!complete) std::erase_if(pending_, [](const auto& t) { return t->dead; });
  return count;
}

int TweenManager::KillAll(const Node* target, bool complete) {
  if (!target) return 0;
  NodeId id = target->id();
  // Matches the target, not the bound node, so a SetTarget call decides which node a tween belongs
  // to here.
  return killWhere([id](const TweenCore& t) { return t.hasTarget && t.target.id() == id; }, complete);
}

int TweenManager::KillAll(bool complete) {
  return killWhere([](const TweenCore&) { return true; }, complete);
}

std::size_t TweenManager::ActiveCount() const {
  std::size_t n = 0;
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->dead && !t->nested && t->Alive()) ++n;
  return n;
}

// Unlike ActiveCount, leaves out paused tweens, so it tells whether anything will move.
bool TweenManager::HasActive() const {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->dead && !t->nested && !t->paused && t->Alive()) return true;
  return false;
}

}  // namespace eng
