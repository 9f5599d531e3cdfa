// Calm motion: the switch keeps every timing play relies on and stills what only moves for show.
#include <gtest/gtest.h>

#include "engine/core/Image.h"
#include "engine/core/Motion.h"
#include "engine/core/ParticleEffect.h"
#include "engine/driver/Driver.h"
#include "test_triple_support.h"

namespace {

using triple::Frames;
using triple::Seconds;

const std::string A = "Tile01", B = "Tile02", C = "Tile03";

nlohmann::json State(const char* of) {
  return nlohmann::json::parse(
      eng::Driver::Get().HandleLine(std::string(R"({"cmd":"state","of":")") + of + "\"}"));
}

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
    ASSERT_FALSE(first->model->clearEffect.empty());
    eng::Node* ring = first->model->clearEffect.back()->find("spr_Ring");  // the next to play
    ASSERT_TRUE(ring);
    Frames(1);  // 0.75 s
    EXPECT_FALSE(Tile(2)->node()->activeSelf());
    Frames(15);
    EXPECT_EQ(ring->rt.scale.x == 1.f, reduced) << "under calm motion the clear ring only fades";
    EXPECT_LT(ring->get<eng::Image>()->color.a, 0.9f);
    Frames(44);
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

// A shuffle under calm motion: every tile stays in its place and takes its new face on the frame the
// spiral would have ended; the random faces and the level played out after it are those of full motion.
TEST_F(CalmMotionTest, AShuffleStaysInPlaceEndsOnItsFrameAndTheLevelPlaysOutTheSame) {
  struct Played {
    int shuffleFrames = 0;
    bool stayed = true;
    nlohmann::json afterShuffle, end;
  };
  auto play = [this](bool reduced) {
    UserData::SetReduceMotionOn(reduced);
    eng::Random::Shared().Seed(11);
    triple::WriteLayout(2, triple::FlatLayout({A, B, C, A, B, C, A, B, C}));
    triple::WriteLayout(3, triple::FlatLayout({A, A, A}));
    auto w = Open(2);
    Seconds(2);  // the start banner goes
    TapAndSettle(0);
    std::vector<eng::Vec3> places;
    for (TripleTile* t : Board()->allTripleTileOfPiece) places.push_back(t->node()->worldPosition());
    w->ShuffleBoard(true);
    Played p;
    auto settled = [] {
      for (int i = 1; i < 9; ++i)
        if (!Tile(i)->ReactsToTaps()) return false;
      return true;
    };
    while (!settled() && p.shuffleFrames < 200) {
      Frames(1);
      ++p.shuffleFrames;
      for (int i = 1; i < 9; ++i) p.stayed = p.stayed && Near(Tile(i)->node()->worldPosition(), places[i]);
    }
    p.afterShuffle = State("tiles");
    for (int i = 1; i < 9; ++i) TapAndSettle(i);
    Seconds(2);  // the last triple goes and the completion shows
    EXPECT_TRUE(w->View->go_CompletelyPop->activeSelf());
    p.end = State("tiles");
    p.end["classicLevel"] = UserData::ClassicLevel();
    p.end["wallet"] = State("wallet");
    return p;
  };
  const Played full = play(false);
  TearDown();
  SetUp();
  const Played calm = play(true);
  EXPECT_FALSE(full.stayed) << "full motion spirals";
  EXPECT_TRUE(calm.stayed);
  EXPECT_EQ(calm.shuffleFrames, full.shuffleFrames);
  EXPECT_EQ(calm.afterShuffle, full.afterShuffle);
  EXPECT_EQ(calm.end, full.end);
  EXPECT_EQ(calm.end["eliminated"], 9);
  EXPECT_EQ(calm.shuffleFrames, 100) << "1.65 s to the centre, round, out and home, and the stagger";
}

// A pulse on the board stands still under calm motion and goes when the hint goes, as it would.
TEST_F(CalmMotionTest, TheTutorialHandStandsStillUnderCalmMotion) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    UserData::SetReduceMotionOn(reduced);
    UserData::SetNeedTileTutorial(true);
    triple::WriteLayout(0, triple::FlatLayout({A, A, A}));
    auto w = Open(0);
    Seconds(2);
    eng::Node* hand = w->View->go_finger->find("spr_Hand");
    ASSERT_TRUE(hand);
    const float rest = hand->rt.anchoredPosition.y;
    bool moved = false;
    for (int f = 0; f < 40; ++f) {
      Frames(1);
      moved = moved || hand->rt.anchoredPosition.y != rest;
    }
    EXPECT_EQ(moved, !reduced);
    if (auto cur = Current()) UIManager::CloseUI(std::static_pointer_cast<UIBaseWindow>(cur));
    Seconds(1);
  }
}

}  // namespace
