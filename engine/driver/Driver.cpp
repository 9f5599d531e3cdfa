#include "engine/driver/Driver.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"
#include "engine/core/Focus.h"
#include "engine/core/Input.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

using Json = Driver::Json;

Json rectOf(const Node* n) {
  Rect b = n->canvasBounds();
  Vec2 tl = CanvasToScreenTopLeft({b.x, b.yMax()});
  return Json::array({tl.x, tl.y, b.w, b.h});
}

float alphaOf(const Node* n) {
  float a = 1.f;
  if (auto* g = n->get<Graphic>()) a = g->color.a;
  for (const Node* p = n; p; p = p->parent())
    if (auto* cg = p->get<CanvasGroup>(); cg && cg->enabled) a *= cg->alpha;
  return a;
}

Json treeOf(const Node* n, int depth) {
  Json t;
  t["name"] = n->name();
  t["active"] = n->activeSelf();
  Json ch = Json::array();
  if (depth != 0)
    for (auto& c : n->children()) ch.push_back(treeOf(c.get(), depth - 1));
  t["children"] = ch;
  return t;
}

Json hitAnswer() {
  Json a;
  a["ok"] = true;
  const std::string& p = Input::Get().lastHitPath();
  a["hit"] = p.empty() ? Json(nullptr) : Json(p);
  return a;
}

// Every node in drawing order: nodes of canvases with their own sorting follow the canvas order.
void allInDrawOrder(Node* root, std::vector<Node*>& out) {
  struct Batch {
    int layer, order, seq;
    std::vector<Node*> nodes;
  };
  std::vector<Batch> batches{{SortingLayerIndex("Default"), 0, 0, {}}};
  int seq = 1;
  std::function<void(Node*, std::size_t)> walk = [&](Node* n, std::size_t b) {
    if (auto* cv = n->get<Canvas>(); cv && (cv->overrideSorting || !n->parent())) {
      batches.push_back({SortingLayerIndex(cv->sortingLayerName), cv->sortingOrder, seq++, {}});
      b = batches.size() - 1;
    }
    batches[b].nodes.push_back(n);
    for (auto& c : n->children()) walk(c.get(), b);
  };
  walk(root, 0);
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    return std::tie(a.layer, a.order, a.seq) < std::tie(b.layer, b.order, b.seq);
  });
  for (auto& b : batches) out.insert(out.end(), b.nodes.begin(), b.nodes.end());
}

}  // namespace

Driver& Driver::Get() {
  static Driver d;
  return d;
}

Json Driver::Error(const std::string& message) {
  Json a;
  a["ok"] = false;
  a["error"] = message;
  return a;
}

Node* Driver::Resolve(const std::string& path) {
  Node* root = Engine::Get().root();
  std::string rest = path;
  const std::string& rn = root->name();
  if (rest == rn) return root;
  if (rest.rfind(rn + "/", 0) == 0) rest = rest.substr(rn.size() + 1);
  return root->find(rest);
}

void Driver::Register(const std::string& name, Handler h) { handlers_[name] = std::move(h); }

void Driver::RegisterState(const std::string& of, StateFn fn) { states_[of] = std::move(fn); }

