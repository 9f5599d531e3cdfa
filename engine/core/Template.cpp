/*
 * Builds live node trees from JSON and copies existing ones. Load checks that a resource looks
 * like a screen and wraps it as shared, read-only JSON. Instantiate passes that to buildFrom,
 * which sets up a context for log lines, and buildNode then recurses: it makes the node (or builds
 * the nested template it names), applies the rect fields, adds components, then children. A bad
 * field is logged with its template and node path and falls back to a default, so one mistake does
 * not cost the whole tree. Reading direction is applied last, once the tree lies under its parent.
 */
#include "engine/core/Template.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Canvas.h"
#include "engine/core/Layout.h"
#include "engine/core/Mirror.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/RectMask.h"
#include "engine/core/Spin.h"
#include "engine/res/Resources.h"
#include "engine/tween/Animator.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

using nlohmann::json;

// Templates used inside other templates, by key. Only buildNested fills it, and only after a
// successful load, so a missing template is looked for again next time.
std::map<std::string, std::shared_ptr<const Template>>& subCache() {
  static std::map<std::string, std::shared_ptr<const Template>> c;
  return c;
}

// Where the builder is, for the log line of a bad field: the template's key and the node's path.
struct BuildContext {
  std::string file;
  std::string path;
  // Levels of "children" entered so far. Nested templates share the context, so their levels count
  // on from the outer node's.
  int depth = 0;
  std::vector<std::string> templates;  // the nested templates being built, outermost first
};
// Points at the context on buildFrom's stack and is null outside a build; where() and ParseColor
// both test for that.
thread_local BuildContext* g_build = nullptr;

// Bounds the recursion through "children": the root is at depth 0, and a node at depth 100 loses
// its children.
constexpr int kMaxDepth = 100;

std::string where() {
  if (!g_build) return "template";
  return "template " + (g_build->file.empty() ? std::string("(inline)") : g_build->file) + " at " +
         (g_build->path.empty() ? std::string("the root") : g_build->path);
}

// Only logs; falling back to the default is left to the caller.
void badField(const char* key, const char* want) {
  Log::Warn(where() + ": \"" + key + "\" is not " + want + "; using the default");
}

// The field as an object for a component's settings; anything else is logged and reads as {}.
const json& objectField(const json& v, const char* key) {
  // Static because a reference to it is returned; a local object would be gone by then. A boolean
  // passes without a warning, so "image": true gives an image with the default settings.
  static const json empty = json::object();
  if (v.is_object()) return v;
  if (!v.is_boolean()) badField(key, "an object");
  return empty;
}

bool readFloat(const json& v, float& out) { return JsonReadValue(v, out); }

// [x, y] or one number for both.
Vec2 vec(const json& obj, const char* key, Vec2 def) {
  // [10, 20] gives (10, 20) and 5 gives (5, 5). A missing or null field keeps def without a
  // warning.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return def;
  const json& j = *it;
  Vec2 out;
  if (j.is_array() && j.size() >= 2 && readFloat(j[0], out.x) && readFloat(j[1], out.y)) return out;
  if (readFloat(j, out.x)) return {out.x, out.x};
  badField(key, "[x, y] or a number");
  return def;
}

// Missing and null both mean "not given" and return def quietly; only a value that cannot be read
// as T is logged. The message is chosen at compile time from T.
template <class T>
T val(const json& obj, const char* key, T def) {
  if (!obj.is_object()) return def;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return def;
  T out = def;
  if (JsonReadValue(*it, out)) return out;
  if constexpr (std::is_same_v<T, std::string>)
    badField(key, "a string");
  else if constexpr (std::is_same_v<T, bool>)
    badField(key, "true or false");
  else
    badField(key, "a number in range");
  return def;
}

std::map<std::string, ComponentFactory::Fn> builtinFactories() {
  std::map<std::string, ComponentFactory::Fn> f;
  // A factory gets the component's whole JSON object, the same one that holds its "type".
  f["Spin"] = [](const json& j) {
    auto s = std::make_unique<Spin>();
    s->degreesPerSecond = val(j, "degreesPerSecond", -180.f);
    return s;
  };
  f["Animator"] = [](const json& j) { return Animator::FromJson(j); };
  return f;
}

