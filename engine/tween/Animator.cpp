#include "engine/tween/Animator.h"

#include <stdexcept>

#include "engine/util/Log.h"

namespace eng {
namespace {

using Kind = Animator::StepKind;
using nlohmann::json;

const std::map<std::string, Kind>& kindNames() {
  static const std::map<std::string, Kind> names = {
      {"scale", Kind::Scale}, {"move", Kind::Move}, {"rotate", Kind::Rotate}, {"fade", Kind::Fade},
      {"color", Kind::Color}, {"fill", Kind::Fill}, {"size", Kind::Size},     {"wait", Kind::Wait},
  };
  return names;
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw std::invalid_argument("Animator " + where + ": " + what);
}

// A value of a step as floats, checked against the shapes its kind accepts.
std::vector<float> readValue(const json& v, Kind kind, const std::string& where) {
  std::vector<float> out;
  if (v.is_number()) {
    out.push_back(v.get<float>());
  } else if (v.is_array()) {
    for (auto& x : v) {
      if (!x.is_number()) fail(where, "values must be numbers");
      out.push_back(x.get<float>());
    }
  } else {
    fail(where, "a value must be a number or an array of numbers");
  }
  std::size_t n = out.size();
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
  if (!ok) fail(where, "value of the wrong shape for this tween");
  return out;
}

Vec2 vec2(const std::vector<float>& v) { return v.size() == 1 ? Vec2{v[0], v[0]} : Vec2{v[0], v[1]}; }
Color color(const std::vector<float>& v) { return {v[0], v[1], v[2], v.size() > 3 ? v[3] : 1.f}; }

// The tween of one step on node n, or an empty handle when n lacks what the step animates.
TweenHandle makeStep(Node* n, const Animator::Step& s) {
  TweenHandle h;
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
  return h.SetEase(s.ease).SetRelative(s.relative);
}

}  // namespace

Animator::Clip Animator::ParseClip(const json& steps, const std::string& name) {
  if (!steps.is_array()) fail("trigger \"" + name + "\"", "a clip must be an array of steps");
  Clip clip;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const json& j = steps[i];
    std::string where = "trigger \"" + name + "\" step " + std::to_string(i);
    if (!j.is_object()) fail(where, "a step must be an object");
    Step s;
    auto kindIt = j.find("tween");
    if (kindIt == j.end() || !kindIt->is_string()) fail(where, "missing \"tween\"");
    auto k = kindNames().find(kindIt->get<std::string>());
    if (k == kindNames().end()) fail(where, "unknown tween \"" + kindIt->get<std::string>() + "\"");
    s.kind = k->second;
    if (s.kind != Kind::Wait) {
      if (!j.contains("to")) fail(where, "missing \"to\"");
      s.to = readValue(j["to"], s.kind, where);
      if (j.contains("from")) s.from = readValue(j["from"], s.kind, where);
    }
    if (j.contains("duration")) {
      if (!j["duration"].is_number() || j["duration"].get<float>() < 0) fail(where, "bad \"duration\"");
      s.duration = j["duration"].get<float>();
    }
    if (j.contains("at")) {
      if (!j["at"].is_number() || j["at"].get<float>() < 0) fail(where, "bad \"at\"");
      s.at = j["at"].get<float>();
    }
    if (j.contains("ease")) {
      auto e = j["ease"].is_string() ? Ease::Parse(j["ease"].get<std::string>()) : std::nullopt;
      if (!e) fail(where, "unknown ease " + j["ease"].dump());
      s.ease = *e;
    }
    if (j.contains("relative")) {
      if (!j["relative"].is_boolean()) fail(where, "\"relative\" must be a bool");
      s.relative = j["relative"].get<bool>();
    }
    if (j.contains("target")) {
      if (!j["target"].is_string()) fail(where, "\"target\" must be a child path");
      s.target = j["target"].get<std::string>();
    }
    clip.steps.push_back(std::move(s));
  }
  return clip;
}

std::unique_ptr<Component> Animator::FromJson(const json& j) {
  if (!j.is_object()) fail("", "the component must be an object");
  auto a = std::make_unique<Animator>();
  if (j.contains("triggers")) {
    if (!j["triggers"].is_object()) fail("", "\"triggers\" must map names to clips");
    for (auto& [name, steps] : j["triggers"].items()) a->clips_[name] = ParseClip(steps, name);
  }
  if (j.contains("loop")) {
    if (!j["loop"].is_object()) fail("", "\"loop\" must map trigger names to counts");
    for (auto& [name, n] : j["loop"].items()) {
      if (!a->HasTrigger(name)) fail("loop \"" + name + "\"", "no such trigger");
      if (!n.is_number_integer()) fail("loop \"" + name + "\"", "the count must be an integer");
      a->clips_[name].loops = n.get<int>();
    }
  }
  if (j.contains("loopType")) {
    if (!j["loopType"].is_object()) fail("", "\"loopType\" must map trigger names to types");
    for (auto& [name, t] : j["loopType"].items()) {
      if (!a->HasTrigger(name)) fail("loopType \"" + name + "\"", "no such trigger");
      std::string s = t.is_string() ? t.get<std::string>() : "";
      if (s != "Restart" && s != "Yoyo") fail("loopType \"" + name + "\"", "must be \"Restart\" or \"Yoyo\"");
      a->clips_[name].loopType = s == "Yoyo" ? LoopType::Yoyo : LoopType::Restart;
    }
  }
  return a;
}

void Animator::SetTrigger(const std::string& name) {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    Log::Warnf("Animator: no trigger \"{0}\" on {1}", name, node() ? node()->path() : std::string("no node"));
    return;
  }
  Stop();
  current_ = name;
  Node* self = node();
  if (!self || !self->handle()) return;
  const Clip& clip = it->second;
  SequenceHandle seq = tween::Sequence();
  seq.SetTarget(self);
  for (const Step& s : clip.steps) {
    Node* n = s.target.empty() ? self : self->find(s.target);
    TweenHandle h = n && s.kind != Kind::Wait ? makeStep(n, s) : TweenHandle{};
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
  seq.SetLoops(clip.loops, clip.loopType);
  seq_ = seq;
}

void Animator::Stop() {
  seq_.Kill();
  seq_.Reset();
}

std::unique_ptr<Component> Animator::Clone() const {
  auto a = std::make_unique<Animator>();
  a->clips_ = clips_;
  a->enabled = enabled;
  return a;
}

}  // namespace eng
