// The merge level's target row.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "merge/flow/GameProgressManager.h"

namespace {

// The tests build a target row of five badges and four connectors by hand, bind a
// GameProgressManager to it and read its state back as short strings. InitTargetProgress sets the
// badge values and lights the first one. SetCurrentTarget then lights the badge with the given
// value, finishes those below it and lights the connector that leads to it. The nodes and their
// animation clips have to exist before Bind() is called.
void AddTriggers(eng::Animator* a) {
  for (const char* name : {"Activation", "Stop"}) a->AddClip(name, {});
}

class TargetRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    eng::Node* n = eng::Engine::Get().root()->createChild("go_TargetProgressManager");
    for (int i = 0; i < 5; ++i) {
      eng::Node* t = n->createChild("Target_" + std::to_string(i));
      AddTriggers(t->add<eng::Animator>());
      // Starts switched off, because States() takes an active background as a lit badge.
      t->createChild("ActivationBg")->add<eng::Image>()->node()->setActive(false);
      t->createChild("TargetBg")->add<eng::Image>();
      t->createChild("TargetSocre")->add<eng::Text>();
    }
    for (int i = 0; i < 4; ++i) {
      eng::Node* p = n->createChild("Progress_" + std::to_string(i));
      AddTriggers(p->add<eng::Animator>());
      p->createChild("AnimatorImage")->add<eng::Image>()->node()->setActive(false);
    }
    row = n->add<GameProgressManager>();
    // A stand-out sprite name, which lets States() tell a finished badge from a waiting one.
    row->FinishTargetSprite = "done";
    row->Bind();
  }
  void TearDown() override { gametest::ResetGame(); }
  // Per badge: 'L' lit, 'F' finished, '.' waiting.
  std::string States() const {
    std::string s;
    // The lit state is tested first, so a badge counts as finished only when its activation
    // background is off.
    for (const Target& t : row->targets)
      s += t.ActivationBg->node()->activeSelf() ? 'L' : (t.TargetBg->sprite == "done" ? 'F' : '.');
    return s;
  }
  std::string Connectors() const {
    std::string s;
    for (const Progress& p : row->progresses) s += p.AnimatorImage->node()->activeSelf() ? 'L' : '.';
    return s;
  }
  GameProgressManager* row = nullptr;
};

TEST_F(TargetRowTest, BadgesShowTheLevelsTargetsWithTheEndTargetLast) {
  // The first four badges count up by one and the last is the start plus five. From 5 that gives
  // 5, 6, 7, 8 and 10, so 9 has no badge.
  const std::pair<int, std::vector<int>> cases[] = {{5, {5, 6, 7, 8, 10}}, {10, {10, 11, 12, 13, 15}}};
  for (auto& [from, badges] : cases) {
    row->InitTargetProgress(from, "colour");
    EXPECT_EQ(row->BadgeValues(), badges) << from;
    EXPECT_EQ(States(), "L....");
    EXPECT_EQ(Connectors(), "....");
    EXPECT_EQ(row->targets[0].TargetBg->sprite, "colour");
    EXPECT_EQ(row->targets[0].ActivationAnimator->CurrentClip(), "Activation");
  }
}

TEST_F(TargetRowTest, ResumingAtEightFinishesTheBadgesBelowAndLightsEightWithItsConnector) {
  row->InitTargetProgress(5, "c5");
  // 8 is the fourth badge, at index 3. The three below it are finished, and connector 2, between
  // badges 2 and 3, lights up.
  row->SetCurrentTarget(8, "c8");
  EXPECT_EQ(States(), "FFFL.");
  EXPECT_EQ(Connectors(), "..L.");
  EXPECT_EQ(row->targets[3].TargetBg->sprite, "c8");
  // A finished badge hides its number and shows the finished sprite instead.
  EXPECT_FALSE(row->targets[0].TargetSocre->node()->activeSelf());
  EXPECT_EQ(row->targets[1].ActivationAnimator->CurrentClip(), "Stop");
  // A value without a badge changes nothing; the end target lights the last one.
  row->SetCurrentTarget(9, "c9");
  EXPECT_EQ(States(), "FFFL.");
  row->SetCurrentTarget(10, "c10");
  EXPECT_EQ(States(), "FFFFL");
  // Connector 3 is lit and connector 2 is off again: one connector shows at a time, the one before
  // the current badge.
  EXPECT_EQ(Connectors(), "...L");
}

}  // namespace
