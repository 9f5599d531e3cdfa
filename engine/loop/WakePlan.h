#pragma once
// When the windowed loop must turn next. It runs every frame while something that can show moves: a
// tween or an animating component (Visibility.h says what cannot show), or a timer that is due. While
// only unseen things move, it sleeps until the next due timer or the end of an unseen tween, whichever
// comes first; input wakes it sooner. Logic never depends on the plan: after any sleep the loop steps
// the time gone by tick by tick, as if it had run every frame (App.cpp).
//
//   WakePlan plan = PlanWake(Engine::Get().root());
//   if (!plan.everyFrame) WaitEvents(std::min(plan.wait, 1.0));
//
// A tween whose setter or update callback may write anywhere, and a sequence, always count as seen.
// Main thread; the draw list is built only when a tween or component has to be judged.
#include <limits>

namespace eng {

class Node;

struct WakePlan {
  bool everyFrame = false;
  double wait = std::numeric_limits<double>::infinity();  // seconds, while not every frame
  int unseen = 0;                                         // tweens and components moving unseen
};

WakePlan PlanWake(Node* root);

}  // namespace eng
