/*
 * Reads named clips of tween steps from JSON and plays one at a time as a tween sequence. FromJson
 * fills clips_ through ParseClip and readStep, which log what they cannot use and carry on with a
 * skipped step or a default. SetTrigger then walks the chosen clip, has makeStep build a tween for
 * a step and places it on a new sequence, either at the step's own time or after everything placed
 * so far. From there the tween manager drives the sequence; the animator keeps just the handle in
 * seq_, which Stop kills before another clip starts.
 */
#include "engine/tween/Animator.h"

#include <optional>

#include "engine/core/Motion.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

using Kind = Animator::StepKind;
using nlohmann::json;

// Looked up with the exact text of "tween", so "Scale" with a capital is unknown and its step is
// skipped.
const std::map<std::string, Kind>& kindNames() {
  static const std::map<std::string, Kind> names = {
      {"scale", Kind::Scale}, {"move", Kind::Move}, {"rotate", Kind::Rotate}, {"fade", Kind::Fade},
      {"color", Kind::Color}, {"fill", Kind::Fill}, {"size", Kind::Size},     {"wait", Kind::Wait},
  };
  return names;
}

// The longest time a step may take or start at; longer values are taken for mistakes.
constexpr float kMaxSeconds = 86400.f;

void warn(const std::string& where, const std::string& what) {
  Log::Warn("Animator " + (where.empty() ? std::string() : where + ": ") + what);
}

// A value of a step as floats, checked against the shapes its kind accepts; none when it does not fit.
std::optional<std::vector<float>> readValue(const json& v, Kind kind) {
  // A lone number and an array both end up as a flat list, and the shape check below tells them
  // apart again through v. One element that cannot be read rejects the whole value.
  std::vector<float> out;
  if (v.is_array()) {
    for (auto& x : v) {
      float f = 0;
      if (!JsonReadValue(x, f)) return std::nullopt;
      out.push_back(f);
    }
  } else {
    float f = 0;
    if (!JsonReadValue(v, f)) return std::nullopt;
    out.push_back(f);
  }
  std::size_t n = out.size();
  // Scale takes 1.2, [1.2] or [1.2, 1.3]. Rotate, fade and fill take a bare number, so [90] is
  // refused although it holds one float. An empty array gives n = 0, which fits none of the kinds
  // that carry a value.
  bool ok = false;
  switch (kind) {
    case Kind::Scale:
      ok = n == 1 || n == 2;
      break;
    case Kind::Move:
    case Kind::Size:
      ok = n == 2 && v.is_array();
      break;
    case Kind::Rotate:
    case Kind::Fade:
    case Kind::Fill:
      ok = n == 1 && v.is_number();
      break;
    case Kind::Color:
      ok = (n == 3 || n == 4) && v.is_array();
      break;
    case Kind::Wait:
      ok = true;
      break;
  }
  if (!ok) return std::nullopt;
  return out;
}

// A time field of a step: seconds from 0 to kMaxSeconds.
void readSeconds(const json& j, const char* key, float& out, const std::string& where) {
  // A missing key is no error: out keeps what the Step came with, 0 for the duration and -1 for
  // "at". That -1 later marks the step as appended, and a negative "at" in the JSON ends up there
  // too, after a warning.
  auto it = j.find(key);
  if (it == j.end()) return;
  float f = 0;
  // Below a millisecond counts as none: an endless loop of a near-zero clip would spin through
  // billions of cycles.
  if (JsonReadValue(*it, f) && f >= 0 && f <= kMaxSeconds)
    out = f < 1e-3f ? 0.f : f;
  else
    warn(where, std::string("bad \"") + key + "\" " + it->dump() + "; using the default");
}

