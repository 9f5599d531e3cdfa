// Animator clips: every object that calls itself an Animator, anywhere in the input (templates
// carry them among their components), is read and each of its triggers played for a few frames.
#include "engine/tween/Animator.h"

#include "FuzzSupport.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/Text.h"
#include "engine/tween/Tween.h"
#include "engine/util/Json.h"

namespace {

void Play(const nlohmann::json& j) {
  auto component = eng::Animator::FromJson(j);
  auto root = std::make_unique<eng::Node>("Root");
  root->add<eng::Image>();
  root->add<eng::CanvasGroup>();
  root->createChild("child")->add<eng::Text>();
  auto* a = static_cast<eng::Animator*>(root->addComponent(std::move(component)));
  for (const auto& [name, clip] : a->clips()) {
    a->SetTrigger(name);
    for (int i = 0; i < 4; ++i) eng::TweenManager::Get().Update(0.25f);
  }
  root.reset();
  eng::TweenManager::Get().KillAll();
  eng::Node::FlushDestroyed();
}

// Bounded: the parser takes any depth, a walk of our own must not.
void Walk(const nlohmann::json& j, int depth, int& budget) {
  if (depth > 64 || budget <= 0) return;
  if (j.is_object()) {
    auto type = j.find("type");
    if (type != j.end() && *type == "Animator" && budget-- > 0) Play(j);
    for (const auto& [k, v] : j.items()) Walk(v, depth + 1, budget);
  } else if (j.is_array()) {
    for (const auto& v : j) Walk(v, depth + 1, budget);
  }
}

void Init() {}
void Run(std::string_view text) {
  bool ok = false;
  auto j = eng::ParseOrNull(text, &ok);
  if (!ok) return;
  int budget = 8;
  if (j.is_object() && !j.contains("type")) Play(j);  // a bare component
  Walk(j, 0, budget);
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
