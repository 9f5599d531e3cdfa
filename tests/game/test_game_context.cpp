// The app context's toast and the loading overlay, on the virtual clock.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "app/GameContext.h"
#include "engine/core/Canvas.h"

namespace {

// Drives the toast and the loading overlay by advancing the engine's clock and reading the
// context's public state. Each test gets a fresh context after a reset, and the assertion in SetUp
// stops a test before its body if a part is missing, so the bodies use the pointers unchecked.
class GameContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    context = GameContext::GetOrCreate();
    ASSERT_TRUE(context && context->toast && context->toastText && context->gameLoading);
  }
  void TearDown() override { gametest::ResetGame(); }
  GameContext* context = nullptr;
};

TEST_F(GameContextTest, AToastShowsForThreeSecondsAndASecondOneMeanwhileIsDropped) {
  EXPECT_FALSE(context->toast->activeSelf());
  context->ShowToast("first");
  EXPECT_TRUE(context->toast->activeSelf());
  eng::Engine::Get().Advance(2.0);
  context->ShowToast("second");
  EXPECT_EQ(context->toastText->text, "first");
  // 2.95 s after the first toast it still shows, and at 3.05 s it must be gone. Had the second
  // call restarted the time, it would have stayed until 5 s.
  eng::Engine::Get().Advance(0.95);
  EXPECT_TRUE(context->toast->activeSelf()) << "3 s from the first toast's own start";
  eng::Engine::Get().Advance(0.1);
  EXPECT_FALSE(context->toast->activeSelf());
  EXPECT_FALSE(context->toastShowing);
  // The elapsed time has to return to zero, or the next toast would start with part of its 3 s
  // used up.
  EXPECT_EQ(context->toastElapsed, 0.f);
  // The dropped one does not come back; a new one shows at once with a full 3 s.
  eng::Engine::Get().Advance(5);
  EXPECT_FALSE(context->toast->activeSelf());
  EXPECT_EQ(context->toastElapsed, 0.f);
  context->ShowToast("third");
  EXPECT_EQ(context->toastText->text, "third");
  eng::Engine::Get().Advance(2.95);
  EXPECT_TRUE(context->toast->activeSelf());
}

TEST_F(GameContextTest, TheSpinnerTurnsOneDegreePerFrameWhileTheOverlayShows) {
  GameLoading* loading = context->gameLoading;
  eng::Node* spinner = loading->image->node();
  EXPECT_FALSE(loading->node()->activeSelf());
  loading->ShowLoading();
  EXPECT_TRUE(loading->node()->activeSelf());
  EXPECT_EQ(loading->spinAngle, 0);
  for (int i = 0; i < 90; ++i) gametest::Frame();
  EXPECT_EQ(loading->spinAngle, 90);
  // Only the size of the turn is checked, not its direction.
  EXPECT_FLOAT_EQ(std::abs(spinner->rt.rotation), 90.f);
  // 90 and 275 frames make 365 degrees, which wraps at 360 to 5.
  for (int i = 0; i < 275; ++i) gametest::Frame();
  EXPECT_EQ(loading->spinAngle, 5) << "whole degrees, 0..359";
  loading->HiddenLoading();
  EXPECT_FALSE(loading->spinning);
  EXPECT_FALSE(loading->node()->activeSelf());
  // A frame after hiding shows that the turning has really stopped and not just become invisible.
  gametest::Frame();
  EXPECT_EQ(loading->spinAngle, 5);
  // Showing again starts from no turn at all.
  loading->ShowLoading();
  EXPECT_EQ(loading->spinAngle, 0);
  EXPECT_EQ(spinner->rt.rotation, 0.f);
}

TEST_F(GameContextTest, ItDrawsAboveEveryWindowAndHoldsItsSettings) {
  auto* canvas = context->node()->get<eng::Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingLayerName, "Tip");
  EXPECT_GT(canvas->sortingOrder, 20) << "above the tutorial and the privacy panel";
  EXPECT_EQ(context->configs.size(), 4u);
  EXPECT_FALSE(context->showPassLevelButton);
  int calls = 0;
  // Add returns the id that Remove needs. The handler refers to a local variable, so it must be
  // removed before the test ends; the second Invoke shows that it is gone.
  int id = context->AfterInitSuccessful.Add([&] { ++calls; });
  context->AfterInitSuccessful.Invoke();
  context->AfterInitSuccessful.Remove(id);
  context->AfterInitSuccessful.Invoke();
  EXPECT_EQ(calls, 1);
}

}  // namespace
