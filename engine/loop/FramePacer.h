#pragma once
// The windowed loop's clock: the real time gone by, in whole ticks of the virtual clock's frame, and
// the pause after a frame.
//
//   const int ticks = pacer.Owe(secondsSinceLastTurn);   // step them one by one, input in the last
//   ...draw...
//   const FramePacer::Pause p = pacer.After(secondsThisTurnTook, PlanWake(root), targetFrameRate);
//   sleep p.sleep, then wait for events up to p.wait
//
// The time is owed in whole ticks, rounded to the nearest, so a turn a little early or late steps the
// frames a loop that never slept would have stepped. A stall (a debugger, a suspended laptop) counts
// for at most the wait asked for plus 0.1 s: the game does not jump forward by minutes. While
// something that can show moves, the pause keeps the frame rate; otherwise the loop waits until the
// plan's wake, a second at the most, since components may change the scene on their own.
#include "engine/loop/WakePlan.h"

namespace eng {

class FramePacer {
 public:
  struct Pause {
    double sleep = 0;  // seconds to sleep before the next turn
    double wait = 0;   // or seconds to wait for events
  };
  static constexpr double kMaxWait = 1.0;

  // The ticks the time gone by owes.
  int Owe(double elapsed);
  Pause After(double spent, const WakePlan& plan, int targetFrameRate);

 private:
  double owed_ = 0, waited_ = 0;
};

}  // namespace eng