// Filled with the built-in types on first use, so Register works however early it is called and
// can replace a built-in.
std::map<std::string, ComponentFactory::Fn>& factories() {
  static std::map<std::string, ComponentFactory::Fn> f = builtinFactories();
  return f;
}

// An unknown name gives None without a log line, the same as an empty one.
FillMethod parseFill(const std::string& s) {
  if (s == "horizontal") return FillMethod::Horizontal;
  if (s == "vertical") return FillMethod::Vertical;
  if (s == "radial") return FillMethod::Radial360;
  return FillMethod::None;
}

// Nearly every read passes the node's present value as the default, so absent fields change
// nothing. That is what lets an outer object override just parts of a nested template. Order
// matters where fields overlap: "stretch" comes first, then "anchor", then the separate corners,
// so {"stretch": true, "anchorMin": [0, 0.5]} ends with anchors (0, 0.5) to (1, 1) and a zero
// sizeDelta.
void applyRect(Node& n, const json& j) {
  auto& rt = n.rt;
  if (val(j, "stretch", false)) {
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
  }
  if (j.contains("anchor")) rt.anchorMin = rt.anchorMax = vec(j, "anchor", rt.anchorMin);
  rt.anchorMin = vec(j, "anchorMin", rt.anchorMin);
  rt.anchorMax = vec(j, "anchorMax", rt.anchorMax);
  rt.pivot = vec(j, "pivot", rt.pivot);
  rt.sizeDelta = vec(j, "size", rt.sizeDelta);
  rt.anchoredPosition = vec(j, "pos", rt.anchoredPosition);
  // Guarded by contains because the default here is zero, not the present offset: without the
  // check an absent key would move the edge.
  if (j.contains("offsetMin")) n.setOffsetMin(vec(j, "offsetMin", {0, 0}));
  if (j.contains("offsetMax")) n.setOffsetMax(vec(j, "offsetMax", {0, 0}));
  rt.scale = vec(j, "scale", rt.scale);
  rt.rotation = val(j, "rotation", rt.rotation);
  rt.z = val(j, "z", rt.z);
  // Absent or null keeps the mode the node already has, which may come from its nested template.
  if (auto it = j.find("mirror"); it != j.end() && !it->is_null()) {
    if (it->is_boolean())
      rt.mirror = it->get<bool>() ? MirrorMode::Mirror : MirrorMode::KeepContent;
    else if (it->is_string() && it->get_ref<const std::string&>() == "fixed")
      rt.mirror = MirrorMode::Fixed;
    else
      badField("mirror", "true, false or \"fixed\"");
  }
  // Without the check, val's default of true would switch on a node that its nested template left
  // inactive.
  if (j.contains("active")) n.setActive(val(j, "active", true));
}

