#include "engine/loop/Engine.h"

#include <algorithm>
#include <limits>

#include "engine/core/Canvas.h"
#include "engine/core/Layout.h"
#include "engine/core/Mirror.h"
#include "engine/core/Screen.h"
#include "engine/core/Text.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/res/Resources.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"

namespace eng {

namespace {
ScreenshotFn& screenshotFn() {
  static ScreenshotFn f;
  return f;
}

// Every component of every active node, in tree order: those the frame may update or start.
void collectComponents(Node* n, std::vector<std::pair<NodeHandle, Component*>>& out) {
  if (!n->activeSelf()) return;
  for (auto& c : n->components()) out.push_back({n->handle(), c.get()});
  for (auto& ch : n->children()) collectComponents(ch.get(), out);
}

// The layout group of every active node that has one, innermost first.
void collectLayouts(Node* n, std::vector<VerticalLayoutGroup*>& out) {
  if (!n->activeSelf()) return;
  for (auto& ch : n->children()) collectLayouts(ch.get(), out);
  if (!n->hasKind(Component::kLayout)) return;
  if (auto* v = n->get<VerticalLayoutGroup>()) out.push_back(v);
}

bool anyAnimating(Node* n) {
  if (!n->activeSelf()) return false;
  if (n->hasKind(Component::kAnimates))
    for (auto& c : n->components())
      if (c->enabled && (c->kindBits() & Component::kAnimates) && c->IsAnimating()) return true;
  for (auto& ch : n->children())
    if (anyAnimating(ch.get())) return true;
  return false;
}
}  // namespace

void SetHeadlessScreenshot(ScreenshotFn fn) { screenshotFn() = std::move(fn); }
bool HeadlessScreenshot(Node* root, const std::string& file) {
  if (!screenshotFn()) {
    Log::Error("screenshot: this build has no drawing");
    return false;
  }
  return screenshotFn()(root, file);
}

Engine& Engine::Get() {
  static Engine e;
  return e;
}

Engine::Engine() : root_(std::make_unique<Node>("Canvas")) {
  // The root spans the screen's canvas, whatever shape the screen gives it.
  root_->stretchToParent();
  root_->add<Canvas>();
  // {"size":[W,H],"insets":[T,B]}: a window's size and the bands at its top and bottom, in its pixels.
  Device::RegisterSetter("screen", [](const nlohmann::json& v) {
    const auto size = v.is_object() ? v.find("size") : v.end();
    auto side = [](const nlohmann::json& n) {
      return n.is_number_integer() && n.get<long long>() >= 1 && n.get<long long>() <= 16384;
    };
    if (size == v.end() || !size->is_array() || size->size() != 2 || !side((*size)[0]) || !side((*size)[1]))
      return false;
    float bands[2] = {0, 0};
    if (auto in = v.find("insets"); in != v.end()) {
      if (!in->is_array() || in->size() != 2) return false;
      for (int i = 0; i < 2; ++i) {
        if (!(*in)[i].is_number() || !((*in)[i].get<double>() >= 0 && (*in)[i].get<double>() <= 16384))
          return false;
        bands[i] = (*in)[i].get<float>();
      }
    }
    SetScreen(ShapeFor((*size)[0].get<int>(), (*size)[1].get<int>(), bands[0], bands[1]));
    Engine::Get().ApplyLayouts();
    return true;
  });
  // The screens already made follow a new language's reading direction; the canvas itself stays.
  TextSettings::LanguageChanged().Add([this](const std::string&) {
    for (auto& ch : root_->children()) ApplyLayoutDirection(ch.get(), TextSettings::RightToLeft());
  });
}

Node* Engine::root() { return root_.get(); }

void Engine::KeepAcrossScenes(Node* n) {
  if (n && !IsKept(n)) kept_.push_back(n->handle());
}

bool Engine::IsKept(const Node* n) const {
  return std::any_of(kept_.begin(), kept_.end(), [n](const NodeHandle& h) { return h.get() == n; });
}

void Engine::ClearScene() {
  std::erase_if(kept_, [](const NodeHandle& h) { return !h; });
  // The list is complete before the first Destroy, so the walk over the children is over by then.
  std::vector<Node*> doomed;
  for (auto& ch : root_->children())
    if (!IsKept(ch.get())) doomed.push_back(ch.get());
  for (Node* n : doomed) Node::Destroy(n);
  Node::FlushDestroyed();
}

void Engine::Step(float dt) {
  dt_ = dt;
  time_ += dt;
  ++frames_;
  Resources::Get().PumpCompletions();
  TimerUtility::Get().Update(dt);
  NodeSchedules::Get().Update(dt);
  TweenManager::Get().Update(dt);

  // The frame's lists keep their storage from frame to frame; a step inside a step (a component
  // advancing the clock) gets lists of its own.
  std::vector<std::pair<NodeHandle, Component*>> own;
  const bool outer = !stepping_;
  auto& updates = outer ? updates_ : own;
  stepping_ = true;
  struct Unwind {
    bool& stepping;
    bool outer;
    ~Unwind() {
      if (outer) stepping = false;
    }
  } unwind{stepping_, outer};
  // The walk is kept while no node comes, goes, moves in the order, switches on or off or changes
  // its components; what is switched on and wants updating is read afresh every frame.
  if (components_.at != Node::structureCounter()) {
    components_.list.clear();
    collectComponents(root_.get(), components_.list);
    components_.at = Node::structureCounter();
  }
  updates.clear();
  for (const auto& [h, c] : components_.list)
    if (c->enabled && (c->WantsUpdate() || !c->started())) updates.push_back({h, c});
  for (auto& [h, c] : updates) {
    Node* n = h.get();
    // Skip what an earlier update in this frame switched off, removed or destroyed.
    if (!n || !c->enabled || !n->activeInHierarchy()) continue;
    if (!c->started_) {
      c->started_ = true;
      c->Start();
      if (!h.get() || !c->enabled || !n->activeInHierarchy()) continue;
    }
    if (c->WantsUpdate()) c->Update(dt);
  }
  onFrame.Invoke(dt);

  ApplyLayouts();

  Node::FlushDestroyed();
  SettingsStore::Get().EndFrame();
  DateTime::Advance(dt);
}

void Engine::ApplyLayouts() {
  // The list keeps its storage from frame to frame; a pass inside a pass gets a list of its own.
  std::vector<VerticalLayoutGroup*> own;
  auto& layouts = layingOut_ ? own : layouts_;
  const bool outer = !layingOut_;
  layingOut_ = true;
  if (layoutGroups_.at != Node::structureCounter()) {
    layoutGroups_.list.clear();
    collectLayouts(root_.get(), layoutGroups_.list);
    layoutGroups_.at = Node::structureCounter();
  }
  layouts.clear();
  for (VerticalLayoutGroup* v : layoutGroups_.list)
    if (v->enabled) layouts.push_back(v);
  for (auto* v : layouts) v->Apply();
  if (outer) layingOut_ = false;
}

void Engine::ShapeScreen(int w, int h, float insetTop, float insetBottom) {
  const nlohmann::json set = {
      {"cmd", "set"}, {"what", "screen"}, {"value", {{"size", {w, h}}, {"insets", {insetTop, insetBottom}}}}};
  Driver::Get().HandleLine(set.dump());
}

void Engine::Advance(double seconds) {
  // Whole frames of 1/60 s; a remainder shorter than a thousandth of a frame is rounding noise.
  while (seconds > kFixedDt * 1e-3) {
    // Advance(0.04) makes two frames of 1/60 s and a last one of about 0.0067 s.
    float dt = seconds >= kFixedDt ? kFixedDt : static_cast<float>(seconds);
    Step(dt);
    seconds -= dt;
  }
}

void Engine::NotifyPause(bool paused) {
  onApplicationPause.Invoke(paused);
  SettingsStore::Get().Flush();
}

bool Engine::Busy() const {
  // A timer that is due now or overdue counts as busy; one due later does not.
  return TweenManager::Get().HasActive() || anyAnimating(root_.get()) || NextDue() <= 0;
}

double Engine::NextDue() const {
  return std::min(TimerUtility::Get().NextDue(), NodeSchedules::Get().NextDue());
}

}  // namespace eng
