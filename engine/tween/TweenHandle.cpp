// What a handle does to its tween, and how a sequence is built from tweens and callbacks.
#include <algorithm>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenCore.h"

namespace eng {

using detail::TweenCore;

namespace {
// Lets callers tune a tween through its handle and builds sequences out of tweens and callbacks.
// Setters write straight into the core, do nothing on an empty handle and return the handle for
// chaining. Adding a tween to a sequence goes through prepareAdd, which takes it away from the
// manager, and then AddItem. The span is copied at that moment, so delay and loops must be settled
// before a tween joins.
detail::SequenceCore* asSequence(const std::shared_ptr<TweenCore>& c) {
  return dynamic_cast<detail::SequenceCore*>(c.get());
}
template <class T>
void setFrom(const std::shared_ptr<TweenCore>& c, T v) {
  // A type that does not match is passed over: SetFrom(Vec2) on a Vec3 tween changes nothing.
  if (auto* t = dynamic_cast<detail::ValueTween<T>*>(c.get())) t->from = v;
}
}  // namespace

TweenHandle& TweenHandle::SetEase(EaseType ease) {
  if (auto c = core()) c->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  // pos counts the delay, so changing it under way would shift the values shown.
  if (auto c = core(); c && c->pos == detail::kBefore) c->delay = std::max(0.f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto c = core()) {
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
    // Null drops the target: KillAll by node then skips the tween, while the bound node still
    // decides whether it lives.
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
  // Step looks at paused but a sequence moves its tweens by Goto, so this has no effect on a
  // nested tween.
  if (auto c = core()) c->paused = true;
  return *this;
}
TweenHandle& TweenHandle::Play() {
  if (auto c = core()) c->paused = false;
  return *this;
}

void TweenHandle::Kill(bool complete) {
  auto c = core();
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
  // Delay 0.5, duration 2 and 3 loops give 6.5, or 2 for one cycle; endless loops give infinity.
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
  if (t == s || t->nested || t->dead || t->pos != detail::kBefore) {
    detail::warn("only a fresh tween can join a sequence");
    return false;
  }
  // From here the sequence alone moves the tween; the manager would otherwise step it as well.
  TweenManager::Get().Adopt(t);
  t->parent = s;
  // An infinite span would leave the sequence without an end. The callers read Span after this.
  if (t->Endless()) t->loops = 1;
  return true;
}
}  // namespace

SequenceHandle& SequenceHandle::Append(const TweenHandle& t) {
  auto s = core();
  auto c = t.core();
  if (!prepareAdd(s, c)) return *this;
  auto* seq = asSequence(s);
  // Remembered for Join: after A of 1 s and B of 2 s, B starts at 1 and a joined tween starts
  // there too.
  seq->lastInsertAt = seq->duration;
  seq->AddItem({c, nullptr, seq->duration, c->Span()});
  return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& t) {
  auto s = core();
  auto c = t.core();
  if (!prepareAdd(s, c)) return *this;
  auto* seq = asSequence(s);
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
  // A gap is no item, just a longer timeline, so the next Append starts later and Join still lines
  // up with the last tween.
  if (auto* seq = asSequence(s); seq && seq->Building()) seq->duration += std::max(0.f, seconds);
  return *this;
}

SequenceHandle& SequenceHandle::PrependInterval(float seconds) {
  auto s = core();
  auto* seq = asSequence(s);
  if (!seq || !seq->Building()) return *this;
  double d = std::max(0.f, seconds);
  // Every item shifts by the same amount, so the order by start time holds.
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
  // A time past the end stretches the sequence: a callback at 5 in one of 3 s makes it 5 s long.
  // Join is not affected.
  if (auto* seq = asSequence(s); seq && seq->Building())
    seq->AddItem({nullptr, std::move(cb), std::max(0.f, atTime), 0});
  return *this;
}

}  // namespace eng
