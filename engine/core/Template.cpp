#include "engine/core/Template.h"

#include <map>

#include "engine/res/Resources.h"
#include "engine/tween/Animator.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

using nlohmann::json;

std::map<std::string, ComponentFactory::Fn> builtinFactories() {
  std::map<std::string, ComponentFactory::Fn> f;
  f["Spin"] = [](const json& j) {
    auto s = std::make_unique<Spin>();
    s->degreesPerSecond = j.value("degreesPerSecond", -180.f);
    return s;
  };
  f["Animator"] = [](const json& j) { return Animator::FromJson(j); };
  return f;
}

std::map<std::string, ComponentFactory::Fn>& factories() {
  static std::map<std::string, ComponentFactory::Fn> f = builtinFactories();
  return f;
}

std::map<std::string, std::shared_ptr<const Template>>& subCache() {
  static std::map<std::string, std::shared_ptr<const Template>> c;
  return c;
}

Vec2 vec(const json& j, Vec2 def) {
  if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
    return {j[0].get<float>(), j[1].get<float>()};
  if (j.is_number()) return {j.get<float>(), j.get<float>()};
  return def;
}

template <class T>
T val(const json& obj, const char* key, T def) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return def;
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    return def;
  }
}

FillMethod parseFill(const std::string& s) {
  if (s == "horizontal") return FillMethod::Horizontal;
  if (s == "vertical") return FillMethod::Vertical;
  if (s == "radial") return FillMethod::Radial360;
  return FillMethod::None;
}

void applyRect(Node& n, const json& j) {
  auto& rt = n.rt;
  if (val(j, "stretch", false)) {
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
  }
  if (j.contains("anchor")) rt.anchorMin = rt.anchorMax = vec(j["anchor"], rt.anchorMin);
  if (j.contains("anchorMin")) rt.anchorMin = vec(j["anchorMin"], rt.anchorMin);
  if (j.contains("anchorMax")) rt.anchorMax = vec(j["anchorMax"], rt.anchorMax);
  if (j.contains("pivot")) rt.pivot = vec(j["pivot"], rt.pivot);
  if (j.contains("size")) rt.sizeDelta = vec(j["size"], rt.sizeDelta);
  if (j.contains("pos")) rt.anchoredPosition = vec(j["pos"], rt.anchoredPosition);
  if (j.contains("offsetMin")) n.setOffsetMin(vec(j["offsetMin"], {0, 0}));
  if (j.contains("offsetMax")) n.setOffsetMax(vec(j["offsetMax"], {0, 0}));
  if (j.contains("scale")) rt.scale = vec(j["scale"], rt.scale);
  rt.rotation = val(j, "rotation", rt.rotation);
  rt.z = val(j, "z", rt.z);
  if (j.contains("active")) n.setActive(val(j, "active", true));
}

void addBuiltins(Node& n, const json& j) {
  if (auto it = j.find("image"); it != j.end()) {
    auto* im = n.add<Image>();
    const json& o = *it;
    im->sprite = val<std::string>(o, "sprite", "");
    im->color = ParseColor(o.value("color", json()), Color::White());
    im->raycastTarget = val(o, "raycast", true);
    im->fillMethod = parseFill(val<std::string>(o, "fill", ""));
    im->fillAmount = val(o, "fillAmount", 1.f);
    im->fillOrigin = val(o, "fillOrigin", 0);
    im->fillClockwise = val(o, "clockwise", true);
    im->preserveAspect = val(o, "preserveAspect", false);
    im->enabled = val(o, "enabled", true);
  }
  if (auto it = j.find("text"); it != j.end()) {
    auto* tx = n.add<Text>();
    const json& o = *it;
    tx->text = val<std::string>(o, "text", "");
    tx->fontSize = val(o, "size", 40.f);
    tx->color = ParseColor(o.value("color", json()), Color::Black());
    tx->alignment = ParseAlign(val<std::string>(o, "align", "center"));
    tx->bold = val(o, "bold", false);
    tx->wrap = val(o, "wrap", true);
    tx->raycastTarget = val(o, "raycast", false);
    tx->lineSpacing = val(o, "lineSpacing", 1.f);
    tx->bestFit = val(o, "bestFit", true);
    tx->minSize = val(o, "minSize", 0.f);
    tx->enabled = val(o, "enabled", true);
  }
  if (auto it = j.find("button"); it != j.end()) {
    auto* b = n.add<Button>();
    if (it->is_object()) b->interactable = val(*it, "interactable", true);
  }
  if (auto it = j.find("group"); it != j.end()) {
    auto* g = n.add<CanvasGroup>();
    g->alpha = val(*it, "alpha", 1.f);
    g->interactable = val(*it, "interactable", true);
    g->blocksRaycasts = val(*it, "blocksRaycasts", true);
  }
  if (auto it = j.find("canvas"); it != j.end()) {
    auto* c = n.add<Canvas>();
    if (it->is_object()) {
      c->overrideSorting = val(*it, "override", false);
      c->sortingLayerName = val<std::string>(*it, "layer", "Default");
      c->sortingOrder = val(*it, "order", 0);
      c->enabled = val(*it, "enabled", true);
    }
  }
  if (auto it = j.find("vlayout"); it != j.end()) {
    auto* v = n.add<VerticalLayoutGroup>();
    v->spacing = val(*it, "spacing", 0.f);
    if (auto p = it->find("padding"); p != it->end() && p->is_array() && p->size() == 4)
      v->padding = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>(), (*p)[3].get<float>()};
    v->childAlignment = ParseAlign(val<std::string>(*it, "align", "top"));
    v->controlChildWidth = val(*it, "controlWidth", false);
    v->fitHeight = val(*it, "fitHeight", false);
  }
  if (auto it = j.find("layoutElement"); it != j.end()) {
    auto* le = n.add<LayoutElement>();
    le->ignoreLayout = val(*it, "ignore", false);
    le->preferredHeight = val(*it, "preferredHeight", -1.f);
  }
  if (auto it = j.find("mask"); it != j.end()) {
    auto* m = n.add<RectMask>();
    if (it->is_object()) m->enabled = val(*it, "enabled", true);
    if (it->is_boolean()) m->enabled = it->get<bool>();
  }
  if (auto it = j.find("particles"); it != j.end()) {
    auto* p = n.add<ParticleEffect>();
    const json& o = *it;
    p->sprite = val<std::string>(o, "sprite", "");
    p->startColor = ParseColor(o.value("startColor", json()), Color::White());
    p->endColor = ParseColor(o.value("endColor", json()), Color{1, 1, 1, 0});
    p->duration = val(o, "duration", 1.f);
    p->loop = val(o, "loop", false);
    p->rate = val(o, "rate", 30.f);
    p->burst = val(o, "burst", 0);
    p->lifetime = val(o, "lifetime", 0.8f);
    p->speedMin = val(o, "speedMin", 100.f);
    p->speedMax = val(o, "speedMax", 300.f);
    p->sizeStart = val(o, "sizeStart", 24.f);
    p->sizeEnd = val(o, "sizeEnd", 8.f);
    p->gravity = val(o, "gravity", 0.f);
    p->spread = val(o, "spread", 360.f);
    p->playOnAwake = val(o, "playOnAwake", false);
    if (p->playOnAwake) p->Play();
  }
  if (auto it = j.find("components"); it != j.end() && it->is_array()) {
    for (auto& c : *it) {
      std::string type = val<std::string>(c, "type", "");
      if (auto comp = ComponentFactory::Create(type, c))
        n.addComponent(std::move(comp));
      else
        Log::Warn("template: unknown component type \"" + type + "\" on " + n.name());
    }
  }
}

}  // namespace