// The presence of a key is what adds a component. For image, text, group, layoutElement and
// particles, a setting that is not given is assigned the default written here, not left at the
// component's own value.
void addBuiltins(Node& n, const json& j) {
  if (auto it = j.find("image"); it != j.end()) {
    auto* im = n.add<Image>();
    const json& o = objectField(*it, "image");
    im->sprite = val<std::string>(o, "sprite", "");
    // An absent colour arrives as a null json, which ParseColor turns into the default without a
    // warning.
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
    const json& o = objectField(*it, "text");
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
    const json& o = objectField(*it, "group");
    g->alpha = val(o, "alpha", 1.f);
    g->interactable = val(o, "interactable", true);
    g->blocksRaycasts = val(o, "blocksRaycasts", true);
  }
  if (auto it = j.find("canvas"); it != j.end()) {
    auto* c = n.add<Canvas>();
    // A value that is not an object, such as true, leaves the new canvas as it was constructed.
    if (it->is_object()) {
      c->overrideSorting = val(*it, "override", false);
      c->sortingLayerName = val<std::string>(*it, "layer", "Default");
      c->sortingOrder = val(*it, "order", 0);
      c->enabled = val(*it, "enabled", true);
    }
  }
  if (auto it = j.find("vlayout"); it != j.end()) {
    auto* v = n.add<VerticalLayoutGroup>();
    const json& o = objectField(*it, "vlayout");
    v->spacing = val(o, "spacing", 0.f);
    if (auto p = o.find("padding"); p != o.end()) {
      std::vector<float> pad;
      // All four numbers or none: a list of another length is logged and the padding stays as it
      // was.
      if (JsonReadValue(*p, pad) && pad.size() == 4 && p->size() == 4)
        v->padding = {pad[0], pad[1], pad[2], pad[3]};
      else
        badField("padding", "[l, r, t, b]");
    }
    v->childAlignment = ParseAlign(val<std::string>(o, "align", "top"));
    v->controlChildWidth = val(o, "controlWidth", false);
    v->fitHeight = val(o, "fitHeight", false);
  }
  if (auto it = j.find("layoutElement"); it != j.end()) {
    auto* le = n.add<LayoutElement>();
    const json& o = objectField(*it, "layoutElement");
    le->ignoreLayout = val(o, "ignore", false);
    le->preferredHeight = val(o, "preferredHeight", -1.f);
  }
  if (auto it = j.find("mask"); it != j.end()) {
    auto* m = n.add<RectMask>();
    // Takes an object with "enabled" or a bare boolean, so "mask": false adds a mask that is
    // switched off.
    if (it->is_object()) m->enabled = val(*it, "enabled", true);
    if (it->is_boolean()) m->enabled = it->get<bool>();
  }
  if (auto it = j.find("particles"); it != j.end()) {
    auto* p = n.add<ParticleEffect>();
    const json& o = objectField(*it, "particles");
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
    // Comes after every setting is assigned, so the effect starts with the template's values.
    if (p->playOnAwake) p->Play();
  }
  if (auto it = j.find("components"); it != j.end() && !it->is_array()) badField("components", "a list");
  if (auto it = j.find("components"); it != j.end() && it->is_array()) {
    for (auto& c : *it) {
      if (!c.is_object()) {
        badField("components", "a list of objects; skipping an element");
        continue;
      }
      std::string type = val<std::string>(c, "type", "");
      std::unique_ptr<Component> comp;
      // A factory may throw on its JSON. Catching it here loses one component; left to buildFrom's
      // catch, it would cost the whole tree.
      try {
        comp = ComponentFactory::Create(type, c);
      } catch (const std::exception& e) {
        Log::Warn(where() + ": component \"" + type + "\" skipped: " + e.what());
        continue;
      }
      if (comp)
        n.addComponent(std::move(comp));
      else
        Log::Warn(where() + ": unknown component type \"" + type + "\"");
    }
  }
}

}  // namespace

void ComponentFactory::Register(const std::string& type, Fn fn) { factories()[type] = std::move(fn); }

// Gives null for a type nobody registered. What a factory throws passes through to the caller.
std::unique_ptr<Component> ComponentFactory::Create(const std::string& type, const json& j) {
  auto it = factories().find(type);
  if (it == factories().end()) return nullptr;
  return it->second(j);
}

bool ComponentFactory::Has(const std::string& type) { return factories().count(type) > 0; }

// Hex digits become bytes divided by 255, so "#FF8000" gives about (1, 0.5, 0) with alpha 1. Array
// numbers are taken as they are, without clamping, and alpha is 1 when only three are given.
Color ParseColor(const json& j, Color def) {
  if (j.is_null()) return def;
  if (j.is_string()) {
    std::string_view s = j.get_ref<const std::string&>();
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    unsigned char b[4] = {0, 0, 0, 255};
    bool ok = s.size() == 6 || s.size() == 8;
    for (std::size_t i = 0; ok && i < s.size() / 2; ++i) {
      // The end pointer is checked as well as the error code: for "1G" from_chars succeeds with 1
      // after one character, and only the pointer shows that the second was not a hex digit.
      auto r = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, b[i], 16);
      ok = r.ec == std::errc() && r.ptr == s.data() + 2 * i + 2;
    }
    if (ok) return {b[0] / 255.f, b[1] / 255.f, b[2] / 255.f, b[3] / 255.f};
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {0, 0, 0, 1};
    bool ok = true;
    for (std::size_t i = 0; ok && i < j.size(); ++i) ok = readFloat(j[i], c[i]);
    if (ok) return {c[0], c[1], c[2], c[3]};
  }
  // Outside a build there is no node to name, so a bad colour gives the default silently.
  if (g_build) badField("color", "#RRGGBB(AA) or [r, g, b(, a)]");
  return def;
}

