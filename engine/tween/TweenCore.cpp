// How each kind of tween moves on its own clock, and how a sequence moves the tweens on its timeline.
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Motion.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

namespace eng::detail {

namespace {
// Turns clock time into written values. Step adds the frame time and hands over to Goto, which
// settles the time, takes start values once the delay is over, draws through Show and reports
// through Finish. A sequence replaces Goto: it maps its time to a point on its timeline and walks
// there stop by stop, moving its tweens with their own Goto. A callback may kill the tween being
// moved, so dead is tested again after callbacks.
bool ownsComponent(const Node* n, const Component* c) {
  for (auto& own : n->components())
    if (own.get() == c) return true;
  return false;
}
}  // namespace

void warn(const char* what) { Log::Warnf("tween: {0}", what); }

bool TweenCore::Calm() const { return reducible.value_or(Endless()) && Motion::Reduced(); }
bool TweenCore::Muted() const {
  for (auto p = parent.lock(); p; p = p->parent.lock())
    if (p->quiet) return true;
  return false;
}

bool TweenCore::Alive() const {
  if (hasBound) {
    const Node* n = bound.get();
    // comp may point to a component that is gone, so it is compared with the node's list and not
    // dereferenced.
    if (!n || (comp && !ownsComponent(n, comp))) return false;
  }
  return !hasTarget || target.get() != nullptr;
}

void TweenCore::Step(double dt) {
  if (dead) return;
  if (!Alive()) return Kill();
  if (paused) return;
  // A fresh tween stands at -1; without the max its first step of 0.016 would land on -0.984.
  Goto(std::max(pos, 0.0) + dt, true);
}

bool TweenCore::Settle(double& p) {
  if (dead) return false;
  if (!Alive()) {
    Kill();
    return false;
  }
  double span = Span();
  // Snapping to the exact span lets later tests compare p with span without a tolerance. An
  // endless span is infinite, so nothing snaps.
  if (p >= span - kEps) p = span;
  p = std::max(p, 0.0);
  return p != pos;
}

void TweenCore::Goto(double p, bool fire) {
  if (!Settle(p)) return;
  const double span = Span();
  double prev = pos;
  pos = p;
  if (p < delay - kEps) {
    // Back into the delay (a sequence playing backwards): show the start value.
    if (started) Show(0);
    return;
  }
  if (!started) {
    started = true;
    // Start values are read here and not at creation, so a delayed tween picks up whatever moved
    // its node meanwhile.
    Startup();
  }
  if (Calm() && p < span) {
    // Calm motion: the start value until the end, shown once.
    if (!held_) Show(0);
    held_ = true;
  } else {
    Show(CycleFraction(std::max(p - delay, 0.0)));
    held_ = false;
  }
  Finish(prev, p, fire);
}

// Keeps started set, unlike Forget, so the next loop plays from the same start values. pos goes to
// kBefore rather than 0, so that a following Goto(0) still counts as a move.
void TweenCore::Rewind() {
  if (dead) return;
  if (started) {
    if (!Alive()) return Kill();
    Show(0);
  }
  pos = kBefore;
  held_ = false;
}

void TweenCore::ShowStart() {
  if (started && !dead && Alive()) Show(0);
}

void TweenCore::Forget() {
  pos = kBefore;
  started = false;
  held_ = false;
}

void TweenCore::Complete() {
  if (dead) return;
  if (!Alive()) return Kill();
  auto self = shared_from_this();
  if (Endless()) {
    double t = std::max(pos - delay, 0.0);
    // Ends the current cycle: with duration 2 and t = 5, floor(2.5) + 1 gives 3 loops and a finite
    // span of 6 after the delay.
    loops = duration > 0 ? static_cast<int>(std::floor(t / duration)) + 1 : 1;
  }
  Goto(Span(), true);
  if (!dead) Kill();
}

void TweenCore::Show(double frac) {
  if (Muted()) return;
  Render(frac);
  Node::markChanged();
}

void TweenCore::Cycle(double t, double len, int& c, double& w) const {
  // The end belongs to the last cycle: 2 loops of 3 s at t = 6 give c = 1, w = 3 and not the start
  // of a third cycle. len must be above 0; callers handle shorter durations first.
  if (!Endless() && t >= len * Loops() - kEps) {
    c = Loops() - 1;
    w = len;
    return;
  }
  // A time a hair before a cycle boundary counts as the next cycle's start, like every other event.
  c = static_cast<int>(std::floor((t + kEps) / len));
  w = std::max(0.0, t - c * len);
}

double TweenCore::CycleFraction(double t) const {
  if (duration <= kEps) return 1;
  int c;
  double w;
  Cycle(t, duration, c, w);
  double frac = std::clamp(w / duration, 0.0, 1.0);
  // Odd yoyo cycles run backwards: duration 2, t = 2.5 gives c = 1, w = 0.5, and 0.25 turns into
  // 0.75.
  return loopType == LoopType::Yoyo && c % 2 == 1 ? 1 - frac : frac;
}

void TweenCore::Finish(double prev, double p, bool fire) {
  if (!fire) return;
  if (onUpdate) {
    onUpdate();
    if (dead) return;
  }
  // Passes for the one move that crosses the end going forward. A nested tween stays alive after
  // it, because its sequence may rewind and replay it.
  if (Endless() || prev >= Span() || p < Span()) return;
  if (!Alive()) return Kill();
  // Top-level tweens are done before the callback, so a Kill or Complete in it is a no-op.
  if (!nested) Kill();
  if (onComplete) onComplete();
}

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

void PathTween::Startup() {
  Vec2 start = getPos(node, space);
  poly_ = {start};
  for (Vec2 p : points) poly_.push_back(relative ? start + p : p);
  if (closed) poly_.push_back(start);
  cum_.assign(poly_.size(), 0);
  for (std::size_t i = 1; i < poly_.size(); ++i) cum_[i] = cum_[i - 1] + (poly_[i] - poly_[i - 1]).length();
}

void PathTween::Apply(float k) {
  double total = cum_.back();
  if (total <= 0 || poly_.size() < 2) return setPos(node, space, poly_.back());
  double s = std::clamp(static_cast<double>(k), 0.0, 1.0) * total;
  // Finds the first corner beyond s; cum_[0] is 0 and s is not negative, so i is at least 1. A
  // path (0, 0), (3, 0), (3, 4) has running lengths 0, 3, 7, so k = 0.5 gives s = 3.5, i = 2, u =
  // 0.125 and the point (3, 0.5).
  std::size_t i = std::upper_bound(cum_.begin(), cum_.end(), s) - cum_.begin();
  if (i >= poly_.size()) return setPos(node, space, poly_.back());
  double seg = cum_[i] - cum_[i - 1];
  float u = seg > 0 ? static_cast<float>((s - cum_[i - 1]) / seg) : 1.f;
  setPos(node, space, Lerp(poly_[i - 1], poly_[i], u));
}

void ShakeTween::Startup() {
  origin_ = getPos(node, space);
  // Drawn once, so a calm sequence that lands it at its end draws no more than full motion does.
  if (offsets_.empty()) Draw();
}

void ShakeTween::Draw() {
  // With vibrato 10 and duration 0.5 there are 5 shakes, ending at 1/15, 3/15, 6/15, 10/15 and 1
  // of the cycle.
  int n = std::max(2, static_cast<int>(vibrato * duration));
  // Later shakes last longer (weights 1..n), which reads as the shake settling down.
  ends_.resize(n);
  double sum = 0;
  for (int i = 0; i < n; ++i) ends_[i] = sum += i + 1;
  for (double& e : ends_) e /= sum;
  offsets_.assign(n, Vec2{});
  auto& rnd = Random::Shared();
  float angle = rnd.Range(0.f, 360.f);
  // The last offset is left at zero, so the node comes back to origin_.
  for (int i = 0; i < n - 1; ++i) {
    if (i > 0) angle = angle - 180 + rnd.Range(-randomness, randomness);
    float decay = fadeOut ? static_cast<float>(n - i) / n : 1.f;
    float rad = angle * kPi / 180;
    offsets_[i] = {std::cos(rad) * strength.x * decay, std::sin(rad) * strength.y * decay};
  }
}

// Replaces the base Render so that the ease shapes each shake by itself, not the whole cycle.
void ShakeTween::Render(double frac) {
  std::size_t i = std::lower_bound(ends_.begin(), ends_.end(), frac - 1e-12) - ends_.begin();
  i = std::min(i, ends_.size() - 1);
  double s0 = i ? ends_[i - 1] : 0;
  double len = ends_[i] - s0;
  float u = len > 0 ? static_cast<float>(std::clamp((frac - s0) / len, 0.0, 1.0)) : 1.f;
  Vec2 from = i ? offsets_[i - 1] : Vec2{};
  setPos(node, space, origin_ + Lerp(from, offsets_[i], Ease::Evaluate(ease, u)));
}

void SequenceCore::AddItem(Item it) {
  duration = std::max(duration, it.at + it.span);
  auto where =
      std::upper_bound(items.begin(), items.end(), it.at, [](double at, const Item& x) { return at < x.at; });
  items.insert(where, std::move(it));
}

void SequenceCore::Goto(double p, bool fire) {
  if (!Settle(p)) return;
  const double span = Span();
  auto self = shared_from_this();  // a callback may drop the last owner
  // The walk below runs under calm motion too, so callbacks keep their times while the tweens are
  // muted.
  SetQuiet(Calm());
  double prev = pos;
  pos = p;
  double t = p - delay;
  if (t < -kEps) {
    if (inner_ > 0) MoveInner(inner_, 0, fire);
    return;
  }
  t = std::max(t, 0.0);
  if (duration <= kEps) {
    if (inner_ == kBefore) MoveInner(kBefore, 0, fire);
  } else {
    int c;
    double w;
    Cycle(t, duration, c, w);
    // Each finished cycle is played to its end before the next: duration 2, yoyo, from t = 1.5 to
    // 4.5 walks the timeline to 2, back to 0, then to 0.5.
    while (cycle_ < c) {
      bool backward = loopType == LoopType::Yoyo && cycle_ % 2 == 1;
      MoveInner(inner_, backward ? 0 : duration, fire);
      if (dead) return;
      ++cycle_;
      if (loopType == LoopType::Restart) {
        RewindItems();
        if (dead) return;
        // Standing before 0 lets callbacks at time 0 fire again in the new cycle.
        inner_ = kBefore;
      }
    }
    cycle_ = c;  // moving back across cycles (inside a yoyo parent) does not replay them
    MoveInner(inner_, InnerAt(c, w), fire);
  }
  if (dead) return;
  if (quiet && p >= span) SetQuiet(false);
  Finish(prev, p, fire);
}

// Goes from last to first, so where several tweens drive one value the earliest one's start is
// written last and stays.
void SequenceCore::ShowStart() {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->tween && !it->tween->dead) it->tween->ShowStart();
}

