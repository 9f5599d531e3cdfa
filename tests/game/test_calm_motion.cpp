// Calm motion: the switch keeps every timing play relies on and stills what only moves for show.
#include <gtest/gtest.h>

#include "test_triple_support.h"

namespace {

using triple::Frames;
using triple::Seconds;

const std::string A = "Tile01";

class CalmMotionTest : public triple::TripleTest {
 protected:
  void TearDown() override {
    UserData::SetReduceMotionOn(false);
    TripleTest::TearDown();
  }
};

TEST_F(CalmMotionTest, TheSwitchIsStoredOffByDefaultAndSetsTheEnginesMotion) {
  EXPECT_FALSE(UserData::ReduceMotionOn());
  EXPECT_FALSE(eng::Motion::Reduced());
  UserData::SetReduceMotionOn(true);
  EXPECT_TRUE(eng::Motion::Reduced());
  EXPECT_TRUE(PrefsStore::userSetting().Get()->reduceMotionOn) << "stored at once";
}

// The triple's 0.75 s and the completion's 1.75 s land on the same frames with either setting.
TEST_F(CalmMotionTest, ReducedMotionKeepsTheTriplesAndTheCompletionsTimings) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    UserData::SetReduceMotionOn(reduced);
    triple::WriteLayout(2, triple::FlatLayout({A, A, A}));
    triple::WriteLayout(3, triple::FlatLayout({A, A, A}));
    auto first = Open(2);
    TapAndSettle(0);
    TapAndSettle(1);
    Tap(2);
    Frames(44);
    EXPECT_TRUE(Tile(2)->node()->activeSelf());
    Frames(1);  // 0.75 s
    EXPECT_FALSE(Tile(2)->node()->activeSelf());
    Frames(59);
    EXPECT_FALSE(first->View->go_CompletelyPop->activeSelf());
    Frames(1);  // 1.75 s
    EXPECT_TRUE(first->View->go_CompletelyPop->activeSelf());
    Seconds(2);
    if (auto w = Current()) UIManager::CloseUI(std::static_pointer_cast<UIBaseWindow>(w));
    Seconds(1);
  }
}

TEST_F(CalmMotionTest, AShakeStandsStillForItsWholeTimeAndBurstsFadeWhereTheyStart) {
  UserData::SetReduceMotionOn(true);
  eng::Node* n = eng::Engine::Get().root()->createChild("shaken");
  n->rt.anchoredPosition = {10, 20};
  bool done = false;
  eng::tween::Shake(n, 0.5f, {30, 30}).OnComplete([&] { done = true; });
  for (int i = 0; i < 29; ++i) {
    gametest::Frame();
    EXPECT_EQ(n->rt.anchoredPosition, (eng::Vec2{10, 20})) << "frame " << i;
  }
  EXPECT_FALSE(done);
  Seconds(0.05);
  EXPECT_TRUE(done) << "the shake still ends at 0.5 s";

  auto* fx = n->add<eng::ParticleEffect>();
  fx->burst = 5;
  fx->lifetime = 1.f;
  fx->duration = 0.f;
  fx->Play();
  gametest::Frame();
  for (auto& p : fx->particles()) EXPECT_EQ(p.pos, (eng::Vec2{}));
  Seconds(eng::Motion::kCalmParticleSeconds + 0.05);
  EXPECT_TRUE(fx->particles().empty()) << "gone within the calm fade";
}

}  // namespace
