/*
 * Works out how long the loop may sleep, testing the cheapest grounds first. A due timer ends the
 * plan at once, and so does finding nothing that moves. Otherwise each mover is judged against one
 * shared draw list until one may be seen.
 */
#include "engine/loop/WakePlan.h"

#include <algorithm>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/core/Visibility.h"
#include "engine/loop/Engine.h"
#include "engine/tween/Tween.h"

namespace eng {
namespace {

// An inactive node hides its whole subtree from the walk, and a node is added once however many of
// its components animate.
void CollectAnimating(Node* n, std::vector<Node*>& out) {
  if (!n->activeSelf()) return;
  if (n->hasKind(Component::kAnimates))
    for (auto& c : n->components())
      if (c->enabled && (c->kindBits() & Component::kAnimates) && c->IsAnimating()) {
        out.push_back(n);
        break;
      }
  for (auto& ch : n->children()) CollectAnimating(ch.get(), out);
}

Course CourseOf(const TweenReach& r) {
  switch (r.kind) {
    case TweenReach::Kind::Looks:
      return Course::Here();
    case TweenReach::Kind::Slide: {
      // The offsets are in the parent's space; the course is in canvas space.
      const Node* parent = r.node->parent();
      if (!parent) return Course::Anywhere();
      const Affine m = parent->canvasMatrix();
      return Course::Slide(m.applyVector(r.from), m.applyVector(r.to));
    }
    default:
      return Course::Anywhere();
  }
}

}  // namespace

WakePlan PlanWake(Node* root) {
  WakePlan plan;
  plan.wait = Engine::Get().NextDue();
  if (plan.wait <= 0) {
    plan.everyFrame = true;
    return plan;
  }
  // Kept between turns: a plan made every frame allocates nothing once they have grown.
  static std::vector<TweenReach> reaches;
  static std::vector<Node*> animating;
  static std::vector<DrawItem> list;
  TweenManager::Get().Reaches(reaches);
  animating.clear();
  CollectAnimating(root, animating);
  if (reaches.empty() && animating.empty()) return plan;
  bool listed = false;
  auto unseen = [&](const Node* n, const Course& course) {
    // The static list still holds the last plan's items, so the first judgement of each call must
    // rebuild it.
    if (!listed) BuildDrawList(root, list);
    listed = true;
    return Unseen(root, n, list, course);
  };
  // With a timer due in 5 s and unseen tweens with 2 s and 0.4 s left, wait falls to 0.4.
  for (const TweenReach& r : reaches) {
    if (r.kind == TweenReach::Kind::Anything || !unseen(r.node, CourseOf(r))) {
      plan.everyFrame = true;
      return plan;
    }
    // Its end may start what shows.
    plan.wait = std::min(plan.wait, r.left);
    ++plan.unseen;
  }
  // Components give no time left, so unseen ones leave wait as it is.
  for (const Node* n : animating) {
    if (!unseen(n, Course::Anywhere())) {
      plan.everyFrame = true;
      return plan;
    }
    ++plan.unseen;
  }
  return plan;
}

}  // namespace eng