void SequenceCore::Forget() {
  TweenCore::Forget();
  for (auto& it : items)
    if (it.tween && !it.tween->dead) it.tween->Forget();
  inner_ = kBefore;
  cycle_ = 0;
}

void SequenceCore::Rewind() {
  if (dead) return;
  if (!Alive()) return Kill();
  RewindItems();
  inner_ = kBefore;
  cycle_ = 0;
  pos = kBefore;
}

void SequenceCore::Kill() {
  dead = true;
  for (auto& it : items)
    if (it.tween) it.tween->Kill();
}

double SequenceCore::InnerAt(int c, double w) const {
  bool backward = loopType == LoopType::Yoyo && c % 2 == 1;
  if (ease == EaseType::Linear) return backward ? duration - w : w;
  double frac = w / duration;
  if (backward) frac = 1 - frac;
  return std::clamp(Ease::Evaluate(ease, static_cast<float>(frac)) * duration, 0.0, duration);
}

void SequenceCore::SetQuiet(bool calm) {
  if (calm == quiet) return;
  if (calm) {
    // Must come before quiet is set, since Show draws nothing under a quiet parent.
    ShowStart();
    quiet = true;
    return;
  }
  quiet = false;
  const double at = inner_;
  for (auto& it : items)
    if (it.tween && !it.tween->dead) it.tween->Forget();
  if (at != kBefore) MoveInner(kBefore, at, false);
  inner_ = at;
}