void ComponentFactory::Register(const std::string& type, Fn fn) { factories()[type] = std::move(fn); }

std::unique_ptr<Component> ComponentFactory::Create(const std::string& type, const json& j) {
  auto it = factories().find(type);
  if (it == factories().end()) return nullptr;
  return it->second(j);
}

bool ComponentFactory::Has(const std::string& type) { return factories().count(type) > 0; }

Color ParseColor(const json& j, Color def) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return def;
    auto hex = [&](int i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f; };
    try {
      return {hex(0), hex(2), hex(4), s.size() == 8 ? hex(6) : 1.f};
    } catch (const std::exception&) {
      return def;
    }
  }
  if (j.is_array() && j.size() >= 3) {
    Color c{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), 1.f};
    if (j.size() >= 4) c.a = j[3].get<float>();
    return c;
  }
  return def;
}

TextAlign ParseAlign(const std::string& s) {
  static const std::map<std::string, TextAlign> m{
      {"topleft", TextAlign::TopLeft},        {"top", TextAlign::Top},
      {"topright", TextAlign::TopRight},      {"left", TextAlign::Left},
      {"center", TextAlign::Center},          {"right", TextAlign::Right},
      {"bottomleft", TextAlign::BottomLeft},  {"bottom", TextAlign::Bottom},
      {"bottomright", TextAlign::BottomRight}};
  auto it = m.find(s);
  return it == m.end() ? TextAlign::Center : it->second;
}

std::shared_ptr<const Template> Templates::Load(const std::string& key) {
  auto j = Resources::Get().LoadJson(key);
  if (!j || !j->is_object()) return nullptr;
  return FromJson(key, std::move(*j));
}

std::shared_ptr<const Template> Templates::FromJson(std::string key, json root) {
  auto t = std::make_shared<Template>();
  t->key = std::move(key);
  t->root = std::move(root);
  return t;
}

std::unique_ptr<Node> Templates::Build(const json& j) {
  std::unique_ptr<Node> n;
  if (auto it = j.find("template"); it != j.end() && it->is_string()) {
    // A nested template: built from its own file, then this object's fields override it.
    std::string key = it->get<std::string>();
    auto& cache = subCache();
    auto c = cache.find(key);
    std::shared_ptr<const Template> t = c != cache.end() ? c->second : Load(key);
    if (t) {
      cache[key] = t;
      n = Build(t->root);
    } else {
      Log::Error("template: missing nested template \"" + key + "\"");
      n = std::make_unique<Node>();
    }
    if (j.contains("name")) n->setName(val<std::string>(j, "name", n->name()));
  } else {
    n = std::make_unique<Node>(val<std::string>(j, "name", "GameObject"));
  }
  applyRect(*n, j);
  addBuiltins(*n, j);
  if (auto it = j.find("children"); it != j.end() && it->is_array())
    for (auto& ch : *it) n->addChild(Build(ch));
  return n;
}

Node* Templates::Instantiate(const Template& t, Node* parent) {
  auto n = Build(t.root);
  if (!parent) return n.release();
  return parent->addChild(std::move(n));
}

namespace {
std::unique_ptr<Node> cloneTree(const Node* o) {
  auto n = std::make_unique<Node>(o->name());
  n->rt = o->rt;
  n->setActive(o->activeSelf());
  for (auto& c : o->components())
    if (auto copy = c->Clone()) {
      copy->enabled = c->enabled;
      n->addComponent(std::move(copy));
    }
  for (auto& ch : o->children()) n->addChild(cloneTree(ch.get()));
  return n;
}
}  // namespace

Node* Templates::Clone(const Node* original, Node* parent) {
  auto n = cloneTree(original);
  if (!parent) return n.release();
  return parent->addChild(std::move(n));
}

void Templates::ClearCache() { subCache().clear(); }

}  // namespace eng
