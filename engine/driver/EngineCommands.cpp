// The engine's own driver commands, one handler each: the clock, input, the scene tree, the stored
// settings and the log. Their answers are listed in docs/DRIVER.md.
#include <algorithm>
#include <cmath>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"
#include "engine/core/Focus.h"
#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/loop/WakePlan.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

using Json = Driver::Json;
using Command = nlohmann::json;

Json Ok() {
  Json a;
  a["ok"] = true;
  return a;
}

// Reports the last hit that Input remembers, so it must be called after the tap or release it
// answers for. An empty path becomes null.
Json HitAnswer() {
  Json a = Ok();
  const std::string& p = Input::Get().lastHitPath();
  a["hit"] = p.empty() ? Json(nullptr) : Json(p);
  return a;
}

// --- The clock and input. ---

Json Advance(const Command& c) {
  if (!c.contains("seconds") || !c["seconds"].is_number()) return Driver::Error("advance needs \"seconds\"");
  double s = c["seconds"].get<double>();
  // The range is written as a negated "inside" test so that a NaN, which fails both comparisons,
  // would be refused too.
  if (!(s >= 0 && s <= kMaxAdvanceSeconds))
    return Driver::Error("advance needs seconds from 0 to " + ToLogText(kMaxAdvanceSeconds));
  Engine::Get().Advance(s);
  Json a = Ok();
  a["time"] = Engine::Get().time();
  return a;
}

Json Tap(const Command& c) {
  if (!c.contains("path") || !c["path"].is_string()) return Driver::Error("tap needs \"path\"");
  Node* n = Driver::Resolve(c["path"].get<std::string>());
  if (!n) return Driver::Error("no node at path " + c["path"].get<std::string>());
  Rect r = n->localRect();
  // The middle of the node's own rectangle, carried into canvas space: x -50 and w 100 give a
  // local x of 0. Only this point and the root go on to Input, so "hit" need not be the node that
  // was named.
  Vec2 p = n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2});
  Input::Get().Tap(Engine::Get().root(), p);
  return HitAnswer();
}

Json TapAt(const Command& c) {
  Vec2 at;
  // The contains tests must come first: c is const, and operator[] on a const object with a
  // missing key is undefined.
  if (!c.contains("x") || !c.contains("y") || !JsonReadValue(c["x"], at.x) || !JsonReadValue(c["y"], at.y))
    return Driver::Error("tap_at needs \"x\" and \"y\" (numbers)");
  Input::Get().Tap(Engine::Get().root(), ScreenTopLeftToCanvas(at));
  return HitAnswer();
}