void SequenceCore::RewindItems() {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->tween && !it->tween->dead) it->tween->Rewind();
}

void SequenceCore::MoveInner(double a, double b, bool fire) {
  if (a == b) return;
  bool fwd = b > a;
  // Every frame of a playing sequence comes here: its stops live on the stack unless it is long. Not a
  // member, since a step can run a callback that moves this same sequence again.
  constexpr std::size_t kOnStack = 128;
  double onStack[kOnStack];
  std::vector<double> onHeap;
  double* stops = onStack;
  if (items.size() * 2 + 1 > kOnStack) {
    onHeap.resize(items.size() * 2 + 1);
    stops = onHeap.data();
  }
  std::size_t n = 0;
  auto consider = [&](double x) {
    // Stops lie strictly between a and b; b itself is added last. Moving from 0.9 to 1.1 over a
    // tween that ends at 1 and one that starts there stops at 1 first, so the first lands before
    // the second sets off.
    if (fwd ? (x > a + kEps && x < b - kEps) : (x < a - kEps && x > b + kEps)) stops[n++] = x;
  };
  for (auto& it : items) {
    consider(it.at);
    if (it.tween) consider(it.at + it.span);
  }
  if (fwd)
    std::sort(stops, stops + n);
  else
    std::sort(stops, stops + n, std::greater<>());
  n = static_cast<std::size_t>(
      std::unique(stops, stops + n, [](double x, double y) { return std::abs(x - y) < kEps; }) - stops);
  stops[n++] = b;
  double cur = a;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = stops[i];
    if (fwd)
      StepForward(cur, s, fire);
    else
      StepBackward(cur, s, fire);
    if (dead) return;
    inner_ = cur = s;
  }
}

void SequenceCore::StepForward(double cur, double to, bool fire) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    if (it.at > to + kEps) break;
    if (it.tween) {
      if (!it.tween->dead) it.tween->Goto(std::clamp(to - it.at, 0.0, it.span), fire);
    } else if (fire && cur < it.at - kEps && it.cb) {
      it.cb();
    }
    if (dead) return;
  }
}

void SequenceCore::StepBackward(double cur, double to, bool fire) {
  for (std::size_t i = items.size(); i-- > 0;) {
    Item& it = items[i];
    if (it.at > cur + kEps) continue;
    if (it.tween) {
      // A tween not yet begun is left out, since Goto(0) could start it and take its start values.
      if (!it.tween->dead && it.tween->pos != kBefore)
        it.tween->Goto(std::clamp(to - it.at, 0.0, it.span), fire);
    } else if (fire && to <= it.at + kEps && cur > it.at + kEps && it.cb) {
      // A callback right at the point of turning ran on the way forward, so cur must lie beyond it
      // for it to run again.
      it.cb();
    }
    if (dead) return;
  }
}

}  // namespace eng::detail
