/*
 * Drives one-shot timers and node-bound repeating schedules on a hand-stepped clock and checks
 * what fires, in which order and on which frame. Both services are shared by the whole process, so
 * the fixture empties them before and after each of its tests. A test registers callbacks that
 * write to a common log, steps whole frames and compares the log. Nodes destroyed by a callback
 * stay in memory until the end of that frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/timer/Timer.h"

using namespace eng;

namespace {

constexpr float kDt = 1.f / 60;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimerUtility::Get().CancelAll();
    NodeSchedules::Get().Clear();
    node = root.createChild("owner");
  }
  // Pending callbacks point into the fixture and into locals of the test, so they are dropped
  // before the members go. The flush frees nodes that were destroyed without a further frame.
  void TearDown() override {
    TimerUtility::Get().CancelAll();
    NodeSchedules::Get().Clear();
    Node::FlushDestroyed();
  }
  // The frame loop's order: one-shot timers, then node schedules; destroyed nodes are freed at the end.
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) {
      // Counted before the updates, so the first step logs as frame 1.
      ++frame;
      TimerUtility::Get().Update(dt);
      NodeSchedules::Get().Update(dt);
      Node::FlushDestroyed();
    }
  }
  // The frame number is read when the callback runs, not when it is made, so one made on frame 0
  // can log "b@1".
  std::function<void()> mark(std::string what) {
    return [this, what = std::move(what)] { log.push_back(what + "@" + std::to_string(frame)); };
  }
  TimerUtility& timers = TimerUtility::Get();
  NodeSchedules& schedules = NodeSchedules::Get();
  Node root{"root"};
  Node* node = nullptr;
  int frame = 0;
  std::vector<std::string> log;
};

TEST_F(TimerTest, FiresInDueOrderWithTiesInRegistrationOrder) {
  timers.Register(0.3f, mark("a"));
  timers.Register(0.1f, mark("b"));
  timers.Register(0.1f, mark("c"));
  timers.Register(0.2f, mark("d"));
  EXPECT_EQ(timers.Pending(), 4u);
  // A single 0.5 s step makes all four due together, so the order comes from the due times alone,
  // and for b and c, both at 0.1 s, from registration.
  Frames(1, 0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"b@1", "c@1", "d@1", "a@1"}));
  EXPECT_EQ(timers.Pending(), 0u);
}

TEST_F(TimerTest, FiresOnTheFrameItIsDue) {
  const std::pair<float, int> cases[] = {{0, 1},     {-1, 1}, {kDt, 1},  {0.25f, 15},
                                         {0.5f, 30}, {1, 60}, {0.7f, 42}};
  for (auto [delay, expectedFrame] : cases) {
    SCOPED_TRACE(delay);
    frame = 0;
    log.clear();
    timers.Register(delay, mark("t"));
    // Zero and negative delays expect frame 1, so nothing is stepped here and the check shows that
    // Register itself fires nothing.
    Frames(expectedFrame - 1);
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"t@" + std::to_string(expectedFrame)}));
  }
}

TEST_F(TimerTest, CallbacksMayRegisterAndCancelDuringAPass) {
  int late = 0;
  // Captures late by reference because its id is known only after the next Register; it is set by
  // the time this runs.
  timers.Register(0.1f, [&] {
    log.push_back("first@" + std::to_string(frame));
    timers.Register(0, mark("zero"));  // waits for the next pass
    timers.Cancel(late);               // due in this same pass, later in order
  });
  late = timers.Register(0.2f, mark("late"));
  timers.Register(0.3f, mark("after"));
  Frames(1, 0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"first@1", "after@1"}));
  Frames(1);
  EXPECT_EQ(log.back(), "zero@2");
}

TEST_F(TimerTest, CancelAndCancelAll) {
  int a = timers.Register(1, mark("a"));
  int b = timers.Register(1, mark("b"));
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(timers.Cancel(a));
  EXPECT_FALSE(timers.Cancel(a));
  EXPECT_FALSE(timers.Cancel(0));
  Frames(60);
  EXPECT_EQ(log, (std::vector<std::string>{"b@60"}));
  EXPECT_FALSE(timers.Cancel(b));  // already fired
  timers.Register(1, mark("c"));
  timers.Register(2, mark("d"));
  timers.CancelAll();
  EXPECT_EQ(timers.Pending(), 0u);
  Frames(180);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(TimerTest, NextDueCoversTimersAndSchedules) {
  EXPECT_TRUE(std::isinf(timers.NextDue()));
  timers.Register(0.5f, [] {});
  EXPECT_NEAR(timers.NextDue(), 0.5, 1e-6);
  Frames(15);
  EXPECT_NEAR(timers.NextDue(), 0.25, 1e-5);
  int s = schedules.Schedule(node, 0.1f, 1, [] {});
  // The timers' answer takes in the schedules: 0.1 s beats the 0.25 s left on the timer.
  EXPECT_NEAR(timers.NextDue(), 0.1, 1e-6);
  EXPECT_NEAR(schedules.NextDue(), 0.1, 1e-6);
  schedules.Cancel(s);
  timers.CancelAll();
  EXPECT_TRUE(std::isinf(timers.NextDue()));
}

// ---- node schedules ----

TEST_F(TimerTest, ScheduleRepeatsSurvivesCancelAllAndDiesWithItsNode) {
  schedules.Schedule(node, 0.5f, 0.25f, mark("tick"));
  Frames(29);
  timers.CancelAll();
  EXPECT_TRUE(log.empty());
  Frames(46);
  EXPECT_EQ(log, (std::vector<std::string>{"tick@30", "tick@45", "tick@60", "tick@75"}));
  Node::Destroy(node);
  EXPECT_TRUE(std::isinf(schedules.NextDue()));
  Frames(60);  // the node is freed after the first of these
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(schedules.Count(), 0u);
}

TEST_F(TimerTest, SchedulesAreCancelledByIdOrByNode) {
  Node* other = root.createChild("other");
  int a = schedules.Schedule(node, 0, 0.5f, mark("a"));
  schedules.Schedule(node, 0, 0.5f, mark("b"));
  schedules.Schedule(other, 0, 0.5f, mark("c"));
  EXPECT_EQ(schedules.Schedule(nullptr, 0, 1, [] {}), 0);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@1", "c@1"}));
  EXPECT_TRUE(schedules.Cancel(a));
  EXPECT_FALSE(schedules.Cancel(a));
  // The phase counts from the due time 0, not from the frame of the first call, so 0.5 s repeats
  // fall on frames 30 and 60, not 31 and 61.
  Frames(30);
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(schedules.CancelAll(node), 1);
  Frames(30);
  EXPECT_EQ(log.back(), "c@60");
  EXPECT_EQ(log.size(), 6u);
}

TEST_F(TimerTest, ALongFrameRunsAScheduleOnceAndKeepsItsPhase) {
  int calls = 0;
  schedules.Schedule(node, 1, 1, [&] { ++calls; });
  Frames(1, 10.5f);
  EXPECT_EQ(calls, 1);
  // Due at 1 s and run once at 10.5 s; the calls for 2 to 10 s are dropped and the next is due at
  // 11 s, 0.5 s away.
  EXPECT_NEAR(schedules.NextDue(), 0.5, 1e-6);
  Frames(1, 0.5f);
  EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, ScheduleCallbackMayDestroyNodesAndCancelSchedules) {
  Node* victim = root.createChild("victim");
  int victimCalls = 0;
  int self = 0;
  self = schedules.Schedule(node, 0.1f, 0.1f, [&] {
    Node::Destroy(victim);
    schedules.Cancel(self);
    schedules.Schedule(node, 0, 1, mark("added"));  // not in this pass
  });
  schedules.Schedule(victim, 0.1f, 0.1f, [&] { ++victimCalls; });  // same due time, later in order
  Frames(6);
  EXPECT_EQ(victimCalls, 0);
  EXPECT_TRUE(log.empty());
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"added@7"}));
  Frames(60);
  EXPECT_EQ(schedules.Count(), 1u);
}

TEST_F(TimerTest, ATimerWhoseOwnerIsGoneNeverFires) {
  struct Holder {
    LifeToken life;
  };
  auto holder = std::make_unique<Holder>();
  auto shared = std::make_shared<int>(0);
  LifeToken reset;
  timers.Register(0.1f, mark("node"), node);
  timers.Register(0.1f, mark("token"), holder->life);
  timers.Register(0.1f, mark("weak"), std::weak_ptr<int>(shared));
  timers.Register(0.1f, mark("reset"), reset);
  timers.Register(0.1f, mark("kept"), root.createChild("kept"));
  // Ends the timers registered on the token so far but leaves it usable for the next one.
  reset.Reset();
  timers.Register(0.1f, mark("after-reset"), reset);
  Node::Destroy(node);
  holder.reset();
  shared.reset();
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"kept@6", "after-reset@6"}));
  // An owner already gone registers nothing.
  EXPECT_EQ(timers.Register(0.1f, mark("late"), static_cast<Node*>(nullptr)), 0);
  LifeToken copy = reset;  // a copy owns nothing of the original's
  timers.Register(0.1f, mark("copy"), copy);
  reset.Reset();
  // Ten frames have passed already, so 0.1 s more ends on frame 16.
  Frames(10);
  EXPECT_EQ(log.back(), "copy@16");
}

}  // namespace
