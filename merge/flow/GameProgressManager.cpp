/*
 * Turns a row of child nodes into a progress display: badges with numbers, and connectors that
 * join neighbouring badges. Bind gathers raw pointers to the child components into two vectors,
 * and the two maps address those vectors by index. InitTargetProgress numbers the badges, builds
 * the value map and lights the first badge; SetCurrentTarget then uses that map to finish what
 * lies behind the new target and light its pair. Until InitTargetProgress has run the map is
 * empty, so SetCurrentTarget does nothing.
 */
#include "merge/flow/GameProgressManager.h"

#include "engine/core/Template.h"

namespace {

// Yields null when the node, the path or the component is missing, so a badge may be bound in
// part; the code that uses the pointers checks each one.
template <class T>
T* in(eng::Node* n, const char* path) {
  eng::Node* c = n ? n->find(path) : nullptr;
  return c ? c->get<T>() : nullptr;
}

// Switches the component's whole node, so children of that node go with it.
void Show(eng::Component* c, bool on) {
  if (c && c->node()) c->node()->setActive(on);
}

}  // namespace

void GameProgressManager::Bind() {
  bound_ = true;
  targets.clear();
  progresses.clear();
  // The first missing index ends the search: with Target_0, Target_1 and Target_3, two badges are
  // bound.
  for (int i = 0;; ++i) {
    eng::Node* n = node()->find("Target_" + std::to_string(i));
    if (!n) break;
    targets.push_back({in<eng::Image>(n, "ActivationBg"), in<eng::Image>(n, "TargetBg"),
                       in<eng::Text>(n, "TargetSocre"), n->get<eng::Animator>()});
  }
  for (int i = 0;; ++i) {
    eng::Node* n = node()->find("Progress_" + std::to_string(i));
    if (!n) break;
    progresses.push_back({in<eng::Image>(n, "AnimatorImage"), n->get<eng::Animator>()});
  }
}

void GameProgressManager::Start() {
  if (!bound_) Bind();
}

std::vector<int> GameProgressManager::BadgeValues() const {
  std::vector<int> v;
  // The leading "0" keeps std::stoi from throwing on an empty text: "" reads as 0 and "12" as 12.
  for (const Target& t : targets) v.push_back(t.TargetSocre ? std::stoi("0" + t.TargetSocre->text) : 0);
  return v;
}

void GameProgressManager::InitTargetProgress(int from, const std::string& sprite) {
  // The row may be initialised before Start has run, so it binds here if needed.
  if (!bound_) Bind();
  targetScoreMapProgress.clear();
  currentTargetScoreMapProgress.clear();
  const int n = static_cast<int>(targets.size());
  for (int i = 0; i < n; ++i) {
    // The last badge skips one: it carries the level's end target.
    const int shown = i == n - 1 ? from + i + 1 : from + i;
    Target& t = targets[static_cast<std::size_t>(i)];
    if (t.TargetSocre) {
      t.TargetSocre->text = std::to_string(shown);
      Show(t.TargetSocre, true);
    }
    // Connector i - 1 leads to badge i. With from 5 and five badges, 10 maps to badge 4 and
    // connector 3.
    if (i >= 1) targetScoreMapProgress[shown] = {{i, i - 1}};
  }
  if (n > 0) {
    Light(0, -1, sprite);
    currentTargetScoreMapProgress = {{0, -1}};
  }
  eng::Node::markChanged();
}

void GameProgressManager::SetCurrentTarget(int target, const std::string& sprite) {
  auto it = targetScoreMapProgress.find(target);
  // Unknown values leave before anything is touched. The first badge's value is not in the map
  // either, so it ends here too.
  if (it == targetScoreMapProgress.end()) return;
  for (auto& [value, pairs] : targetScoreMapProgress)
    if (value < target)
      for (auto [badge, connector] : pairs) Finish(badge, connector);
  // Badge 0 is missing from the value map, so it is finished here, through the lit pairs, and not
  // by the loop above.
  for (auto [badge, connector] : currentTargetScoreMapProgress) Finish(badge, connector);
  currentTargetScoreMapProgress = it->second;
  for (auto [badge, connector] : currentTargetScoreMapProgress) Light(badge, connector, sprite);
  eng::Node::markChanged();
}

void GameProgressManager::Light(int badge, int connector, const std::string& sprite) {
  // The range checks let callers pass -1 for a part that does not exist.
  if (badge >= 0 && badge < static_cast<int>(targets.size())) {
    Target& t = targets[static_cast<std::size_t>(badge)];
    Show(t.ActivationBg, true);
    if (t.ActivationAnimator) t.ActivationAnimator->SetTrigger(Activation);
    if (t.TargetBg) t.TargetBg->sprite = sprite;
  }
  if (connector >= 0 && connector < static_cast<int>(progresses.size())) {
    Progress& p = progresses[static_cast<std::size_t>(connector)];
    Show(p.AnimatorImage, true);
    if (p.ProgressAnimator) p.ProgressAnimator->SetTrigger(Activation);
  }
}

void GameProgressManager::Finish(int badge, int connector) {
  if (badge >= 0 && badge < static_cast<int>(targets.size())) {
    Target& t = targets[static_cast<std::size_t>(badge)];
    Show(t.ActivationBg, false);
    if (t.ActivationAnimator) t.ActivationAnimator->SetTrigger(Stop);
    if (t.TargetBg) t.TargetBg->sprite = FinishTargetSprite;
    Show(t.TargetSocre, false);
  }
  if (connector >= 0 && connector < static_cast<int>(progresses.size())) {
    Progress& p = progresses[static_cast<std::size_t>(connector)];
    Show(p.AnimatorImage, false);
    if (p.ProgressAnimator) p.ProgressAnimator->SetTrigger(Stop);
  }
}

std::unique_ptr<eng::Component> GameProgressManager::Clone() const {
  // The bound pointers belong to this row's children, so they are not copied; the clone starts
  // unbound and finds its own.
  auto c = std::make_unique<GameProgressManager>();
  c->FinishTargetSprite = FinishTargetSprite;
  return c;
}

namespace {
// Screen templates place the row: {"type": "GameProgressManager", "finishSprite": "..."}.
const bool kRegistered = [] {
  eng::ComponentFactory::Register("GameProgressManager", [](const nlohmann::json& j) {
    auto c = std::make_unique<GameProgressManager>();
    if (auto it = j.find("finishSprite"); it != j.end() && it->is_string()) c->FinishTargetSprite = *it;
    return c;
  });
  return true;
}();
}  // namespace
