// The merge mode's combo display on the virtual clock.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "audio_text/SoundManager.h"
#include "engine/core/Template.h"
#include "engine/tween/Tween.h"
#include "merge/flow/ComboEffect.h"

namespace {

// Drives a ComboEffect on a hand-built node tree. The template starts inactive, so a test that
// finds the node active knows that Play showed it.
class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    eng::TweenManager::Get().KillAll();
    UserData::SetSoundEffectsOn(true);
    sound = SoundManager::GetOrCreate();
    auto t = eng::Templates::FromJson("combo", nlohmann::json::parse(R"({
      "name": "go_BatterEffect", "active": false, "children": [
        {"name": "bg", "image": {}},
        {"name": "Combo", "image": {}},
        {"name": "NumberOfBatter", "children": [{"name": "one", "image": {}}, {"name": "two", "image": {}}]}
      ]})"));
    eng::Node* n = eng::Templates::Instantiate(*t, eng::Engine::Get().root());
    combo = n->add<ComboEffect>();
  }
  void TearDown() override { gametest::ResetGame(); }
  SoundManager* sound = nullptr;
  ComboEffect* combo = nullptr;
};

TEST_F(ComboTest, DigitsAndSoundFollowTheCount) {
  struct Case {
    int count;
    const char* one;
    const char* two;  // nullptr: hidden
    GameAudio sound;
  };
  // A count of 0 shows as 1, and 250 is held to what two digits can show, 99. From 10 on the first
  // image takes the tens and the second the units: 12 gives combo_1 and combo_2. The sound stops
  // rising at Batter5, which 5, 12 and 250 share.
  const Case cases[] = {{0, "merge/combo_1", nullptr, GameAudio::Batter1},
                        {3, "merge/combo_3", nullptr, GameAudio::Batter3},
                        {5, "merge/combo_5", nullptr, GameAudio::Batter5},
                        {12, "merge/combo_1", "merge/combo_2", GameAudio::Batter5},
                        {250, "merge/combo_9", "merge/combo_9", GameAudio::Batter5}};
  for (const Case& c : cases) {
    // Emptied before the play, so that back() is this case's sound and not one left by the case
    // before.
    sound->playingAudioSources.clear();
    combo->Play(c.count);
    EXPECT_TRUE(combo->node()->activeSelf());
    EXPECT_EQ(combo->one->sprite, c.one) << c.count;
    EXPECT_EQ(combo->two->node()->activeSelf(), c.two != nullptr) << c.count;
    if (c.two) {
      EXPECT_EQ(combo->two->sprite, c.two);
    }
    ASSERT_FALSE(sound->playingAudioSources.empty());
    EXPECT_EQ(sound->playingAudioSources.back().soundInfo.gameAudio, c.sound) << c.count;
  }
}

TEST_F(ComboTest, TheTimelinePopsInAndEndsOffAt1Point05Seconds) {
  combo->Play(2);
  eng::Engine::Get().Advance(0.1);
  EXPECT_GT(combo->Combo->rt.scale.x, 1.0f) << "the caption pops from 1.4";
  eng::Engine::Get().Advance(0.3);  // 0.4 s: settled
  EXPECT_NEAR(combo->Combo->rt.scale.x, 1.f, 1e-3);
  EXPECT_NEAR(combo->NumberOfBatter->rt.scale.x, 1.f, 1e-3);
  // The advances add up to 0.1 + 0.3 + 0.62 = 1.02 s, just short of the end at 1.05 s: the caption
  // has no size left but the node is still active. The next 0.05 s reaches 1.07 s, past the end.
  eng::Engine::Get().Advance(0.62);  // 1.02 s: both have shrunk
  EXPECT_NEAR(combo->Combo->rt.scale.x, 0.f, 1e-3);
  EXPECT_TRUE(combo->node()->activeSelf());
  eng::Engine::Get().Advance(0.05);
  EXPECT_FALSE(combo->node()->activeSelf());
  EXPECT_FALSE(combo->one->node()->activeSelf());
}

}  // namespace