TextAlign ParseAlign(const std::string& s) {
  static const std::map<std::string, TextAlign> m{
      {"topleft", TextAlign::TopLeft},        {"top", TextAlign::Top},
      {"topright", TextAlign::TopRight},      {"left", TextAlign::Left},
      {"center", TextAlign::Center},          {"right", TextAlign::Right},
      {"bottomleft", TextAlign::BottomLeft},  {"bottom", TextAlign::Bottom},
      {"bottomright", TextAlign::BottomRight}};
  // An unknown name gives Center, even where the caller's default for an absent field is another
  // alignment.
  auto it = m.find(s);
  return it == m.end() ? TextAlign::Center : it->second;
}

namespace {

// Load accepts a resource only if it has one of these keys or is empty. A field newly read by the
// builder belongs here too, or a template with that field alone is refused.
bool isNodeField(const std::string& k) {
  static const std::set<std::string> fields = {
      "name",          "active",   "stretch",   "anchor",    "anchorMin",  "anchorMax", "pivot",
      "pos",           "size",     "offsetMin", "offsetMax", "scale",      "rotation",  "z",
      "children",      "template", "image",     "text",      "button",     "group",     "canvas",
      "layoutElement", "vlayout",  "mask",      "particles", "components", "mirror"};
  return fields.count(k) > 0;
}

// Declared ahead because buildNested and buildNode call each other.
std::unique_ptr<Node> buildNode(const json& j, BuildContext& ctx);

// A nested template: built from its own file, then the outer object's fields override it.
std::unique_ptr<Node> buildNested(const std::string& key, BuildContext& ctx) {
  // The list holds only the chain being built now, since each key is popped when its template is
  // done. The same template may therefore appear twice side by side, but not inside itself.
  if (std::find(ctx.templates.begin(), ctx.templates.end(), key) != ctx.templates.end()) {
    Log::Error(where() + ": template \"" + key + "\" contains itself; built empty");
    return std::make_unique<Node>();
  }
  auto& cache = subCache();
  auto c = cache.find(key);
  // The shared pointer keeps the JSON alive during the build even if the cache is cleared
  // meanwhile.
  std::shared_ptr<const Template> t = c != cache.end() ? c->second : Templates::Load(key);
  if (!t) {
    Log::Error(where() + ": missing nested template \"" + key + "\"");
    return std::make_unique<Node>();
  }
  cache[key] = t;
  ctx.templates.push_back(key);
  // Log lines name the nested file while its nodes are built, then the outer one again. The path
  // is not reset, so it still leads from the outermost root. If buildNode throws, neither is
  // restored, which does no harm as buildFrom abandons the context.
  std::string file = std::exchange(ctx.file, key);
  auto n = buildNode(t->root, ctx);
  ctx.file = std::move(file);
  ctx.templates.pop_back();
  return n;
}

std::unique_ptr<Node> buildNode(const json& j, BuildContext& ctx) {
  std::unique_ptr<Node> n;
  if (auto it = j.find("template"); it != j.end() && it->is_string()) {
    n = buildNested(it->get<std::string>(), ctx);
    // Without a "name" of its own the node keeps the one from its nested template.
    if (j.contains("name")) n->setName(val<std::string>(j, "name", n->name()));
  } else {
    n = std::make_unique<Node>(val<std::string>(j, "name", "GameObject"));
  }
  std::string parentPath = ctx.path;
  // Extended before any field is read, so that warnings name this node, as in "Home/Title"; the
  // parent's path is put back at the end for the next sibling.
  ctx.path += (ctx.path.empty() ? "" : "/") + n->name();
  applyRect(*n, j);
  addBuiltins(*n, j);
  // Over a nested template these are appended after the children it already brought.
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) {
      badField("children", "a list of nodes");
    } else if (ctx.depth >= kMaxDepth && !it->empty()) {
      Log::Error(where() + ": nodes nested deeper than " + std::to_string(kMaxDepth) + "; children dropped");
    } else {
      ++ctx.depth;
      for (auto& ch : *it) {
        if (ch.is_object())
          n->addChild(buildNode(ch, ctx));
        else
          badField("children", "a list of objects; skipping an element");
      }
      --ctx.depth;
    }
  }
  ctx.path = std::move(parentPath);
  return n;
}

