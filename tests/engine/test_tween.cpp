/*
 * Steps tweens, sequences and JSON-driven animators on a virtual clock and checks where values
 * stand and on which frame callbacks fire. A started tween lives in the process-wide TweenManager,
 * moves with each Update and leaves on completion, on a kill, when its target dies or when a
 * sequence takes it over. The fixture empties the manager and seeds the shared random stream
 * before each of its tests, so one test can't disturb the next. The calm-motion tests play the
 * same build with the reduced-motion switch off and on and compare the two runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Motion.h"
#include "engine/core/Node.h"
#include "engine/core/Text.h"
#include "engine/tween/Animator.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

using namespace eng;

namespace {

// One frame at 60 Hz, so frame numbers in the tests are seconds times 60: a 0.5 s tween ends on
// frame 30.
constexpr float kDt = 1.f / 60;

// ---- easing ----

struct EaseCase {
  EaseType type;
  float t, expected;
};

TEST(Ease, KnownValuesPerFamily) {
  // At 0.5 the In and Out curves of a family add up to 1, as InQuad 0.25 and OutQuad 0.75. An
  // InOut curve at 0.25 is half the In curve at 0.5, as InOutQuad 0.125, except for Back and
  // Elastic, whose rows can't be derived from each other that way.
  const EaseCase cases[] = {
      {EaseType::Linear, 0.25f, 0.25f},
      {EaseType::InSine, 0.5f, 0.29289322f},
      {EaseType::OutSine, 0.5f, 0.70710678f},
      {EaseType::InOutSine, 0.25f, 0.14644661f},
      {EaseType::InOutSine, 0.5f, 0.5f},
      {EaseType::InQuad, 0.5f, 0.25f},
      {EaseType::OutQuad, 0.5f, 0.75f},
      {EaseType::InOutQuad, 0.25f, 0.125f},
      {EaseType::InOutQuad, 0.75f, 0.875f},
      {EaseType::InCubic, 0.5f, 0.125f},
      {EaseType::OutCubic, 0.5f, 0.875f},
      {EaseType::InOutCubic, 0.25f, 0.0625f},
      {EaseType::InOutCubic, 0.5f, 0.5f},
      {EaseType::InQuart, 0.5f, 0.0625f},
      {EaseType::OutQuart, 0.5f, 0.9375f},
      {EaseType::InOutQuart, 0.25f, 0.03125f},
      {EaseType::InOutQuart, 0.5f, 0.5f},
      {EaseType::InQuint, 0.5f, 0.03125f},
      {EaseType::OutQuint, 0.5f, 0.96875f},
      {EaseType::InOutQuint, 0.25f, 0.015625f},
      {EaseType::InOutQuint, 0.5f, 0.5f},
      {EaseType::InExpo, 0.5f, 0.03125f},
      {EaseType::OutExpo, 0.5f, 0.96875f},
      {EaseType::InOutExpo, 0.25f, 0.015625f},
      {EaseType::InOutExpo, 0.5f, 0.5f},
      {EaseType::InCirc, 0.5f, 0.13397460f},
      {EaseType::OutCirc, 0.5f, 0.86602540f},
      {EaseType::InOutCirc, 0.25f, 0.06698730f},
      {EaseType::InOutCirc, 0.5f, 0.5f},
      // Back dips below 0 / overshoots above 1.
      {EaseType::InBack, 0.5f, -0.08769750f},
      {EaseType::OutBack, 0.5f, 1.08769750f},
      {EaseType::InOutBack, 0.25f, -0.09968184f},
      {EaseType::InOutBack, 0.75f, 1.09968184f},
      {EaseType::InOutBack, 0.5f, 0.5f},
      {EaseType::InElastic, 0.5f, -0.015625f},
      {EaseType::OutElastic, 0.5f, 1.015625f},
      {EaseType::InOutElastic, 0.25f, 0.01196944f},
      {EaseType::InOutElastic, 0.5f, 0.5f},
      {EaseType::InBounce, 0.5f, 0.234375f},
      {EaseType::OutBounce, 0.5f, 0.765625f},
      {EaseType::OutBounce, 0.2f, 0.3025f},
      {EaseType::InOutBounce, 0.25f, 0.1171875f},
      {EaseType::InOutBounce, 0.5f, 0.5f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Ease::Evaluate(c.type, c.t), c.expected, 2e-6) << Ease::Name(c.type) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneClampsAndHasAName) {
  // Walks the enum by number, so it relies on the values running from 0 to kCount - 1 without
  // gaps. A curve added at the end is covered once the count grows.
  for (int i = 0; i < Ease::kCount; ++i) {
    auto type = static_cast<EaseType>(i);
    SCOPED_TRACE(std::string(Ease::Name(type)));
    EXPECT_NEAR(Ease::Evaluate(type, 0), 0, 1e-6);
    EXPECT_NEAR(Ease::Evaluate(type, 1), 1, 1e-6);
    // Input outside 0..1 must give exactly what the nearer end gives, so this compare has no
    // tolerance, while the ends themselves may be off by rounding.
    EXPECT_EQ(Ease::Evaluate(type, -0.5f), Ease::Evaluate(type, 0));
    EXPECT_EQ(Ease::Evaluate(type, 1.5f), Ease::Evaluate(type, 1));
    EXPECT_EQ(Ease::Parse(Ease::Name(type)), type);
  }
  EXPECT_EQ(Ease::Parse("InOutBounce"), EaseType::InOutBounce);
  // Names are matched with their case, and an unknown name gives an empty result instead of a
  // default curve.
  EXPECT_FALSE(Ease::Parse("outquad"));
  EXPECT_FALSE(Ease::Parse(""));
}

// ---- tweens ----

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TweenManager::Get().KillAll();
    TweenManager::Get().Update(0);
    // Shakes draw their directions from this shared stream, so a fixed seed makes them repeat from
    // run to run.
    Random::Shared().Seed(7);
    node = root.createChild("n");
  }
  // Tweens hold callbacks and setters that refer to the fixture and to locals of the test, so they
  // are killed while root and its nodes still exist.
  void TearDown() override {
    TweenManager::Get().KillAll();
    TweenManager::Get().Update(0);
    Node::FlushDestroyed();
  }
  // One frame of the virtual clock; destroyed nodes are freed at its end, as in the game loop.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      TweenManager::Get().Update(kDt);
      Node::FlushDestroyed();
    }
  }
  Node root{"root"};
  Node* node = nullptr;
  int frame = 0;
  std::vector<std::pair<std::string, int>> log;
  // Reads the frame when it is called, so a callback that a loop replays logs a new frame each
  // time, as "leg" does at 30 and 60.
  std::function<void()> mark(std::string what) {
    return [this, what = std::move(what)] { log.push_back({what, frame}); };
  }
};

TEST_F(TweenTest, ReachesTheEndOnItsLastFrameAndCompletesOnceAfterTheFinalValue) {
  float seen = 0;
  int completions = 0;
  auto h = tween::Scale(node, 2.f, 0.5f).SetEase(EaseType::Linear).OnComplete([&] {
    ++completions;
    seen = node->rt.scale.x;
  });
  Frames(15);
  // 15 of 30 frames, linear from the node's initial scale of 1 to 2, is 1.5.
  EXPECT_NEAR(node->rt.scale.x, 1.5f, 1e-4);
  Frames(14);
  EXPECT_LT(node->rt.scale.x, 2.f);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(h.IsPlaying());
  Frames(1);
  EXPECT_EQ(completions, 1);
  // Compared exactly: the last frame must write the end value as it was given, not a blend that
  // stops a rounding error short of it.
  EXPECT_EQ(seen, 2.f);
  EXPECT_EQ(node->rt.scale, (Vec2{2, 2}));
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
  Frames(10);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  tween::AnchorPosX(node, 100, 1.f);
  Frames(30);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so 75 of 100; a linear default would show 50.
  EXPECT_NEAR(node->rt.anchoredPosition.x, 75, 1e-2);
}

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
  tween::AnchorPosX(node, 100, 0.5f).SetDelay(0.25f).SetEase(EaseType::Linear);
  Frames(10);
  // Frame 10 lies inside the delay of 15 frames. The tween must pick up this 50 when the delay
  // ends, so halfway to 100 it stands at 75; a start value taken at creation would give 50.
  node->rt.anchoredPosition.x = 50;
  Frames(4);
  EXPECT_EQ(node->rt.anchoredPosition.x, 50);
  Frames(16);  // 0.25 s into the tween
  EXPECT_NEAR(node->rt.anchoredPosition.x, 75, 1e-3);
}

TEST_F(TweenTest, RelativeMovesByAndFromOverridesTheStart) {
  node->rt.anchoredPosition = {0, 100};
  tween::AnchorPosY(node, 25, 0.1f).SetRelative();
  Image* img = node->add<Image>();
  tween::Fade(img, 1.f, 0.5f).SetFrom(0.f).SetEase(EaseType::Linear);
  Frames(1);
  // One of 30 frames from alpha 0. Without SetFrom the fade would run from the image's own alpha
  // of 1 to 1 and show no change.
  EXPECT_NEAR(img->color.a, 1.f / 30, 1e-4);
  Frames(29);
  EXPECT_EQ(node->rt.anchoredPosition.y, 125);
  EXPECT_EQ(img->color.a, 1);
}

TEST_F(TweenTest, EveryKindReachesItsEndValue) {
  Image* img = node->add<Image>();
  auto* group = node->add<CanvasGroup>();
  Text* text = root.createChild("label")->add<Text>();
  float plain = 3;
  // Holds functions instead of tweens, so each tween is created when its turn comes and starts
  // from the state that the earlier cases left.
  struct Case {
    const char* name;
    std::function<TweenHandle()> start;
    std::function<float()> read;
    float expected;
  };
  // The cases share one node, so a new one must really change its value: the change counter is
  // checked after its first frame, and a tween that starts at its end might not raise it. Rotate
  // also shows that an angle of 450 is kept and not wrapped to 90.
  const Case cases[] = {
      {"Move",
       [&] {
         return tween::Move(node, {1, 2, 3}, 0.2f);
       },
       [&] { return node->worldPosition().y; }, 2},
      {"MoveX", [&] { return tween::MoveX(node, -1.5f, 0.2f); }, [&] { return node->worldPosition().x; },
       -1.5f},
      {"LocalMove",
       [&] {
         return tween::LocalMove(node, {30, 40}, 0.2f);
       },
       [&] { return node->localPosition().y; }, 40},
      {"AnchorPos",
       [&] {
         return tween::AnchorPos(node, {7, 8}, 0.2f);
       },
       [&] { return node->rt.anchoredPosition.x; }, 7},
      {"Scale", [&] { return tween::Scale(node, 0.f, 0.2f); }, [&] { return node->rt.scale.y; }, 0},
      {"ScaleXY",
       [&] {
         return tween::Scale(node, Vec2{2, 3}, 0.2f);
       },
       [&] { return node->rt.scale.y; }, 3},
      {"Rotate", [&] { return tween::Rotate(node, 450, 0.2f); }, [&] { return node->rt.rotation; }, 450},
      {"Size",
       [&] {
         return tween::Size(node, {60, 70}, 0.2f);
       },
       [&] { return node->rt.sizeDelta.y; }, 70},
      {"OffsetMax",
       [&] {
         return tween::OffsetMax(node, {0, 0}, 0.2f);
       },
       [&] { return node->offsetMax().y; }, 0},
      {"FadeImage", [&] { return tween::Fade(img, 0.25f, 0.2f); }, [&] { return img->color.a; }, 0.25f},
      {"FadeText", [&] { return tween::Fade(text, 0.f, 0.2f); }, [&] { return text->color.a; }, 0},
      {"FadeGroup", [&] { return tween::Fade(group, 0.5f, 0.2f); }, [&] { return group->alpha; }, 0.5f},
      {"Color",
       [&] {
         return tween::ColorTo(img, {0.2f, 0.4f, 0.6f, 1}, 0.2f);
       },
       [&] { return img->color.g; }, 0.4f},
      {"Fill", [&] { return tween::Fill(img, 0.3f, 0.2f); }, [&] { return img->fillAmount; }, 0.3f},
      {"Float", [&] { return tween::To([&] { return plain; }, [&](float v) { plain = v; }, -4, 0.2f); },
       [&] { return plain; }, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = c.start();
    ASSERT_TRUE(h.IsActive());
    // Read after the tween is created and before it first moves, so a rise can only come from the
    // frame that follows.
    auto before = Node::changeCounter();
    Frames(1);
    EXPECT_GT(Node::changeCounter(), before);  // the presenter must redraw
    Frames(11);
    EXPECT_NEAR(c.read(), c.expected, 1e-4);
    EXPECT_FALSE(h.IsActive());
  }
}

TEST_F(TweenTest, FactoriesOnMissingTargetsGiveEmptyHandles) {
  Node* gone = root.createChild("gone");
  Image* img = gone->add<Image>();
  // Destroyed but not yet freed, as no frame has ended since. The pointers can still be read, and
  // the factories must turn the target down by its state, not only by a null check.
  Node::Destroy(gone);
  TweenHandle hs[] = {tween::Scale(nullptr, 1.f, 1), tween::Move(gone, {}, 1), tween::Fade(img, 0, 1),
                      tween::Fill(static_cast<Image*>(nullptr), 0, 1)};
  for (auto& h : hs) {
    EXPECT_FALSE(h.IsActive());
    // Setters on an empty handle must chain without effect, and completing it must not run the
    // callback it was offered.
    h.SetEase(EaseType::InBack).OnComplete([] { FAIL(); }).Kill(true);
  }
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

// ---- sequences ----

TEST_F(TweenTest, SequenceTimelineRunsEveryItemAtItsExactFrame) {
  Node* b = root.createChild("b");
  Node* c = root.createChild("c");
  auto s = tween::Sequence();
  // Before the shift, A runs 0..0.25 and B, joined to it, 0..0.5. What is appended next goes after
  // the longer of the two, so c1 is at 0.5, the interval ends at 0.75 and C runs to 1.0.
  // InsertCallback takes a time on the timeline, here 0.25, and PrependInterval then moves
  // everything 0.5 s later.
  s.Append(tween::AnchorPosX(node, 100, 0.25f).SetEase(EaseType::Linear).OnComplete(mark("A")))
      .Join(tween::AnchorPosX(b, 100, 0.5f).SetEase(EaseType::Linear).OnComplete(mark("B")))
      .AppendCallback(mark("c1"))
      .AppendInterval(0.25f)
      .Append(tween::AnchorPosX(c, 100, 0.25f).SetEase(EaseType::Linear).OnComplete(mark("C")))
      .InsertCallback(0.25f, mark("c0"))
      .PrependInterval(0.5f)
      .OnComplete(mark("seq"));
  // Everything shifted by 0.5 s: A 0.5..0.75, B 0.5..1.0, c0 at 0.75, c1 at 1.0, C 1.25..1.5.
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Frames(29);
  EXPECT_EQ(node->rt.anchoredPosition.x, 0);
  Frames(1);
  EXPECT_NEAR(node->rt.anchoredPosition.x, 0, 1e-3);  // A has just started
  Frames(15);
  EXPECT_EQ(node->rt.anchoredPosition.x, 100);
  EXPECT_NEAR(b->rt.anchoredPosition.x, 50, 1e-3);
  Frames(30);  // 1.25 s: C has just started
  EXPECT_NEAR(c->rt.anchoredPosition.x, 0, 1e-3);
  Frames(30);
  // The order within a frame counts too: a tween's completion comes before the callback at the
  // same time, and the sequence's own completion is last.
  const std::vector<std::pair<std::string, int>> expected = {{"A", 45},  {"c0", 45}, {"B", 60},
                                                             {"c1", 60}, {"C", 90},  {"seq", 90}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(c->rt.anchoredPosition.x, 100);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, AppendedTweensStartFromWhereThePreviousEnded) {
  auto s = tween::Sequence();
  s.Append(tween::Scale(node, 2.f, 0.5f).SetEase(EaseType::Linear))
      .Append(tween::Scale(node, 0.5f, 0.5f).SetEase(EaseType::Linear))
      .Insert(0.25f, tween::Rotate(node, 90, 0.5f).SetEase(EaseType::Linear));
  Frames(45);
  // At 0.75 s the second scale is halfway from 2 to 0.5, which is 1.25. Had it taken its start
  // value when it was created, it would run from 1 and show 0.75 here.
  EXPECT_NEAR(node->rt.scale.x, 1.25f, 1e-3);
  EXPECT_NEAR(node->rt.rotation, 90, 1e-3);
  Frames(15);
  EXPECT_EQ(node->rt.scale.x, 0.5f);
}

TEST_F(TweenTest, CallbacksAtTimeZeroAndInstantSequences) {
  auto s = tween::Sequence();
  s.AppendCallback(mark("first")).AppendCallback(mark("second")).OnComplete(mark("done"));
  // Everything lies at time 0, so one update runs both callbacks and the completion. The second
  // frame shows that none of them runs again.
  Frames(2);
  const std::vector<std::pair<std::string, int>> expected = {{"first", 1}, {"second", 1}, {"done", 1}};
  EXPECT_EQ(log, expected);
}

// ---- loops ----

struct LoopCase {
  LoopType type;
  // The number of cycles in all, not of repeats: 2 cycles of 0.5 s end on frame 60.
  int loops;
  std::vector<std::pair<int, float>> samples;  // frame -> value of a 0..1 tween of 0.5 s
  int completeFrame;
};

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
  // Frame 40 is 10 of 30 frames into the second cycle: Restart shows 1/3, while Yoyo is on its way
  // back and shows 1 - 1/3 = 2/3. A Yoyo ends at its start value after an even number of cycles
  // and at its end value after an odd one.
  const LoopCase cases[] = {
      {LoopType::Restart, 2, {{15, 0.5f}, {40, 1 / 3.f}, {60, 1}}, 60},
      {LoopType::Yoyo, 2, {{15, 0.5f}, {40, 2 / 3.f}, {60, 0}}, 60},
      {LoopType::Yoyo, 3, {{45, 0.5f}, {75, 0.5f}, {90, 1}}, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "yoyo " << (c.type == LoopType::Yoyo) << " loops " << c.loops);
    log.clear();
    frame = 0;
    float v = 0;
    tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.5f)
        .SetEase(EaseType::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete(mark("done"));
    for (auto [f, expected] : c.samples) {
      Frames(f - frame);
      EXPECT_NEAR(v, expected, 1e-4) << "frame " << f;
    }
    // Frames past the end, to show that the completion is not called a second time.
    Frames(10);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].second, c.completeFrame);
  }
}

TEST_F(TweenTest, EndlessLoopCompletesOnlyWhenKilledWithCompleteAtTheEndOfItsCycle) {
  // Each cycle takes 30 frames. Frame 615 is halfway through cycle 21, which runs upwards and ends
  // at 1; frame 645 is halfway through cycle 22, which runs back and ends at 0. The value is 0.5
  // at both, so only the direction tells the two ends apart.
  for (auto [frames, expected] : {std::pair{615, 1.f}, std::pair{645, 0.f}}) {
    float v = 0;
    int completions = 0;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.5f)
                 .SetEase(EaseType::Linear)
                 .SetLoops(-1, LoopType::Yoyo)
                 .OnComplete([&] { ++completions; });
    EXPECT_TRUE(std::isinf(h.Duration()));
    Frames(frames);
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_NEAR(v, 0.5f, 1e-3);
    TweenManager::Get().Kill(h, true);
    EXPECT_EQ(v, expected);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(h.IsActive());
  }
}

TEST_F(TweenTest, SequenceLoopsReplayCallbacksAndRewindOrPlayBackwards) {
  // Restart: each cycle starts from the captured start value and replays its callbacks.
  auto s = tween::Sequence();
  s.Append(tween::AnchorPosX(node, 100, 0.5f).SetEase(EaseType::Linear).OnComplete(mark("leg")))
      .InsertCallback(0, mark("start"))
      .SetLoops(2);
  Frames(45);
  EXPECT_NEAR(node->rt.anchoredPosition.x, 50, 1e-3);
  Frames(15);
  // Frame 30 belongs to both cycles: "leg" closes the first before "start" opens the second. No
  // third cycle follows, so frame 60 has no "start".
  std::vector<std::pair<std::string, int>> expected = {{"start", 1}, {"leg", 30}, {"start", 30}, {"leg", 60}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(node->rt.anchoredPosition.x, 100);

  // Yoyo: the second cycle plays the timeline backwards and passes the callback again.
  log.clear();
  frame = 0;
  Node* other = root.createChild("other");
  tween::Sequence()
      .Append(tween::AnchorPosX(other, 100, 0.5f).SetEase(EaseType::Linear))
      .InsertCallback(0.25f, mark("mid"))
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete(mark("done"));
  Frames(40);
  // Frame 40 is 10 frames into the way back, so a third of the 100 is gone again.
  EXPECT_NEAR(other->rt.anchoredPosition.x, 100 * 2 / 3.f, 1e-3);
  Frames(20);
  // The callback at 0.25 s is passed on frame 15 going forwards and, 15 frames into the way back,
  // on frame 45.
  expected = {{"mid", 15}, {"mid", 45}, {"done", 60}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(other->rt.anchoredPosition.x, 0);
}

// ---- killing ----

TEST_F(TweenTest, KillStopsWhereItIsOrCompletes) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    // The first round leaves the node at 50, so the second needs a fresh start.
    node->rt.anchoredPosition = {};
    int completions = 0;
    auto h = tween::AnchorPosX(node, 100, 1).SetEase(EaseType::Linear).OnComplete([&] { ++completions; });
    Frames(30);
    h.Kill(complete);
    EXPECT_NEAR(node->rt.anchoredPosition.x, complete ? 100 : 50, 1e-3);
    EXPECT_EQ(completions, complete ? 1 : 0);
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);  // dead handle: no-op
    Frames(30);
    EXPECT_EQ(completions, complete ? 1 : 0);
    EXPECT_NEAR(node->rt.anchoredPosition.x, complete ? 100 : 50, 1e-3);
  }
  TweenHandle().Kill(true);
}

TEST_F(TweenTest, CompletingASequenceRunsWhatIsLeftInOrder) {
  Node* b = root.createChild("b");
  auto s = tween::Sequence();
  s.Append(tween::AnchorPosX(node, 100, 0.5f).OnComplete(mark("A")))
      .AppendCallback(mark("cb"))
      .Append(tween::AnchorPosX(b, 100, 0.5f).OnComplete(mark("B")))
      .OnComplete(mark("seq"));
  Frames(45);
  // B is halfway. Completing runs the rest on the spot, so B and the sequence log the current
  // frame 45, while A and cb, already run on frame 30, are not repeated.
  s.Kill(true);
  const std::vector<std::pair<std::string, int>> expected = {{"A", 30}, {"cb", 30}, {"B", 45}, {"seq", 45}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(b->rt.anchoredPosition.x, 100);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillAllByTargetLeavesOtherNodesAlone) {
  Node* other = root.createChild("other");
  float v = 0;
  tween::Scale(node, 2.f, 1);
  tween::Rotate(node, 90, 1);
  // A tween on a plain float has no node of its own, nor has a sequence, so SetTarget is what lets
  // KillAll find them by node.
  tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetTarget(node);
  tween::Sequence().SetTarget(node).AppendInterval(1);
  auto keep = tween::Scale(other, 2.f, 1);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 5u);
  Frames(6);
  // Returns how many it killed: the two transforms, the float tween and the sequence. The second
  // argument completes them, so scale and v jump to their ends after only 6 of 60 frames.
  EXPECT_EQ(TweenManager::Get().KillAll(node, true), 4);
  EXPECT_EQ(node->rt.scale.x, 2);
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(keep.IsPlaying());
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
  EXPECT_EQ(TweenManager::Get().KillAll(), 1);
  EXPECT_FALSE(TweenManager::Get().HasActive());
}

TEST_F(TweenTest, NestedTweensAreKilledThroughTheirSequenceOnly) {
  auto inner = tween::AnchorPosX(node, 100, 1).SetEase(EaseType::Linear);
  auto s = tween::Sequence();
  s.Append(inner);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);  // the tween left the manager for the sequence
  Frames(30);
  // The sequence owns the tween now, so a kill through the tween's own handle is ignored even when
  // it asks for completion: the node stays at 50 and does not jump to 100.
  inner.Kill(true);
  EXPECT_TRUE(inner.IsActive());
  EXPECT_NEAR(node->rt.anchoredPosition.x, 50, 1e-3);
  s.Kill();
  EXPECT_FALSE(inner.IsActive());
  Frames(5);
  EXPECT_NEAR(node->rt.anchoredPosition.x, 50, 1e-3);
}

TEST_F(TweenTest, PausedTweensHoldStillAndDoNotCountAsMoving) {
  auto h = tween::AnchorPosX(node, 100, 1).SetEase(EaseType::Linear);
  Frames(30);
  h.Pause();
  Frames(30);
  EXPECT_NEAR(node->rt.anchoredPosition.x, 50, 1e-3);
  EXPECT_FALSE(h.IsPlaying());
  EXPECT_TRUE(h.IsActive());
  // The two queries differ on purpose here: a paused tween still counts in ActiveCount, but
  // HasActive asks whether anything is moving.
  EXPECT_FALSE(TweenManager::Get().HasActive());
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
  h.Play();
  // The 30 paused frames do not use up the duration, so the second half still needs 30 frames.
  Frames(30);
  EXPECT_EQ(node->rt.anchoredPosition.x, 100);
}

// ---- safety ----

TEST_F(TweenTest, TweensDieSilentlyWithTheirDestroyedNode) {
  Image* img = node->add<Image>();
  auto* group = node->add<CanvasGroup>();
  int calls = 0;
  auto count = [&] { ++calls; };
  float v = 0;
  // Covers the ways a tween can depend on the node: directly, through one of its components, or
  // through SetTarget when it has no target of its own.
  TweenHandle hs[] = {
      tween::Scale(node, 2.f, 1).OnUpdate(count).OnComplete(count),
      tween::Fade(img, 0, 1).OnUpdate(count).OnComplete(count),
      tween::Fade(group, 0, 1).OnComplete(count),
      tween::Shake(node, 1, {5, 5}).OnComplete(count),
      tween::Path(node, {{1, 1}}, 1).OnComplete(count),
      tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).SetTarget(node).OnComplete(count),
      tween::Sequence().SetTarget(node).AppendInterval(0.5f).AppendCallback(count).OnComplete(count),
  };
  Frames(10);
  // The updates of the first ten frames were legitimate; from here on a single call is an error.
  calls = 0;
  Node::Destroy(node);
  // Checked before the next update: the tweens must be gone from the moment of Destroy, not when
  // the manager next walks its list.
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
  for (auto& h : hs) EXPECT_FALSE(h.IsActive());
  Frames(1);  // the node's memory is freed at the end of this frame
  Frames(60);
  // The handles outlive the node, so completing them now must neither write to it nor run a
  // callback.
  for (auto& h : hs) h.Kill(true);
  EXPECT_EQ(TweenManager::Get().KillAll(true), 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, TweenOnARemovedComponentStopsButTheNodeLivesOn) {
  Image* img = node->add<Image>();
  int completions = 0;
  auto fade = tween::Fade(img, 0, 1).OnComplete([&] { ++completions; });
  // The control case: its target is the node itself, so it must carry on to 2 while the fade on
  // the removed component ends without completing.
  auto scale = tween::Scale(node, 2.f, 1);
  Frames(10);
  node->removeComponent(img);
  Frames(60);  // img is freed after the first of these frames
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(node->rt.scale.x, 2);
}

TEST_F(TweenTest, SequenceSkipsANestedTweenWhoseNodeDiedAndGoesOn) {
  Node* b = root.createChild("b");
  auto s = tween::Sequence();
  s.Append(tween::AnchorPosX(node, 100, 0.5f).OnComplete(mark("A")))
      .Append(tween::AnchorPosX(b, 100, 0.5f).OnComplete(mark("B")))
      .AppendCallback(mark("cb"))
      .OnComplete(mark("seq"));
  // A is cut off 10 frames in but keeps its 0.5 s on the timeline, so B still runs from frame 30
  // to frame 60. A's completion is left out of the log.
  Frames(10);
  Node::Destroy(node);
  Frames(50);
  const std::vector<std::pair<std::string, int>> expected = {{"B", 60}, {"cb", 60}, {"seq", 60}};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(b->rt.anchoredPosition.x, 100);
}

TEST_F(TweenTest, CallbacksMayDestroyNodesAndStartOrKillTweensDuringUpdate) {
  Node* victim = root.createChild("victim");
  Node* spawned = root.createChild("spawned");
  int victimCalls = 0;
  TweenHandle late;
  // First in update order: destroys the victim, kills one tween and starts another.
  tween::AnchorPosX(node, 10, 0.1f).OnComplete([&] {
    Node::Destroy(victim);
    late.Kill();
    tween::AnchorPosX(spawned, 50, 0.5f).SetEase(EaseType::Linear);
  });
  tween::Scale(victim, 2.f, 1).OnUpdate([&] { ++victimCalls; });
  // The handle is assigned only now, after the lambda above captured it by reference. That is
  // early enough, because the lambda first runs on frame 6.
  late = tween::Rotate(node, 90, 1).OnComplete([] { FAIL(); });
  Frames(6);
  EXPECT_EQ(victimCalls, 5);                     // not in the frame its node died in
  EXPECT_EQ(spawned->rt.anchoredPosition.x, 0);  // starts in the next update
  // Only the spawned tween is left: the move on node has completed, the victim's tween died with
  // it and late was killed.
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
  Frames(1);
  EXPECT_NEAR(spawned->rt.anchoredPosition.x, 50.f / 30, 1e-3);
  Frames(60);
  EXPECT_EQ(victimCalls, 5);

  // A callback that kills everything, itself included, while the manager is mid-list.
  tween::Scale(node, 3.f, 1).OnUpdate([] { TweenManager::Get().KillAll(); });
  // Comes after the killing tween in update order, so it must not be called even in the frame in
  // which the list is emptied.
  tween::Scale(spawned, 3.f, 1).OnUpdate([] { FAIL(); });
  Frames(2);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

// ---- shake and path ----

TEST_F(TweenTest, ShakeStaysOnItsAxesFadesOutAndReturnsToTheStart) {
  node->rt.anchoredPosition = {10, 20};
  const float strength = 15;
  // The y strength is 0, so y has to stay exactly at 20 while x swings around 10.
  tween::Shake(node, 0.5f, {strength, 0}, 15, 90, true, TweenSpace::Anchored).SetEase(EaseType::OutQuart);
  float maxDev = 0, lateDev = 0;
  for (int f = 1; f <= 30; ++f) {
    Frames(1);
    float dev = std::abs(node->rt.anchoredPosition.x - 10);
    EXPECT_LE(dev, strength + 1e-3);
    EXPECT_EQ(node->rt.anchoredPosition.y, 20);
    maxDev = std::max(maxDev, dev);
    if (f > 24) lateDev = std::max(lateDev, dev);
  }
  // The other checks are upper bounds, which a shake that never moved would also pass; this one
  // proves that it did.
  EXPECT_GT(maxDev, 1);
  // 7 shakes; the last quarter of the time runs from the 6th (2/7 of the strength) back to the start.
  EXPECT_LE(lateDev, strength * 2 / 7 + 1e-3);
  EXPECT_EQ(node->rt.anchoredPosition, (Vec2{10, 20}));
}

TEST_F(TweenTest, PathVisitsItsPointsAtConstantSpeed) {
  struct Case {
    bool closed;
    std::vector<std::pair<int, Vec2>> samples;
  };
  // The open path has three legs of 100 from the origin, 300 in 3 s, so a leg takes 60 frames.
  // Closing it adds a fourth leg back to the start, 400 in 3 s, so a leg takes 45.
  const Case cases[] = {
      {false, {{30, {50, 0}}, {60, {100, 0}}, {120, {100, 100}}, {180, {0, 100}}}},
      {true, {{45, {100, 0}}, {90, {100, 100}}, {135, {0, 100}}, {180, {0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    frame = 0;
    // A path begins where the node stands, and the open case leaves it at (0, 100).
    node->setLocalPosition({0, 0});
    tween::Path(node, {{100, 0}, {100, 100}, {0, 100}}, 3, TweenSpace::Local, c.closed)
        .SetEase(EaseType::Linear);
    for (auto [f, p] : c.samples) {
      Frames(f - frame);
      EXPECT_NEAR(node->localPosition().x, p.x, 1e-2) << "frame " << f;
      EXPECT_NEAR(node->localPosition().y, p.y, 1e-2) << "frame " << f;
    }
  }
}

TEST_F(TweenTest, WorldPathKeepsDepth) {
  node->setWorldPosition({0, 0, 4});
  // Two legs of length 1 in 1 s put the node on the first point after 30 frames. The points carry
  // no depth, so the world z of 4 has to come through unchanged.
  tween::Path(node, {{1, 0}, {1, 1}}, 1).SetEase(EaseType::Linear);
  Frames(30);
  EXPECT_NEAR(node->worldPosition().x, 1, 1e-4);
  EXPECT_NEAR(node->worldPosition().y, 0, 1e-4);
  EXPECT_EQ(node->worldPosition().z, 4);
}

// ---- calm motion ----

class CalmTest : public TweenTest {
 protected:
  // The switch is shared by the whole process. Resetting it here works even when a test stops
  // early on a failed ASSERT.
  void TearDown() override {
    Motion::SetReduced(false);
    TweenTest::TearDown();
  }
  // What one run showed: the frames of its callbacks, the node's place each frame, where it all ended
  // and the random stream after it.
  struct Run {
    std::vector<std::pair<std::string, int>> log;
    std::vector<Vec2> shown;
    std::vector<float> scales;
    Vec2 end, otherEnd;
    // The next draw after the run. With the same seed, equal values in two runs mean that both
    // took the same draws from the stream.
    float scale = 0, nextRandom = 0;
  };
  // Resets the seed, log, frame counter, position and scale so that two runs differ only in the
  // switch, then copies out what it saw, since the next run overwrites it. The other node is new
  // for each run and destroyed at the end. Tweens on node that are still running are left to the
  // caller.
  Run Play(bool reduced, const std::function<void(Node* other)>& build, int frames) {
    Motion::SetReduced(reduced);
    Random::Shared().Seed(7);
    log.clear();
    frame = 0;
    node->rt.anchoredPosition = {};
    node->rt.scale = {1, 1};
    Node* other = root.createChild("other");
    build(other);
    Run r;
    for (int f = 0; f < frames; ++f) {
      Frames(1);
      r.shown.push_back(node->rt.anchoredPosition);
      r.scales.push_back(node->rt.scale.x);
    }
    r.log = log;
    r.end = node->rt.anchoredPosition;
    r.otherEnd = other->rt.anchoredPosition;
    r.scale = node->rt.scale.x;
    r.nextRandom = Random::Shared().Range(0.f, 1.f);
    Node::Destroy(other);
    Node::FlushDestroyed();
    return r;
  }
};

TEST_F(CalmTest, AReducibleSequenceStandsStillYetKeepsEveryCallbackDrawAndEnd) {
  auto build = [this](Node* other) {
    tween::Sequence()
        .SetReducible()
        .AppendInterval(0.1f)
        .Append(tween::AnchorPosX(node, 100, 0.2f).OnComplete(mark("leg")))
        .Append(tween::AnchorPosY(node, 50, 0.2f).SetRelative())
        .Join(tween::Shake(other, 0.2f, {10, 10}, 10, 90, true, TweenSpace::Anchored))
        .AppendCallback(mark("callback"))
        .Append(tween::AnchorPosY(node, 25, 0.2f).SetRelative())
        .Join(tween::Scale(node, 2.f, 0.1f))
        .OnComplete(mark("done"));
  };
  const Run full = Play(false, build, 60), calm = Play(true, build, 60);
  // The 0.1 s interval and the 0.2 s leg end at 0.3 s, frame 18; the second leg ends at 0.5 s,
  // frame 30, and the third at 0.7 s, frame 42. The joined tweens are no longer than their
  // partners and add no time.
  const std::vector<std::pair<std::string, int>> expected = {{"leg", 18}, {"callback", 30}, {"done", 42}};
  EXPECT_EQ(full.log, expected);
  EXPECT_EQ(calm.log, expected) << "every callback on the frame it has in full motion";
  // Index 0 is frame 1, so this covers frames 1 to 41; the node may land only on frame 42, when
  // the sequence ends.
  for (int f = 0; f < 41; ++f) EXPECT_EQ(calm.shown[f], (Vec2{})) << "frame " << f + 1;
  // Makes sure the full run moves at all; otherwise the stillness of the calm run would prove
  // nothing.
  EXPECT_NE(full.shown[20], (Vec2{}));
  EXPECT_EQ(calm.end, full.end) << "landed where full motion ends, the relative steps added up";
  // The relative steps of 50 and 25 add up to 75, although the node showed neither of them on the
  // way.
  EXPECT_EQ(calm.end, (Vec2{100, 75}));
  EXPECT_EQ(calm.otherEnd, full.otherEnd);
  EXPECT_EQ(calm.scale, full.scale);
  EXPECT_EQ(calm.nextRandom, full.nextRandom) << "the shake drew its directions either way";
}

TEST_F(CalmTest, LoopsAndShakesStandAtTheirStartAndStillEndOnTheirFrame) {
  struct Case {
    const char* what;
    std::function<TweenHandle()> start;
    bool still;
    int completeAt;  // 0: endless, completed by hand after 50 frames
  };
  auto pulse = [this] { return tween::Scale(node, 1.2f, 0.25f).SetEase(EaseType::InOutSine); };
  // Shows which tweens the switch stills: endless loops and shakes without being asked, a counted
  // loop only when it is marked, and an endless one not when SetReducible(false) opts it out. One
  // pulse leg is 15 frames, so four end on frame 60.
  const Case cases[] = {
      {"an endless pulse", [&] { return pulse().SetLoops(-1, LoopType::Yoyo); }, true, 0},
      {"an endless sequence", [&] { return tween::Sequence().Append(pulse()).SetLoops(-1, LoopType::Yoyo); },
       true, 0},
      {"four breaths marked reducible", [&] { return pulse().SetLoops(4, LoopType::Yoyo).SetReducible(); },
       true, 60},
      {"four breaths, unmarked", [&] { return pulse().SetLoops(4, LoopType::Yoyo); }, false, 60},
      {"an endless pulse kept moving", [&] { return pulse().SetLoops(-1).SetReducible(false); }, false, 0},
      {"a shake",
       [&] {
         return tween::Shake(node, 0.5f, {20, 20}, 10, 90, true, TweenSpace::Anchored);
       },
       true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Run> runs;
    for (bool reduced : {false, true}) {
      // Kept outside the call because an endless tween is still running when Play returns and has
      // to be completed through it.
      TweenHandle h;
      runs.push_back(Play(
          reduced,
          [&](Node*) {
            h = c.start();
            h.OnComplete(mark("done"));
          },
          50));
      if (c.completeAt) {
        // The frame counter stands at 50 here. For an end on frame 60 this steps 15 more, five
        // past the end, to catch a late or second completion. For the shake, 30 + 5 - 50 is
        // negative and no frame runs.
        Frames(c.completeAt + 5 - frame);
      } else {
        h.Complete();
      }
      // Play took its copies at frame 50, before a 60-frame loop or an endless one had ended, so
      // these three are read again.
      runs.back().log = log;
      runs.back().end = node->rt.anchoredPosition;
      runs.back().scale = node->rt.scale.x;
    }
    const Run &full = runs[0], &calm = runs[1];
    EXPECT_EQ(calm.log, full.log) << "the same end, on the same frame";
    ASSERT_EQ(calm.log.size(), 1u);
    if (c.completeAt) {
      EXPECT_EQ(calm.log[0].second, c.completeAt);
    }
    EXPECT_EQ(calm.scale, full.scale);
    EXPECT_EQ(calm.end, full.end);
    bool moved = false;
    // Looks only at the 50 frames recorded inside Play, so the jump to the end value on completion
    // does not count as movement.
    for (std::size_t f = 0; f < calm.shown.size(); ++f)
      moved = moved || calm.shown[f] != (Vec2{}) || calm.scales[f] != 1.f;
    EXPECT_EQ(!moved, c.still);
  }
}

TEST_F(CalmTest, TheSwitchTurnedOnUnderWayShowsTheStartAndTurnedOffGoesWhereFullMotionIs) {
  for (bool sequence : {false, true}) {
    SCOPED_TRACE(sequence ? "a sequence" : "a tween");
    node->rt.anchoredPosition = {};
    auto move = tween::AnchorPosX(node, 120, 1.f).SetEase(EaseType::Linear);
    // The mark goes on whatever drives the move: the sequence once it has taken the tween over,
    // otherwise the tween itself. Neither is endless, so without the mark the switch would leave
    // them moving.
    if (sequence)
      tween::Sequence().Append(move).AppendInterval(0.5f).SetReducible();
    else
      move.SetReducible();
    Frames(15);
    EXPECT_NEAR(node->rt.anchoredPosition.x, 30, 1e-3);
    Motion::SetReduced(true);
    Frames(1);
    EXPECT_EQ(node->rt.anchoredPosition.x, 0);
    Frames(14);
    EXPECT_EQ(node->rt.anchoredPosition.x, 0);
    // Time went on while the node stood still: 15 + 1 + 14 frames and the next make 31, and 120 *
    // 31 / 60 = 62. A tween that had paused would resume near 32.
    Motion::SetReduced(false);
    Frames(1);
    EXPECT_NEAR(node->rt.anchoredPosition.x, 62, 1e-3) << "31 frames in";
    Frames(60);
    EXPECT_EQ(node->rt.anchoredPosition.x, 120);
  }
}

// ---- animator ----

const char* kAnimatorJson = R"({
  "type": "Animator",
  "triggers": {
    "Activation": [
      {"tween": "scale", "to": [1.2, 1.2], "duration": 0.3, "ease": "OutBack"},
      {"tween": "fade", "to": 0, "duration": 0.2, "at": 0.3}
    ],
    "Stop": [{"tween": "scale", "to": 1, "duration": 0.1}]
  },
  "loop": {"Activation": -1}
})";

class AnimatorTest : public TweenTest {
 protected:
  // Hands the new component to the node, so the returned pointer is good only while the node
  // lives. The cast relies on FromJson building an Animator.
  Animator* make(const char* json) {
    return static_cast<Animator*>(node->addComponent(Animator::FromJson(nlohmann::json::parse(json))));
  }
};

TEST_F(AnimatorTest, TriggerPlaysItsClipAndSwitchingStopsThePrevious) {
  Image* img = node->add<Image>();
  Animator* a = make(kAnimatorJson);
  EXPECT_EQ(a->CurrentClip(), "");
  a->SetTrigger("Activation");
  Frames(18);
  // 0.3 s in, the scale step has just ended and the fade, placed at 0.3, has yet to change
  // anything.
  EXPECT_NEAR(node->rt.scale.x, 1.2f, 1e-4);
  EXPECT_EQ(img->color.a, 1);
  Frames(6);
  // Half of the fade's 12 frames gives 0.5, so a step without an "ease" is linear; a tween made in
  // code would use OutQuad and stand at 0.25.
  EXPECT_NEAR(img->color.a, 0.5f, 1e-3);
  Frames(5);
  EXPECT_NEAR(img->color.a, 1.f / 12, 1e-3);
  Frames(1);  // endless: at 0.5 s the next cycle starts over from the first cycle's start values
  EXPECT_EQ(img->color.a, 1);
  EXPECT_NEAR(node->rt.scale.x, 1, 1e-3);
  EXPECT_TRUE(a->IsPlaying());

  // An unknown trigger must leave the running clip alone instead of stopping it.
  a->SetTrigger("Nope");
  EXPECT_EQ(a->CurrentClip(), "Activation");
  EXPECT_TRUE(a->IsPlaying());

  Frames(3);
  a->SetTrigger("Stop");
  // Stop only scales, so the alpha has to stay wherever the interrupted clip left it.
  float alpha = img->color.a;
  Frames(6);
  EXPECT_EQ(a->CurrentClip(), "Stop");
  // CurrentClip keeps the name of a clip that has run out, so IsPlaying is the one to ask whether
  // it still runs.
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_NEAR(node->rt.scale.x, 1, 1e-4);
  EXPECT_EQ(img->color.a, alpha);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

TEST_F(AnimatorTest, StepsReachChildrenAndAMissingTargetKeepsItsTime) {
  Node* child = node->createChild("child");
  // Steps without "at" follow one another. The first finds no node but still takes its 0.5 s, so
  // the rotation runs from 0.5 to 1.0 s and the wait ends at 1.5 s.
  Animator* a = make(R"({"triggers": {"Go": [
      {"tween": "move", "to": [10, 0], "duration": 0.5, "target": "missing"},
      {"tween": "rotate", "from": 10, "to": 90, "duration": 0.5, "target": "child"},
      {"tween": "wait", "duration": 0.5},
      {"tween": "color", "to": [0, 0, 0], "duration": 0.1}]}})");
  a->SetTrigger("Go");
  Frames(29);
  EXPECT_EQ(child->rt.rotation, 0);
  Frames(2);  // started at 0.5 s from its "from" value
  EXPECT_NEAR(child->rt.rotation, 10 + 80.f / 30, 1e-3);
  Frames(29);
  EXPECT_EQ(child->rt.rotation, 90);
  Frames(60);  // the colour step has no Graphic to act on: skipped, the clip still ends
  EXPECT_FALSE(a->IsPlaying());
}

// Under calm motion a clip that ends (a praise pop) lands its moves at once and keeps its fades and its
// length; full motion plays it as written.
TEST_F(AnimatorTest, UnderCalmMotionAPopIsAShortFadeAtItsFinalSize) {
  Image* img = node->add<Image>();
  Animator* a = make(R"({"triggers": {"Show": [
      {"tween": "fade", "from": 0, "to": 1, "duration": 0.1},
      {"tween": "scale", "from": 0.4, "to": 1, "duration": 0.3, "ease": "OutBack", "at": 0},
      {"tween": "scale", "to": 1.06, "duration": 0.5, "at": 0.3},
      {"tween": "fade", "to": 0, "duration": 0.2, "at": 0.8}]}})");
  for (bool calm : {false, true}) {
    SCOPED_TRACE(calm ? "calm" : "full motion");
    Motion::SetReduced(calm);
    // The full-motion round leaves the node at 1.06, which would let the calm check pass without
    // any work.
    node->rt.scale = {1, 1};
    a->SetTrigger("Show");
    Frames(1);
    if (calm)
      EXPECT_NEAR(node->rt.scale.x, 1.06f, 1e-4) << "at its final size from the start";
    else
      EXPECT_LT(node->rt.scale.x, 0.6f);
    // One of the fade's 6 frames gives an alpha of about 0.167.
    EXPECT_GT(img->color.a, 0.1f);
    EXPECT_LT(img->color.a, 0.2f) << "the fade in plays either way";
    Frames(40);
    // On frame 41 full motion is still growing from 1 to 1.06, between 0.3 and 0.8 s, so only the
    // calm run can be held to the final size.
    if (calm) {
      EXPECT_NEAR(node->rt.scale.x, 1.06f, 1e-4);
    }
    Frames(18);  // 59 frames: the last fade is still on
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_GT(img->color.a, 0.f);
    Frames(1);
    EXPECT_FALSE(a->IsPlaying()) << "ends at 1.0 s either way";
    EXPECT_EQ(img->color.a, 0);
    EXPECT_NEAR(node->rt.scale.x, 1.06f, 1e-4);
  }
  // This fixture, unlike CalmTest, does not reset the switch on teardown. The checks above are
  // EXPECTs, so this line is reached even if one fails.
  Motion::SetReduced(false);
}

TEST_F(AnimatorTest, CloneCopiesTheClipsNotThePlayback) {
  Animator* a = make(kAnimatorJson);
  // Started before cloning, so there is a running playback that the copy must not take over.
  a->SetTrigger("Activation");
  auto copy = a->Clone();
  auto* b = dynamic_cast<Animator*>(copy.get());
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->HasTrigger("Activation"));
  EXPECT_TRUE(b->HasTrigger("Stop"));
  EXPECT_EQ(b->clips().at("Activation").loops, -1);
  EXPECT_EQ(b->CurrentClip(), "");
  EXPECT_FALSE(b->IsPlaying());
}

TEST_F(AnimatorTest, DestroyingTheNodeEndsItsClip) {
  Node* child = node->createChild("child");
  child->add<Image>();
  Animator* a = make(R"({"triggers": {"Go": [{"tween": "fade", "to": 0, "duration": 1, "target": "child"},
                                             {"tween": "scale", "to": 2, "duration": 1}]}})");
  a->SetTrigger("Go");
  Frames(10);
  Node::Destroy(node);
  // Runs well past the frame that frees both nodes, so a step still holding on to one of them
  // would have its chance to touch it.
  Frames(60);
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

// Nothing in a clip throws: a step that cannot play is skipped, a bad field keeps its default, and
// each is logged.
TEST(AnimatorJson, MalformedClipsAreLoggedAndSkipped) {
  // The 1e300 rows are valid JSON and fit a double but not a float, so they are refused like a
  // wrong type; 1e12 is likewise too large for a 32-bit count.
  struct Case {
    const char* json;
    std::size_t clips;  // triggers kept
    std::size_t steps;  // steps of "A" when kept
    const char* logged;
  } cases[] = {
      {R"({"triggers": {"A": {"tween": "scale"}}})", 1, 0, "array of steps"},
      {R"({"triggers": {"A": [{"tween": "spin", "to": 1}, {"tween": "wait"}]}})", 1, 1, "unknown tween"},
      {R"({"triggers": {"A": [{"tween": "scale"}]}})", 1, 0, "\"to\""},
      {R"({"triggers": {"A": [{"tween": "fade", "to": [1, 2]}]}})", 1, 0, "wrong shape"},
      {R"({"triggers": {"A": [{"tween": "color", "to": [1, 2]}]}})", 1, 0, "wrong shape"},
      {R"({"triggers": {"A": [{"tween": "move", "to": 3}]}})", 1, 0, "wrong shape"},
      {R"({"triggers": {"A": [{"tween": "move", "to": [1, "x"]}]}})", 1, 0, "wrong shape"},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1e300}]}})", 1, 0, "wrong shape"},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1, "ease": "OutBackk"}]}})", 1, 1, "unknown ease"},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1, "duration": -1}]}})", 1, 1, "\"duration\""},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1, "duration": "1"}]}})", 1, 1, "\"duration\""},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1, "at": 1e300}]}})", 1, 1, "\"at\""},
      {R"({"triggers": {"A": [{"tween": "scale", "to": 1, "relative": 1, "target": 2}]}})", 1, 1, "bool"},
      {R"({"triggers": {"A": [7]}})", 1, 0, "must be an object"},
      {R"({"triggers": {"A": []}, "loop": {"B": 2}})", 1, 0, "no such trigger"},
      {R"({"triggers": {"A": []}, "loop": {"A": 1e12}})", 1, 0, "the count"},
      {R"({"triggers": {"A": []}, "loopType": {"A": "PingPong"}})", 1, 0, "Restart"},
      {R"({"triggers": [1]})", 0, 0, "\"triggers\""},
      {R"([1])", 0, 0, "must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Called to throw away lines logged earlier, so the search below finds only what this case
    // logged.
    Log::TakeLines();
    std::unique_ptr<Component> comp;
    // The texts are all well-formed JSON with the wrong content, so parse itself does not throw
    // and the check is about FromJson.
    ASSERT_NO_THROW(comp = Animator::FromJson(nlohmann::json::parse(c.json)));
    auto& a = static_cast<Animator&>(*comp);
    EXPECT_EQ(a.clips().size(), c.clips);
    // The rows that keep no trigger have no "A", and at() would throw on it.
    if (c.clips) {
      EXPECT_EQ(a.clips().at("A").steps.size(), c.steps);
      EXPECT_EQ(a.clips().at("A").loops, 1);
      EXPECT_EQ(a.clips().at("A").loopType, LoopType::Restart);
    }
    bool logged = false;
    for (auto& l : Log::TakeLines()) logged |= l.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged);
  }
  // The fields that were bad kept their defaults.
  auto d = Animator::FromJson(nlohmann::json::parse(
      R"({"triggers": {"A": [{"tween": "scale", "to": 1, "ease": 3, "duration": -1, "relative": 1}]}})"));
  const auto& step = static_cast<Animator&>(*d).clips().at("A").steps.at(0);
  // A bad "ease" falls back to the clip default, Linear, not to the OutQuad of tweens made in
  // code.
  EXPECT_EQ(step.ease, EaseType::Linear);
  EXPECT_EQ(step.duration, 0.f);
  EXPECT_FALSE(step.relative);
  EXPECT_EQ(step.target, "");
  // The counterpart with valid fields: without it, a parser that ignored these fields altogether
  // would pass the checks for defaults.
  auto ok = Animator::FromJson(nlohmann::json::parse(
      R"({"triggers": {"A": [{"tween": "scale", "to": [1, 2], "from": 0, "relative": true, "at": 0.5}]},
          "loopType": {"A": "Yoyo"}})"));
  auto& clip = static_cast<Animator&>(*ok).clips().at("A");
  EXPECT_EQ(clip.loopType, LoopType::Yoyo);
  EXPECT_EQ(clip.steps.at(0).at, 0.5f);
  EXPECT_TRUE(clip.steps.at(0).relative);
}

}  // namespace