Driver::Driver() {
  Register("state", [this](const nlohmann::json& c) {
    if (!c.contains("of") || !c["of"].is_string()) return Error("state needs \"of\"");
    auto it = states_.find(c["of"].get<std::string>());
    if (it == states_.end() || !it->second)
      return Error("state: nothing answers for " + c["of"].get<std::string>());
    return it->second();
  });
  Register("advance", [](const nlohmann::json& c) {
    if (!c.contains("seconds") || !c["seconds"].is_number()) return Error("advance needs \"seconds\"");
    double s = c["seconds"].get<double>();
    if (!(s >= 0 && s <= kMaxAdvanceSeconds))
      return Error("advance needs seconds from 0 to " + ToLogText(kMaxAdvanceSeconds));
    Engine::Get().Advance(s);
    Json a;
    a["ok"] = true;
    a["time"] = Engine::Get().time();
    return a;
  });
  Register("tap", [](const nlohmann::json& c) {
    if (!c.contains("path") || !c["path"].is_string()) return Error("tap needs \"path\"");
    Node* n = Resolve(c["path"].get<std::string>());
    if (!n) return Error("no node at path " + c["path"].get<std::string>());
    Rect r = n->localRect();
    Vec2 p = n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2});
    Input::Get().Tap(Engine::Get().root(), p);
    return hitAnswer();
  });
  Register("tap_at", [](const nlohmann::json& c) {
    Vec2 at;
    if (!c.contains("x") || !c.contains("y") || !JsonReadValue(c["x"], at.x) || !JsonReadValue(c["y"], at.y))
      return Error("tap_at needs \"x\" and \"y\" (numbers)");
    Vec2 p = ScreenTopLeftToCanvas(at);
    Input::Get().Tap(Engine::Get().root(), p);
    return hitAnswer();
  });
  // A press at from, moved in a straight line to to over S seconds of frames, then released there.
  Register("drag", [](const nlohmann::json& c) {
    auto point = [&c](const char* key, Vec2& out) {
      auto it = c.find(key);
      if (it == c.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
          !(*it)[1].is_number())
        return false;
      out = ScreenTopLeftToCanvas({(*it)[0].get<float>(), (*it)[1].get<float>()});
      return true;
    };
    Vec2 from, to;
    if (!point("from", from) || !point("to", to)) return Error("drag needs \"from\" and \"to\" as [x, y]");
    double seconds = 0;
    if (c.contains("seconds")) {
      if (!c["seconds"].is_number()) return Error("drag: \"seconds\" must be a number");
      seconds = c["seconds"].get<double>();
      if (seconds < 0) return Error("drag needs seconds >= 0");
    }
    Node* root = Engine::Get().root();
    Input& input = Input::Get();
    input.PointerDown(root, from);
    const int frames = static_cast<int>(std::ceil(seconds / Engine::kFixedDt - 1e-6));
    for (int i = 1; i <= frames; ++i) {
      input.PointerMove(root, Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
      Engine::Get().Advance(seconds / frames);
    }
    if (frames == 0) input.PointerMove(root, to);
    input.PointerUp(root, to);
    Json a = hitAnswer();
    a["dragged"] = input.dragged();
    a["time"] = Engine::Get().time();
    return a;
  });
  Register("find", [](const nlohmann::json& c) {
    if (!c.contains("name") || !c["name"].is_string()) return Error("find needs \"name\"");
    std::string name = c["name"].get<std::string>();
    std::vector<Node*> all;
    allInDrawOrder(Engine::Get().root(), all);
    Json paths = Json::array();
    for (Node* n : all)
      if (n->name() == name) paths.push_back(n->path());
    Json a;
    a["ok"] = true;
    a["paths"] = paths;
    return a;
  });
  Register("node", [](const nlohmann::json& c) {
    if (!c.contains("path") || !c["path"].is_string()) return Error("node needs \"path\"");
    Node* n = Resolve(c["path"].get<std::string>());
    if (!n) return Error("no node at path " + c["path"].get<std::string>());
    Json a;
    a["ok"] = true;
    a["name"] = n->name();
    a["active"] = n->activeSelf();
    a["activeInHierarchy"] = n->activeInHierarchy();
    a["rect"] = rectOf(n);
    Vec2 s = n->lossyScale();
    a["scale"] = Json::array({s.x, s.y});
    a["alpha"] = alphaOf(n);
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
  });
  Register("tree", [](const nlohmann::json& c) {
    Node* n = Engine::Get().root();
    if (c.contains("path")) {
      if (!c["path"].is_string()) return Error("tree: \"path\" must be a string");
      n = Resolve(c["path"].get<std::string>());
      if (!n) return Error("no node at path " + c["path"].get<std::string>());
    }
    int depth = -1;
    if (c.contains("depth")) {
      if (!c["depth"].is_number_integer() || !JsonReadValue(c["depth"], depth) || depth < -1)
        return Error("tree: \"depth\" must be an integer from -1 (everything)");
    }
    Json a;
    a["ok"] = true;
    a["tree"] = treeOf(n, depth);
    return a;
  });
  Register("prefs", [](const nlohmann::json&) {
    Json prefs = Json::object();
    for (auto& e : SettingsStore::Get().All()) {
      Json v;
      v["type"] = e.type;
      if (e.type == "int")
        v["value"] = std::stoll(e.value);
      else if (e.type == "float")
        v["value"] = std::stod(e.value);
      else
        v["value"] = e.value;
      prefs[e.key] = v;
    }
    Json a;
    a["ok"] = true;
    a["prefs"] = prefs;
    return a;
  });
  Register("set_pref", [](const nlohmann::json& c) {
    if (!c.contains("key") || !c["key"].is_string() || !c.contains("value"))
      return Error("set_pref needs \"key\" and \"value\"");
    std::string key = c["key"].get<std::string>();
    auto& v = c["value"];
    auto& store = SettingsStore::Get();
    int i = 0;
    float f = 0;
    if (v.is_number_integer()) {
      if (!JsonReadValue(v, i)) return Error("set_pref: the integer does not fit 32 bits");
      store.SetInt(key, i);
    } else if (v.is_number()) {
      if (!JsonReadValue(v, f)) return Error("set_pref: the number does not fit a float");
      store.SetFloat(key, f);
    } else if (v.is_string()) {
      store.SetString(key, v.get<std::string>());
    } else {
      return Error("set_pref: value must be an integer, a number or a string");
    }
    if (!store.Flush()) return Error("set_pref: the value is set but saving it failed; it is tried again");
    Json a;
    a["ok"] = true;
    return a;
  });
  Register("log", [](const nlohmann::json&) {
    Json a;
    a["ok"] = true;
    a["lines"] = Log::TakeLines();
    return a;
  });
  Register("quit", [this](const nlohmann::json&) {
    quit_ = true;
    Json a;
    a["ok"] = true;
    return a;
  });
}

std::string Driver::HandleLine(const std::string& line) {
  Json answer;
  try {
    // Every line gets its answer, so a blank one must not leave the other side waiting.
    if (line.find_first_not_of(" \t\r") == std::string::npos)
      return Error("an empty line is no command").dump();
    auto cmd = nlohmann::json::parse(line);
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) {
      answer = Error("a command is an object with a \"cmd\" string");
    } else {
      std::string name = cmd["cmd"].get<std::string>();
      if (Replayed(name)) onReplayed.Invoke(cmd);
      auto it = handlers_.find(name);
      answer = it == handlers_.end() ? Error("unknown command: " + name) : it->second(cmd);
    }
  } catch (const nlohmann::json::parse_error& e) {
    answer = Error(std::string("malformed JSON: ") + e.what());
  } catch (const std::exception& e) {
    answer = Error(std::string("command failed: ") + e.what());
  }
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int Driver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quit_ && !Engine::Get().quitRequested() && std::getline(in, line)) {
    out << HandleLine(line) << '\n' << std::flush;
  }
  // Quitting, or the other side going away, always saves first; a save that fails is the exit code.
  Engine::Get().NotifyPause(true);
  if (SettingsStore::Get().Flush()) return 0;
  Log::Error("driver: the final save failed; the last changes are not on disk");
  return 1;
}

}  // namespace eng
