// The manager: it steps every top-level tween and sequence each frame and kills them by target.
#include "engine/tween/Tween.h"
#include "engine/tween/TweenCore.h"

namespace eng {

using detail::TweenCore;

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
    std::shared_ptr<TweenCore> t = active_[i];
    if (!t->dead && !t->nested) t->Step(dt);
  }
  std::erase_if(active_, [](const auto& t) { return t->dead || t->nested; });
}

template <class F>
int TweenManager::killWhere(F pred, bool complete) {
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
  if (!complete) std::erase_if(pending_, [](const auto& t) { return t->dead; });
  return count;
}

int TweenManager::KillAll(const Node* target, bool complete) {
  if (!target) return 0;
  NodeId id = target->id();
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

bool TweenManager::HasActive() const {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->dead && !t->nested && !t->paused && t->Alive()) return true;
  return false;
}

namespace {
// Eases that stay between the two ends: a slide with one of them never leaves its segment.
bool StaysBetween(EaseType e) {
  switch (e) {
    case EaseType::InBack:
    case EaseType::OutBack:
    case EaseType::InOutBack:
    case EaseType::InElastic:
    case EaseType::OutElastic:
    case EaseType::InOutElastic:
      return false;
    default:
      return true;
  }
}
}  // namespace

void TweenManager::Reaches(std::vector<TweenReach>& out) const {
  out.clear();
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list) {
      if (t->dead || t->nested || t->paused || !t->Alive()) continue;
      TweenReach r;
      r.kind = t->writes;
      r.node = t->hasBound ? t->bound.get() : nullptr;
      // What an update callback does is not known.
      if (!r.node || t->onUpdate) r.kind = TweenReach::Kind::Anything;
      if (r.kind == TweenReach::Kind::Slide && (!StaysBetween(t->ease) || !t->Travel(r.from, r.to)))
        r.kind = TweenReach::Kind::Shape;
      r.left = t->Endless() ? detail::kInf : std::max(0.0, t->Span() - std::max(0.0, t->pos));
      out.push_back(r);
    }
}

}  // namespace eng
