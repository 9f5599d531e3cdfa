#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/RectMask.h"
#include "engine/loop/Engine.h"
#include "engine/loop/FramePacer.h"
#include "engine/loop/WakePlan.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"

using namespace eng;

namespace {

// A masked panel 400 x 100 at the centre of the canvas with one row the size of the panel, as a
// ticker's: what a tween on the row changes shows only inside the panel.
class WakePlanTest : public ::testing::Test {
 public:
  Node* screen = nullptr;
  Node* panel = nullptr;
  Node* row = nullptr;
  Image* image = nullptr;
  LifeToken life;

  void SetUp() override {
    TweenManager::Get().KillAll();
    TimerUtility::Get().CancelAll();
    NodeSchedules::Get().Clear();
    screen = Engine::Get().root()->createChild("WakeScreen");
    screen->stretchToParent();
    panel = screen->createChild("panel");
    panel->rt.sizeDelta = {400, 100};
    panel->add<RectMask>();
    row = panel->createChild("row");
    row->rt.sizeDelta = {400, 100};
    image = row->add<Image>();
  }
  void TearDown() override {
    TweenManager::Get().KillAll();
    TimerUtility::Get().CancelAll();
    Node::Destroy(screen);
    Node::FlushDestroyed();
  }
  // A solid fill over the screen, drawn after the panel.
  Image* Cover(Vec2 size, float alpha) {
    Node* c = screen->createChild("cover");
    c->rt.sizeDelta = size;
    Image* im = c->add<Image>();
    im->color = {0, 0, 0, alpha};
    return im;
  }
  void SlideRow(float from, float to, EaseType ease = EaseType::OutSine) {
    row->rt.anchoredPosition.y = from;
    tween::AnchorPosY(row, to, 2.f).SetEase(ease);
  }
};

struct PlanCase {
  const char* what;
  std::function<void(WakePlanTest&)> start;
  bool seen;
};

TEST_F(WakePlanTest, TheLoopRunsEveryFrameOnlyWhileAMoveCanShow) {
  const PlanCase cases[] = {
      {"a row sliding out of the panel", [](WakePlanTest& f) { f.SlideRow(0, 100); }, true},
      {"a row sliding into the panel from below", [](WakePlanTest& f) { f.SlideRow(-200, 0); }, true},
      {"a row sliding on below the panel", [](WakePlanTest& f) { f.SlideRow(-200, -300); }, false},
      {"a row sliding toward the panel's edge and stopping short",
       [](WakePlanTest& f) { f.SlideRow(-300, -110); }, false},
      {"the same with an ease that overshoots its end",
       [](WakePlanTest& f) { f.SlideRow(-300, -110, EaseType::OutBack); }, true},
      {"an inactive row",
       [](WakePlanTest& f) {
         f.row->setActive(false);
         f.SlideRow(0, 100);
       },
       false},
      {"under a canvas switched off",
       [](WakePlanTest& f) {
         f.screen->add<Canvas>()->enabled = false;
         f.SlideRow(0, 100);
       },
       false},
      {"under a group at alpha 0",
       [](WakePlanTest& f) {
         f.panel->add<CanvasGroup>()->alpha = 0;
         f.SlideRow(0, 100);
       },
       false},
      {"its own group fading in from 0",
       [](WakePlanTest& f) {
         auto* g = f.row->add<CanvasGroup>();
         g->alpha = 0;
         tween::Fade(g, 1, 2.f);
       },
       true},
      {"a transparent row sliding",
       [](WakePlanTest& f) {
         f.image->color.a = 0;
         f.SlideRow(0, 100);
       },
       false},
      {"a transparent row fading in",
       [](WakePlanTest& f) {
         f.image->color.a = 0;
         tween::Fade(f.image, 1, 2.f);
       },
       true},
      {"under an opaque fill over the panel",
       [](WakePlanTest& f) {
         f.Cover({1080, 1920}, 1);
         f.SlideRow(0, 100);
       },
       false},
      {"under a translucent dim",
       [](WakePlanTest& f) {
         f.Cover({1080, 1920}, 0.72f);
         f.SlideRow(0, 100);
       },
       true},
      {"under an opaque fill over half the panel",
       [](WakePlanTest& f) {
         f.Cover({400, 50}, 1);
         f.SlideRow(0, 100);
       },
       true},
      {"off the screen, sliding farther",
       [](WakePlanTest& f) {
         f.panel->removeComponent(f.panel->get<RectMask>());
         f.row->rt.anchoredPosition.x = 2000;
         tween::AnchorPosX(f.row, 2500, 2.f);
       },
       false},
      {"off the screen, sliding in",
       [](WakePlanTest& f) {
         f.panel->removeComponent(f.panel->get<RectMask>());
         f.row->rt.anchoredPosition.x = 2000;
         tween::AnchorPosX(f.row, 0, 2.f);
       },
       true},
      {"a row below the panel growing",
       [](WakePlanTest& f) {
         f.row->rt.anchoredPosition.y = -200;
         tween::Scale(f.row, 3, 2.f);
       },
       true},
      {"a setter that may write anything",
       [](WakePlanTest& f) {
         f.row->setActive(false);
         tween::To([] { return 0.f; }, [](float) {}, 1, 2.f);
       },
       true},
      {"an update callback on a slide below the panel",
       [](WakePlanTest& f) {
         f.row->rt.anchoredPosition.y = -200;
         tween::AnchorPosY(f.row, -300, 2.f).OnUpdate([] {});
       },
       true},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.start(*this);
    Engine::Get().Step(Engine::kFixedDt);
    const WakePlan plan = PlanWake(Engine::Get().root());
    EXPECT_EQ(plan.everyFrame, c.seen);
    // Unseen, the loop wakes at the tween's end.
    if (!c.seen) {
      EXPECT_NEAR(plan.wait, 2.0 - Engine::kFixedDt, 1e-4);
    }
  }
}

TEST_F(WakePlanTest, AnUnseenMoveWakesTheLoopAtTheNextTimerWhenThatComesFirst) {
  row->setActive(false);
  SlideRow(0, 100);
  TimerUtility::Get().Register(
      0.5f, [] {}, life);
  WakePlan plan = PlanWake(Engine::Get().root());
  EXPECT_FALSE(plan.everyFrame);
  EXPECT_NEAR(plan.wait, 0.5, 1e-6);
  EXPECT_EQ(plan.unseen, 1);
  // With nothing moving, the next timer is the wake; with nothing due, none.
  TweenManager::Get().KillAll();
  EXPECT_NEAR(PlanWake(Engine::Get().root()).wait, 0.5, 1e-6);
  TimerUtility::Get().CancelAll();
  EXPECT_FALSE(PlanWake(Engine::Get().root()).everyFrame);
  EXPECT_EQ(PlanWake(Engine::Get().root()).wait, std::numeric_limits<double>::infinity());
}

// The window's loop on a clock of its own: each turn steps the ticks the time gone by owes, then
// pauses as the pacer says, with no input. Returns the turns.
int RunLoop(double seconds, long* frames) {
  FramePacer pacer;
  double now = 0, last = 0;
  int turns = 0;
  const long f0 = Engine::Get().frameCount();
  while (now < seconds) {
    const int ticks = pacer.Owe(now - last);
    last = now;
    for (int i = 0; i < ticks; ++i) Engine::Get().Step(Engine::kFixedDt);
    const FramePacer::Pause p = pacer.After(0, PlanWake(Engine::Get().root()), 60);
    now += p.sleep + p.wait;
    ++turns;
  }
  *frames = Engine::Get().frameCount() - f0;
  return turns;
}

// A ticker's step every 10 s: a 2 s slide of the row, and what the step found (its frame and the
// row's place).
void StartTicker(Node* owner, Node* row, float by, std::vector<std::string>& log) {
  const long f0 = Engine::Get().frameCount();
  NodeSchedules::Get().Schedule(owner, 10.f, 10.f, [row, by, f0, &log] {
    log.push_back(std::to_string(Engine::Get().frameCount() - f0) + "@" +
                  std::to_string(row->rt.anchoredPosition.y));
    tween::AnchorPosY(row, row->rt.anchoredPosition.y + by, 2.f).SetEase(EaseType::OutSine);
  });
}

TEST_F(WakePlanTest, ThroughAnUnseenTickerTheLoopSleepsAndEndsAsEveryFrameWould) {
  // Slides below the panel: 45 s of them cost a turn a second at most, and every step lands on the
  // frame and the place stepping every frame gives.
  row->rt.anchoredPosition.y = -200;
  std::vector<std::string> slept, stepped;
  StartTicker(screen, row, -140, slept);
  long frames = 0;
  const int turns = RunLoop(45, &frames);
  const float sleptAt = row->rt.anchoredPosition.y;
  EXPECT_LE(turns, 45 + 8);  // the wakes at the four slides' ends
  TearDown();
  SetUp();
  row->rt.anchoredPosition.y = -200;
  StartTicker(screen, row, -140, stepped);
  Engine::Get().Advance(frames * static_cast<double>(Engine::kFixedDt));
  EXPECT_EQ(slept, stepped);
  EXPECT_EQ(sleptAt, row->rt.anchoredPosition.y);
  ASSERT_EQ(slept.size(), 4u);
  EXPECT_EQ(slept[0], "600@-200.000000");
}

TEST_F(WakePlanTest, ASeenSlideRunsTheLoopAtFrameRateAndTheUnseenNextOneDoesNot) {
  // The first slide takes the row out of the panel; the second moves it on where nobody sees it.
  std::vector<std::string> log;
  StartTicker(screen, row, 140, log);
  long frames = 0;
  const int turns = RunLoop(25, &frames);
  ASSERT_EQ(log.size(), 2u);
  // One slide of 2 s at 60 frames, and a turn a second or so around it.
  EXPECT_GE(turns, 119);
  EXPECT_LE(turns, 121 + 25);
}

}  // namespace