std::unique_ptr<Node> buildFrom(const json& j, std::string file) {
  BuildContext ctx;
  ctx.file = std::move(file);
  // The outermost key joins the chain too, so a nested template that names it again is caught.
  // Inline JSON has no key to add.
  if (!ctx.file.empty()) ctx.templates.push_back(ctx.file);
  // The previous context is put back afterwards, so a build started during another one, by a
  // component factory for instance, does not disturb the outer one's log lines.
  BuildContext* outer = std::exchange(g_build, &ctx);
  std::unique_ptr<Node> n;
  try {
    n = buildNode(j, ctx);
  } catch (const std::exception& e) {
    // Nothing in the builder throws by design; a failure here must still not end the game.
    Log::Error(where() + ": " + e.what() + "; built empty");
    n = std::make_unique<Node>();
  }
  g_build = outer;
  return n;
}

}  // namespace

// Null when the resource is missing, is not an object or has no node field. An empty object passes
// and builds a bare node.
std::shared_ptr<const Template> Templates::Load(const std::string& key) {
  auto j = Resources::Get().LoadJson(key);
  if (!j) return nullptr;
  if (!j->is_object()) {
    Log::Error("template " + key + " is not a node object");
    return nullptr;
  }
  // Other JSON resources (level layouts, language tables) share the data folder: a screen has at
  // least one node field.
  bool any = j->empty();
  for (auto it = j->begin(); !any && it != j->end(); ++it) any = isNodeField(it.key());
  if (!any) {
    Log::Error("template " + key + " is not a screen template (no node field)");
    return nullptr;
  }
  return FromJson(key, std::move(*j));
}

// Wraps the JSON unchecked; the tests for an object and for node fields are in Load.
std::shared_ptr<const Template> Templates::FromJson(std::string key, json root) {
  auto t = std::make_shared<Template>();
  t->key = std::move(key);
  t->root = std::move(root);
  return t;
}

// Has no key, so warnings say "(inline)", and it does not apply the reading direction.
std::unique_ptr<Node> Templates::Build(const json& j) { return buildFrom(j, ""); }

Node* Templates::Instantiate(const Template& t, Node* parent) {
  // With a parent, the tree is handed over to it; without one, release() leaves the caller owning
  // the returned node.
  Node* n = parent ? parent->addChild(buildFrom(t.root, t.key)) : buildFrom(t.root, t.key).release();
  ApplyLayoutDirection(n, TextSettings::RightToLeft());
  return n;
}

namespace {
// Copies depth first, keeping the order of components and children. A component whose Clone gives
// null is left out of the copy.
std::unique_ptr<Node> cloneTree(const Node* o) {
  auto n = std::make_unique<Node>(o->name());
  n->rt = o->rt;
  n->setActive(o->activeSelf());
  for (auto& c : o->components())
    if (auto copy = c->Clone()) {
      // Set explicitly, so the copy's state does not depend on Clone carrying it over.
      copy->enabled = c->enabled;
      n->addComponent(std::move(copy));
    }
  for (auto& ch : o->children()) n->addChild(cloneTree(ch.get()));
  return n;
}
}  // namespace

// Ownership is as in Instantiate: the parent's, or the caller's when parent is null.
Node* Templates::Clone(const Node* original, Node* parent) {
  Node* n = parent ? parent->addChild(cloneTree(original)) : cloneTree(original).release();
  // The copy comes in its original's direction; where it now lies decides.
  ApplyLayoutDirection(n, TextSettings::RightToLeft());
  return n;
}

// Drops only the cache's own references; a Template still held elsewhere stays valid.
void Templates::ClearCache() { subCache().clear(); }

}  // namespace eng