// A press at from, moved in a straight line to to over S seconds of frames, then released there.
Json Drag(const Command& c) {
  // Reads one [x, y] pair and converts it from screen to canvas coordinates. On false, out is left
  // untouched, and nothing has been pressed yet when the drag is refused.
  auto point = [&c](const char* key, Vec2& out) {
    auto it = c.find(key);
    if (it == c.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
      return false;
    out = ScreenTopLeftToCanvas({(*it)[0].get<float>(), (*it)[1].get<float>()});
    return true;
  };
  Vec2 from, to;
  if (!point("from", from) || !point("to", to))
    return Driver::Error("drag needs \"from\" and \"to\" as [x, y]");
  double seconds = 0;
  if (c.contains("seconds")) {
    if (!c["seconds"].is_number()) return Driver::Error("drag: \"seconds\" must be a number");
    seconds = c["seconds"].get<double>();
    // One drag is one gesture: a minute of frames at most, each a pointer move.
    if (!(seconds >= 0 && seconds <= kMaxDragSeconds))
      return Driver::Error("drag needs seconds from 0 to " + ToLogText(kMaxDragSeconds));
  }
  Node* root = Engine::Get().root();
  Input& input = Input::Get();
  input.PointerDown(root, from);
  // Part of a frame counts as a whole one: time worth 2.5 frames gives 3 steps, each advancing a
  // third of the time. The 1e-6 absorbs rounding in the division, so 30.0000001 stays 30 instead
  // of becoming 31. Zero seconds gives 0 frames.
  const int frames = static_cast<int>(std::ceil(seconds / Engine::kFixedDt - 1e-6));
  for (int i = 1; i <= frames; ++i) {
    // The pointer moves before the clock does, so each advance runs with the new position.
    // Counting from 1 makes the last move land on the end point: 4 frames go to 0.25, 0.5, 0.75
    // and 1 of the way.
    input.PointerMove(root, Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
    Engine::Get().Advance(seconds / frames);
  }
  // With no frames the loop makes no move, so the jump to the end is made here, ahead of the
  // release.
  if (frames == 0) input.PointerMove(root, to);
  input.PointerUp(root, to);
  Json a = HitAnswer();
  a["dragged"] = input.dragged();
  a["time"] = Engine::Get().time();
  return a;
}

// --- The scene tree. ---

Json RectOf(const Node* n) {
  Rect b = n->canvasBounds();
  // Canvas y grows upwards, so the top edge is yMax. Only this corner is converted; width and
  // height are answered as the bounds give them.
  Vec2 tl = CanvasToScreenTopLeft({b.x, b.yMax()});
  return Json::array({tl.x, tl.y, b.w, b.h});
}

// Multiplies the graphic's own alpha, or 1 without a graphic, by each enabled group from the node
// up to the root: a colour alpha of 0.5 under groups of 0.8 and 0.5 gives 0.2.
float AlphaOf(const Node* n) {
  float a = 1.f;
  if (auto* g = n->get<Graphic>()) a = g->color.a;
  for (const Node* p = n; p; p = p->parent())
    if (auto* cg = p->get<CanvasGroup>(); cg && cg->enabled) a *= cg->alpha;
  return a;
}

// Depth counts down and stops at 0, so 1 gives the node and its direct children. A start of -1
// moves away from 0 and takes the whole subtree. A node cut off by depth shows an empty
// "children", just like a leaf.
Json TreeOf(const Node* n, int depth) {
  Json t;
  t["name"] = n->name();
  t["active"] = n->activeSelf();
  Json ch = Json::array();
  if (depth != 0)
    for (auto& c : n->children()) ch.push_back(TreeOf(c.get(), depth - 1));
  t["children"] = ch;
  return t;
}

// The nodes of one name in drawing order: nodes of canvases with their own sorting follow the canvas
// order, tree order within a canvas. One walk that keeps only the matches, so a find costs the
// scene's nodes once and a path only for each match.
struct Match {
  int layer, order, seq;
  const Node* node;
};

// Layer, order and batch are passed by value, so what a canvas changes holds for its subtree and
// not for its siblings. Batch numbers follow the order in which the walk meets the sorting
// canvases.
struct NameWalk {
  const std::string& name;
  std::vector<Match>& out;
  int seq = 1;

  void walk(const Node* n, int layer, int order, int batch) {
    if (n->hasKind(Component::kCanvas))
      if (auto* cv = n->get<Canvas>(); cv && (cv->overrideSorting || !n->parent())) {
        layer = SortingLayerIndex(cv->sortingLayerName);
        order = cv->sortingOrder;
        batch = seq++;
      }
    // Tested after the switch above, so a canvas's own node sorts with its contents.
    if (n->name() == name) out.push_back({layer, order, batch, n});
    for (auto& c : n->children()) walk(c.get(), layer, order, batch);
  }
};

Json Find(const Command& c) {
  if (!c.contains("name") || !c["name"].is_string()) return Driver::Error("find needs \"name\"");
  const std::string name = c["name"].get<std::string>();
  // Kept between calls for its capacity. It is cleared first because the node pointers of an
  // earlier find may no longer be valid.
  static std::vector<Match> found;
  found.clear();
  NameWalk{name, found}.walk(Engine::Get().root(), SortingLayerIndex("Default"), 0, 0);
  // Nodes of one canvas have equal keys, and the stable sort keeps them in tree order. A match in
  // a nested canvas of order 10 comes after one in the root canvas of order 0 on the same layer,
  // even if the walk met it first.
  std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
    return std::tie(a.layer, a.order, a.seq) < std::tie(b.layer, b.order, b.seq);
  });
  Json paths = Json::array();
  for (const Match& m : found) paths.push_back(m.node->path());
  Json a = Ok();
  a["paths"] = paths;
  return a;
}

// "node": what one node shows.
Json Describe(const Command& c) {
  if (!c.contains("path") || !c["path"].is_string()) return Driver::Error("node needs \"path\"");
  Node* n = Driver::Resolve(c["path"].get<std::string>());
  if (!n) return Driver::Error("no node at path " + c["path"].get<std::string>());
  Json a = Ok();
  a["name"] = n->name();
  a["active"] = n->activeSelf();
  a["activeInHierarchy"] = n->activeInHierarchy();
  a["rect"] = RectOf(n);
  Vec2 s = n->lossyScale();
  a["scale"] = Json::array({s.x, s.y});
  a["alpha"] = AlphaOf(n);
  // The keys for text, sprite and interactable are present for every node; null means that it has
  // no such component.
  auto* t = n->get<Text>();
  a["text"] = t ? Json(t->text) : Json(nullptr);
  auto* im = n->get<Image>();
  a["sprite"] = im ? Json(im->sprite) : Json(nullptr);
  auto* b = n->get<Button>();
  a["interactable"] = b ? Json(b->interactable) : Json(nullptr);
  a["focused"] = Focus::Get().focused() == n;
  Json ch = Json::array();
  for (auto& k : n->children()) ch.push_back(k->name());
  a["children"] = ch;
  return a;
}

