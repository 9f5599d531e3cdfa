#pragma once
// Private to engine/tween: the tween cores behind the handles, shared by the cores (TweenCore.cpp), the
// handles and sequence building (TweenHandle.cpp), the factories (TweenFactories.cpp) and the manager
// (TweenManager.cpp). Everyone else goes through Tween.h.
//
// A core moves on its own local time (delay included) and writes its values only while its node and
// component are alive; a sequence core owns the tweens on its timeline and moves them along with it.
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/tween/Tween.h"

namespace eng::detail {

// Frame times are float sums; an event this close to the clock counts as reached.
inline constexpr double kEps = 1e-5;
// Position of a tween that has not begun.
inline constexpr double kBefore = -1;
inline constexpr double kInf = std::numeric_limits<double>::infinity();

void warn(const char* what);

Vec2 getPos(const Node* n, TweenSpace s);
void setPos(Node* n, TweenSpace s, Vec2 p);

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
  TweenReach::Kind writes = TweenReach::Kind::Anything;
  int axis = -1;  // a slide of one axis: 0 x, 1 y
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
  int Loops() const { return std::max(loops, 1); }
  double Span() const { return Endless() ? kInf : delay + duration * Loops(); }

  bool Calm() const;
  // Under a calm sequence nothing is shown; the sequence lands everything at its end.
  bool Muted() const;
  bool quiet = false;  // a sequence under calm motion: it moves nothing until its end

  bool Alive() const;

  void Step(double dt);

  // Moves to local time p (delay included), applying values and, with fire, callbacks.
  virtual void Goto(double p, bool fire);

  // Back to the start values without callbacks, as if not begun (a sequence restarting its loop).
  virtual void Rewind();

  // Shows the start values again and leaves the time as it is (calm motion setting in under way).
  virtual void ShowStart();

  // Not begun, nothing shown: the next move takes its start values afresh (a calm sequence landing).
  virtual void Forget();

  virtual void Kill() { dead = true; }

  // Jumps to the end (of the current cycle when endless), with callbacks.
  void Complete();

  // A slide's ends, as offsets from where its node stands now (see TweenReach); false for others.
  virtual bool Travel(Vec2& /*from*/, Vec2& /*to*/) const { return false; }

 protected:
  // Holds p inside the span; false when there is nothing to move (dead, its node gone, already there).
  bool Settle(double& p);
  virtual void Startup() {}
  // frac: raw progress of the cycle in [0, 1], after yoyo mirroring.
  virtual void Render(double frac) { Apply(Ease::Evaluate(ease, static_cast<float>(frac))); }
  virtual void Apply(float /*k*/) {}

  void Show(double frac);
  bool held_ = false;  // calm: the start value is shown

  // Cycle index and time inside it for t after the delay.
  void Cycle(double t, double len, int& c, double& w) const;

  double CycleFraction(double t) const;

  // After a move: OnUpdate, then OnComplete when the end was crossed going forward.
  void Finish(double prev, double p, bool fire);

  friend class SequenceCore;
};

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
    if constexpr (!std::is_same_v<T, Color>)
      if (relative) end_ = start_ + to;
  }
  void Apply(float k) override { set(Lerp(start_, end_, k)); }

 public:
  bool Travel(Vec2& a, Vec2& b) const override {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vec2>) {
      // Before it starts, the start is what it will read then: the value now, or the one set.
      const T s = started ? start_ : (from ? *from : get());
      const T e = started ? end_ : (relative ? s + to : to);
      const T now = get();
      a = offset(s - now);
      b = offset(e - now);
      return true;
    } else {
      return false;
    }
  }

 private:
  Vec2 offset(float v) const { return axis == 0 ? Vec2{v, 0} : Vec2{0, v}; }
  static Vec2 offset(Vec2 v) { return v; }
  T start_{}, end_{};
};

class PathTween : public TweenCore {
 public:
  Node* node = nullptr;  // only touched after Alive()
  TweenSpace space = TweenSpace::World;
  std::vector<Vec2> points;
  bool closed = false;

 protected:
  void Startup() override;
  void Apply(float k) override;

 private:
  std::vector<Vec2> poly_;
  std::vector<double> cum_;
};

class ShakeTween : public TweenCore {
 public:
  Node* node = nullptr;
  TweenSpace space = TweenSpace::Local;
  Vec2 strength;
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;

 protected:
  void Startup() override;
  void Draw();
  void Render(double frac) override;

 private:
  Vec2 origin_;
  std::vector<double> ends_;  // cumulative end of each shake, as a fraction of the cycle
  std::vector<Vec2> offsets_;
};

class SequenceCore : public TweenCore {
 public:
  struct Item {
    std::shared_ptr<TweenCore> tween;  // or a callback
    std::function<void()> cb;
    double at = 0, span = 0;
  };
  std::vector<Item> items;  // by start time; equal times keep insertion order
  double lastInsertAt = 0;

  SequenceCore() { ease = EaseType::Linear; }

  bool Building() const { return pos == kBefore && !dead && !nested; }

  void AddItem(Item it);

  void Goto(double p, bool fire) override;
  void ShowStart() override;
  void Forget() override;
  void Rewind() override;
  void Kill() override;

 private:
  double inner_ = kBefore;  // time on the timeline within the current cycle
  int cycle_ = 0;

  double InnerAt(int c, double w) const;

  // Calm motion setting in shows the cycle's start again; ending (at the end, or the switch turned off)
  // lands every tween where full motion has it now: played through at once from the cycle's start,
  // without callbacks, which have come at their times.
  void SetQuiet(bool calm);

  void RewindItems();

  // Plays the timeline from a to b, stopping at every item start and end so that everything at one time
  // happens in item order: a tween that ends, then the callbacks, then the tweens that start.
  void MoveInner(double a, double b, bool fire);

  void StepForward(double cur, double to, bool fire);
  void StepBackward(double cur, double to, bool fire);
};

}  // namespace eng::detail