// One step, or none (logged) when it cannot be played.
std::optional<Animator::Step> readStep(const json& j, const std::string& where) {
  if (!j.is_object()) {
    warn(where, "a step must be an object; skipped");
    return std::nullopt;
  }
  Animator::Step s;
  auto kindIt = j.find("tween");
  if (kindIt == j.end() || !kindIt->is_string()) {
    warn(where, "missing \"tween\"; skipped");
    return std::nullopt;
  }
  auto k = kindNames().find(kindIt->get<std::string>());
  if (k == kindNames().end()) {
    warn(where, "unknown tween \"" + kindIt->get<std::string>() + "\"; skipped");
    return std::nullopt;
  }
  s.kind = k->second;
  if (s.kind != Kind::Wait) {
    // contains has to come first, since operator[] on a const json object must not be asked for a
    // missing key. Without a usable "to" the whole step goes, whereas a bad "from" below costs
    // just the start value.
    auto to = j.contains("to") ? readValue(j["to"], s.kind) : std::nullopt;
    if (!to) {
      warn(where, "missing \"to\" or one of the wrong shape for this tween; skipped");
      return std::nullopt;
    }
    s.to = std::move(*to);
    if (j.contains("from")) {
      if (auto from = readValue(j["from"], s.kind))
        s.from = std::move(*from);
      else
        warn(where, "\"from\" of the wrong shape; starting from the current value");
    }
  }
  readSeconds(j, "duration", s.duration, where);
  readSeconds(j, "at", s.at, where);
  if (j.contains("ease")) {
    auto e = j["ease"].is_string() ? Ease::Parse(j["ease"].get<std::string>()) : std::nullopt;
    if (e)
      s.ease = *e;
    else
      warn(where, "unknown ease " + j["ease"].dump() + "; using Linear");
  }
  if (j.contains("relative") && !JsonReadValue(j["relative"], s.relative))
    warn(where, "\"relative\" must be a bool");
  if (j.contains("target") && !JsonReadValue(j["target"], s.target))
    warn(where, "\"target\" must be a child path; using the node itself");
  return s;
}

// Spreads one float over both axes, so 1.2 becomes (1.2, 1.2). v must hold at least one float:
// readValue sees to that for parsed clips, while a clip given to AddClip has to bring it along.
Vec2 vec2(const std::vector<float>& v) { return v.size() == 1 ? Vec2{v[0], v[0]} : Vec2{v[0], v[1]}; }
Color color(const std::vector<float>& v) { return {v[0], v[1], v[2], v.size() > 3 ? v[3] : 1.f}; }

// The tween of one step on node n, or an empty handle when n lacks what the step animates.
TweenHandle makeStep(Node* n, const Animator::Step& s) {
  TweenHandle h;
  // The SetFrom overload must match the value type of the tween: setFrom casts to ValueTween<T>
  // and silently drops a value of another type.
  bool from = !s.from.empty();
  switch (s.kind) {
    case Kind::Scale:
      h = tween::Scale(n, vec2(s.to), s.duration);
      if (from) h.SetFrom(vec2(s.from));
      break;
    case Kind::Move:
      h = tween::AnchorPos(n, vec2(s.to), s.duration);
      if (from) h.SetFrom(vec2(s.from));
      break;
    case Kind::Size:
      h = tween::Size(n, vec2(s.to), s.duration);
      if (from) h.SetFrom(vec2(s.from));
      break;
    case Kind::Rotate:
      h = tween::Rotate(n, s.to[0], s.duration);
      break;
    case Kind::Fade:
      if (auto* g = n->get<CanvasGroup>())
        h = tween::Fade(g, s.to[0], s.duration);
      else if (auto* gr = n->get<Graphic>())
        h = tween::Fade(gr, s.to[0], s.duration);
      break;
    case Kind::Color:
      if (auto* gr = n->get<Graphic>()) h = tween::ColorTo(gr, color(s.to), s.duration);
      if (from) h.SetFrom(color(s.from));
      break;
    case Kind::Fill:
      if (auto* img = n->get<Image>()) h = tween::Fill(img, s.to[0], s.duration);
      break;
    case Kind::Wait:
      break;
  }
  // Single floats share one path.
  if (from && (s.kind == Kind::Rotate || s.kind == Kind::Fade || s.kind == Kind::Fill)) h.SetFrom(s.from[0]);
  // The setters do nothing on an empty handle, so a step without its component comes out empty. A
  // relative step with a "from" ends at the sum: from 10 and to 5 give 15.
  return h.SetEase(s.ease).SetRelative(s.relative);
}

}  // namespace

Animator::Clip Animator::ParseClip(const json& steps, const std::string& name) {
  Clip clip;
  if (!steps.is_array()) {
    warn("trigger \"" + name + "\"", "a clip must be an array of steps; the clip is empty");
    return clip;
  }
  // i counts the steps in the JSON, skipped ones too, so a logged index can differ from the
  // position in clip.steps.
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (auto s = readStep(steps[i], "trigger \"" + name + "\" step " + std::to_string(i)))
      clip.steps.push_back(std::move(*s));
  return clip;
}

