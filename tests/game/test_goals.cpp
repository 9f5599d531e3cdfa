// The goal lists: progress, claims, storage and their language.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "wallet/goals/Goals.h"

namespace {

// The goal lists are kept in memory and in the settings store, and the tests check that the two
// agree. The Create calls read a stored list if there is a usable one and make a new one if not.
// Eliminations and cleared boards add to all goals that are not yet full, and a claim is marked by
// goal id.
class GoalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    Goals::ResetForTests();
    LanguageManager::ResetForTests();
  }
  void TearDown() override {
    Goals::ResetForTests();
    LanguageManager::ResetForTests();
    gametest::ResetGame();
  }
  // As a new run would read them.
  static void Restart() {
    // This clears the lists in memory but not the store, so the Create calls below have to read
    // back what was saved.
    Goals::ResetForTests();
    Goals::CreateClearGoals();
    Goals::CreateLevelGoals();
  }
};

TEST_F(GoalsTest, TheTablesAreMadeOnceAndStored) {
  auto& clear = Goals::CreateClearGoals();
  ASSERT_EQ(clear.size(), 14u);
  // The fields run id, text, progress, target, reward, claimed. The id is not the position: the
  // first row has id 11 and the last has id 10.
  EXPECT_EQ(clear.front(), (ClearGoal{11, "Eliminate 8 times total", 0, 8, 1, false}));
  EXPECT_EQ(clear.back(), (ClearGoal{10, "Eliminate 9999 times total", 0, 1000, 99, false}));
  auto& level = Goals::CreateLevelGoals();
  ASSERT_EQ(level.size(), 10u);
  EXPECT_EQ(level[1], (LevelGoal{2, "Easy Stage", "Level 2", 0, 2, 3, false}));
  EXPECT_EQ(level[5].title, "Hard");
  EXPECT_EQ(Goals::StoredClearGoals(), clear);
  EXPECT_EQ(Goals::StoredLevelGoals(), level);
}

TEST_F(GoalsTest, EliminationsAndClearedBoardsAdvanceEveryUnfinishedGoalAndStopAtTheTarget) {
  Restart();
  for (int i = 0; i < 8; ++i) Goals::OnElimination();
  Restart();
  EXPECT_EQ(Goals::ClearGoals()[0].progress, 8);
  // One elimination counts for all open goals at once, so the second goal also stands at 8.
  EXPECT_EQ(Goals::ClearGoals()[1].progress, 8);
  // 8 + 1100 makes 1108, which is past the last goal's target of 1000, so the value has to stop
  // there.
  for (int i = 0; i < 1100; ++i) Goals::OnElimination();
  const ClearGoal& last = Goals::StoredClearGoals().back();
  EXPECT_EQ(last.progress, 1000) << "the 9999 row completes at 1000";
  EXPECT_EQ(Goals::StoredClearGoals()[0].progress, 8);

  Goals::OnTileLevelPassed();
  Goals::OnTileLevelPassed();
  auto level = Goals::StoredLevelGoals();
  // Two boards were cleared, but this goal's target is 1.
  EXPECT_EQ(level[0].progress, 1);
  EXPECT_EQ(level[1].progress, 2) << "Level 2 completes on the second cleared board";
  EXPECT_EQ(level[2].progress, 2);
}

TEST_F(GoalsTest, AClaimMarksEveryRecordOfThatIdAndIsStored) {
  Restart();
  Goals::MarkClearGoalClaimed(11);
  Goals::MarkLevelGoalClaimed(10);
  Restart();
  EXPECT_TRUE(Goals::ClearGoals()[0].claimed);
  EXPECT_FALSE(Goals::ClearGoals()[1].claimed);
  EXPECT_TRUE(Goals::LevelGoals().back().claimed);
}

TEST_F(GoalsTest, TextsKeepTheLanguageTheListsWereMadeIn) {
  LanguageManager::m_LangDict = {
      {"Eliminate 8 times total", "8 fois"}, {"Level", "Niveau"}, {"Easy Stage", "Facile"}};
  Restart();
  EXPECT_EQ(Goals::ClearGoals()[0].text, "8 fois");
  EXPECT_EQ(Goals::LevelGoals()[0].text, "Niveau 1");
  // After this the dictionary gives another word for "Level" and none for "Easy Stage". The old
  // texts can come only from the stored list.
  LanguageManager::m_LangDict = {{"Level", "Stufe"}};
  Restart();
  EXPECT_EQ(Goals::LevelGoals()[0].text, "Niveau 1");
  EXPECT_EQ(Goals::LevelGoals()[0].title, "Facile");
}

TEST_F(GoalsTest, ADamagedListIsMadeAgain) {
  eng::SettingsStore::Get().SetString(Goals::kClearKey, "{not json");
  EXPECT_EQ(Goals::CreateClearGoals().size(), 14u);
  EXPECT_EQ(Goals::StoredClearGoals().size(), 14u);
}

}  // namespace
