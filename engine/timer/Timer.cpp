#include "engine/timer/Timer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace eng {
namespace {
// Frame times are float sums; a timer due within this of the clock is due.
constexpr double kEps = 1e-5;
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ---- one-shot timers ----

TimerUtility& TimerUtility::Get() {
  static TimerUtility t;
  return t;
}

int TimerUtility::Register(float delaySeconds, std::function<void()> cb, Owner owner) {
  if (!owner.Alive()) return 0;
  int id = nextId_++;
  double due = now_ + std::max(0.f, delaySeconds);
  timers_.emplace(Key{due, id}, Waiting{std::move(cb), std::move(owner)});
  due_[id] = due;
  return id;
}

bool TimerUtility::Cancel(int id) {
  auto it = due_.find(id);
  if (it == due_.end()) return false;
  timers_.erase(Key{it->second, id});
  due_.erase(it);
  return true;
}

void TimerUtility::CancelAll() {
  timers_.clear();
  due_.clear();
}

void TimerUtility::Update(float dt) {
  now_ += std::max(0.f, dt);
  // Fix the batch first: callbacks may cancel members of it or add timers that must wait for the next pass.
  std::vector<Key> batch;
  for (auto& [key, cb] : timers_) {
    if (key.first > now_ + kEps) break;
    batch.push_back(key);
  }
  for (const Key& key : batch) {
    auto it = timers_.find(key);
    if (it == timers_.end()) continue;  // cancelled by an earlier callback
    Waiting p = std::move(it->second);
    timers_.erase(it);
    due_.erase(key.second);
    if (p.cb && p.owner.Alive()) p.cb();
  }
}

double TimerUtility::NextDue() const {
  double next = timers_.empty() ? kInf : std::max(0.0, timers_.begin()->first.first - now_);
  return std::min(next, NodeSchedules::Get().NextDue());
}

// ---- node schedules ----

NodeSchedules& NodeSchedules::Get() {
  static NodeSchedules s;
  return s;
}

int NodeSchedules::Schedule(Node* owner, float firstDelay, float interval, std::function<void()> cb) {
  if (!owner || !owner->handle()) return 0;
  int id = nextId_++;
  entries_[id] = {owner->handle(), now_ + std::max(0.f, firstDelay), std::max(0.f, interval), std::move(cb)};
  return id;
}

bool NodeSchedules::Cancel(int id) { return entries_.erase(id) > 0; }

int NodeSchedules::CancelAll(const Node* owner) {
  if (!owner) return 0;
  NodeId oid = owner->id();
  return static_cast<int>(
      std::erase_if(entries_, [oid](const auto& e) { return e.second.owner.id() == oid; }));
}

void NodeSchedules::Clear() { entries_.clear(); }

void NodeSchedules::Update(float dt) {
  now_ += std::max(0.f, dt);
  std::erase_if(entries_, [](const auto& e) { return !e.second.owner; });
  std::vector<std::pair<double, int>> batch;
  for (auto& [id, e] : entries_)
    if (e.due <= now_ + kEps) batch.push_back({e.due, id});
  std::sort(batch.begin(), batch.end());
  for (auto [due, id] : batch) {
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    Entry& e = it->second;
    if (!e.owner) {  // destroyed by an earlier callback
      entries_.erase(it);
      continue;
    }
    if (e.interval <= 0) {
      e.due = now_ + kEps;  // every Update, never twice in one
    } else {
      // The first due time after now; missed ones are dropped.
      double late = now_ + kEps - e.due;
      e.due += e.interval * (std::floor(late / e.interval) + 1);
    }
    // Copy: the callback may cancel its own schedule.
    auto cb = e.cb;
    if (cb) cb();
  }
}

double NodeSchedules::NextDue() const {
  double next = kInf;
  for (auto& [id, e] : entries_)
    if (e.owner) next = std::min(next, std::max(0.0, e.due - now_));
  return next;
}

}  // namespace eng