std::unique_ptr<Component> Animator::FromJson(const json& j) {
  auto a = std::make_unique<Animator>();
  if (!j.is_object()) {
    warn("", "the component must be an object; it has no triggers");
    return a;
  }
  // The pointer returned points into j, so it is good only while j lives.
  auto section = [&](const char* key, const char* what) -> const json* {
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    if (it->is_object()) return &*it;
    warn("", std::string("\"") + key + "\" must map " + what + "; ignored");
    return nullptr;
  };
  // Triggers are read first because the two sections below accept just the names found in clips_;
  // writing through clips_[name] for an unknown name would create an empty clip.
  if (const json* triggers = section("triggers", "names to clips"))
    for (auto& [name, steps] : triggers->items()) a->clips_[name] = ParseClip(steps, name);
  if (const json* loops = section("loop", "trigger names to counts"))
    for (auto& [name, n] : loops->items()) {
      // A count of 0 passes this check and is turned into 1 by SetLoops.
      int count = 1;
      if (!a->HasTrigger(name))
        warn("loop \"" + name + "\"", "no such trigger");
      else if (!n.is_number_integer() || !JsonReadValue(n, count) || count < -1)
        warn("loop \"" + name + "\"", "the count must be an integer from -1; using 1");
      else
        a->clips_[name].loops = count;
    }
  if (const json* types = section("loopType", "trigger names to types"))
    for (auto& [name, t] : types->items()) {
      std::string s = t.is_string() ? t.get<std::string>() : "";
      if (!a->HasTrigger(name))
        warn("loopType \"" + name + "\"", "no such trigger");
      else if (s != "Restart" && s != "Yoyo")
        warn("loopType \"" + name + "\"", "must be \"Restart\" or \"Yoyo\"; using Restart");
      else
        a->clips_[name].loopType = s == "Yoyo" ? LoopType::Yoyo : LoopType::Restart;
    }
  return a;
}

void Animator::SetTrigger(const std::string& name) {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    Log::Warnf("Animator: no trigger \"{0}\" on {1}", name, node() ? node()->path() : std::string("no node"));
    return;
  }
  // Comes after the lookup, so an unknown name leaves the running clip alone, and before the new
  // sequence, so two clips do not write the same values.
  Stop();
  current_ = name;
  Node* self = node();
  if (!self || !self->handle()) return;
  const Clip& clip = it->second;
  SequenceHandle seq = tween::Sequence();
  // Ties the sequence to the node: it dies with the node, and TweenManager::KillAll for this node
  // finds it.
  seq.SetTarget(self);
  // Under calm motion a clip that ends lands its moves at once and keeps its fades: a pop becomes a
  // short fade at its final size. Endless clips are left to the tweens' own calm (a still at rest).
  const bool calm = Motion::Reduced() && clip.loops != -1;
  for (const Step& s : clip.steps) {
    Node* n = s.target.empty() ? self : self->find(s.target);
    TweenHandle h = n && s.kind != Kind::Wait ? makeStep(n, s) : TweenHandle{};
    const bool moves =
        s.kind == Kind::Scale || s.kind == Kind::Move || s.kind == Kind::Size || s.kind == Kind::Rotate;
    // Complete applies the end value now, and steps are taken in list order, so after a scale to
    // 1.2 and one back to 1 the node stands at 1 before the sequence has begun. Relative steps are
    // left out and play as usual.
    if (h.core() && calm && moves && !s.relative) {
      h.Complete();
      h = TweenHandle{};
      // The empty callback only stretches the timeline: at 0.3 with duration 0.2 makes the
      // sequence at least 0.5 long, and later appended steps start no earlier than that.
      if (s.at >= 0)
        seq.InsertCallback(s.at + s.duration, {});
      else
        seq.AppendInterval(s.duration);
      continue;
    }
    if (h.core()) {
      if (s.at >= 0)
        seq.Insert(s.at, h);
      else
        seq.Append(h);
      continue;
    }
    if (s.kind != Kind::Wait)
      Log::Warnf("Animator: trigger \"{0}\" finds no {1} to animate", name,
                 n ? std::string("component") : "node \"" + s.target + "\"");
    // Keep the step's time so the rest of the clip stays in place.
    if (s.at >= 0)
      seq.InsertCallback(s.at + s.duration, {});
    else
      seq.AppendInterval(s.duration);
  }
  // Nothing has moved yet, apart from steps landed by calm motion: the sequence takes its first
  // step in the manager's next Update.
  seq.SetLoops(clip.loops, clip.loopType);
  seq_ = seq;
}

// Kill ignores a handle whose tween is finished or gone, so this may be called with nothing
// playing.
void Animator::Stop() {
  seq_.Kill();
  seq_.Reset();
}

// The copy starts idle: the running sequence writes to the original's nodes, so neither seq_ nor
// current_ is carried over.
std::unique_ptr<Component> Animator::Clone() const {
  auto a = std::make_unique<Animator>();
  a->clips_ = clips_;
  a->enabled = enabled;
  return a;
}

}  // namespace eng