Json Tree(const Command& c) {
  Node* n = Engine::Get().root();
  if (c.contains("path")) {
    if (!c["path"].is_string()) return Driver::Error("tree: \"path\" must be a string");
    n = Driver::Resolve(c["path"].get<std::string>());
    if (!n) return Driver::Error("no node at path " + c["path"].get<std::string>());
  }
  int depth = -1;
  if (c.contains("depth")) {
    // Three refusals in turn: 1.5 is no integer, 5000000000 does not fit an int, and -2 is below
    // the range.
    if (!c["depth"].is_number_integer() || !JsonReadValue(c["depth"], depth) || depth < -1)
      return Driver::Error("tree: \"depth\" must be an integer from -1 (everything)");
  }
  Json a = Ok();
  a["tree"] = TreeOf(n, depth);
  return a;
}

// --- The stored settings and the log. ---

Json Prefs(const Command&) {
  Json prefs = Json::object();
  for (auto& e : SettingsStore::Get().All()) {
    Json v;
    v["type"] = e.type;
    // The store hands out every value as text, so the type decides how it is turned back into a
    // number. Text that does not parse throws, and HandleLine answers with "command failed".
    if (e.type == "int")
      v["value"] = std::stoll(e.value);
    else if (e.type == "float")
      v["value"] = std::stod(e.value);
    else
      v["value"] = e.value;
    prefs[e.key] = v;
  }
  Json a = Ok();
  a["prefs"] = prefs;
  return a;
}

Json SetPref(const Command& c) {
  if (!c.contains("key") || !c["key"].is_string() || !c.contains("value"))
    return Driver::Error("set_pref needs \"key\" and \"value\"");
  std::string key = c["key"].get<std::string>();
  auto& v = c["value"];
  auto& store = SettingsStore::Get();
  int i = 0;
  float f = 0;
  // The JSON type picks the stored type: 3 is an int, 3.0 a float, "3" a string. The integer test
  // must come first, since is_number is true for integers as well. Booleans, null, arrays and
  // objects are refused before the store is touched.
  if (v.is_number_integer()) {
    if (!JsonReadValue(v, i)) return Driver::Error("set_pref: the integer does not fit 32 bits");
    store.SetInt(key, i);
  } else if (v.is_number()) {
    if (!JsonReadValue(v, f)) return Driver::Error("set_pref: the number does not fit a float");
    store.SetFloat(key, f);
  } else if (v.is_string()) {
    store.SetString(key, v.get<std::string>());
  } else {
    return Driver::Error("set_pref: value must be an integer, a number or a string");
  }
  if (!store.Flush())
    return Driver::Error("set_pref: the value is set but saving it failed; it is tried again");
  return Ok();
}

Json TakeLog(const Command&) {
  Json a = Ok();
  a["lines"] = Log::TakeLines();
  return a;
}

struct EngineCommand {
  const char* name;
  Json (*handler)(const Command&);
};

// A command listed here needs no other registration; the names must differ, as a later entry would
// replace an earlier one.
constexpr EngineCommand kEngineCommands[] = {
    {"advance", Advance}, {"tap", Tap},   {"tap_at", TapAt}, {"drag", Drag},        {"find", Find},
    {"node", Describe},   {"tree", Tree}, {"prefs", Prefs},  {"set_pref", SetPref}, {"log", TakeLog},
};

// "state" of "loop": when the window's loop would turn next, as it stands now.
Json LoopState() {
  const WakePlan plan = PlanWake(Engine::Get().root());
  Json a = Ok();
  a["everyFrame"] = plan.everyFrame;
  // JSON has no infinity, so an endless wait becomes null. "everyFrame" tells the two null cases
  // apart: true means no waiting between frames, false that no finite wait is planned.
  a["wait"] = plan.everyFrame || !std::isfinite(plan.wait) ? Json(nullptr) : Json(plan.wait);
  a["unseen"] = plan.unseen;
  return a;
}

}  // namespace

// Runs inside the constructor, so it must use this object's own Register: Driver::Get() would
// re-enter the initialisation of its static.
void Driver::RegisterEngineCommands() {
  for (const EngineCommand& c : kEngineCommands) Register(c.name, c.handler);
  RegisterState("loop", LoopState);
}

}  // namespace eng
