#include <gtest/gtest.h>

#include "app/GameLauncher.h"
#include "engine/store/SettingsStore.h"
#include "tests/game/GameTestSupport.h"

namespace {

struct SkinCase {
  const char* name;
  int firstMode;  // < 0: not stored
  int skinMode;   // < 0: not stored
  int tileSkin;   // < 0: not stored
  int expected;
};

}  // namespace

TEST(Launcher, RestoresTheStoredTileSkin) {
  const SkinCase cases[] = {
      {"nothing stored keeps the standard skin", -1, -1, -1, 1},
      {"skinMode counts only when firstMode is 1", 0, 2, -1, 1},
      {"firstMode 1 loads skinMode", 1, 2, -1, 2},
      {"firstMode 1 without skinMode reads it as 0", 1, -1, -1, 0},
      {"tileSkin wins over skinMode", 1, 2, 1, 1},
      {"tileSkin alone", -1, -1, 3, 3},
  };
  auto& store = eng::SettingsStore::Get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::ResetGame();
    GameLauncher::SkinMode = 1;
    if (c.firstMode >= 0) store.SetInt("firstMode", c.firstMode);
    if (c.skinMode >= 0) store.SetInt("skinMode", c.skinMode);
    if (c.tileSkin >= 0) store.SetInt("tileSkin", c.tileSkin);
    GameLauncher::RestoreSkinMode();
    EXPECT_EQ(GameLauncher::SkinMode, c.expected);
  }
  GameLauncher::SkinMode = 1;
  gametest::ResetGame();
}

// The loading text counts by the time gone by: 100 steps of 0.01 s end after 1 s even at 60 frames a
// second (a frame is longer than a step), 100 of 0.05 s after 5 s, and the text shows every value
// it passes on its way.
TEST(Launcher, LoadingCounterEndsOnTimeAtSixtyFrames) {
  struct Case {
    const char* name;
    bool firstOpen;
    double endsAt;
  } cases[] = {{"a later launch", true, 1.0}, {"the first launch", false, 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::ResetGame();
    if (c.firstOpen) eng::SettingsStore::Get().SetInt("firstOpen", 1);
    eng::Node* holder = eng::Engine::Get().root()->createChild("GameLauncher");
    auto* launcher = holder->add<GameLauncher>();
    launcher->loadingText = holder->createChild("tx_Loading")->add<eng::Text>();
    launcher->TextTweenFrom1To100();
    double t = 0;
    int last = launcher->currentValue;
    while (launcher->loadingText && t < 10) {
      gametest::Frame();
      t += eng::Engine::kFixedDt;
      EXPECT_GE(launcher->currentValue, last);
      last = launcher->currentValue;
    }
    EXPECT_NEAR(t, c.endsAt, 1.5 * eng::Engine::kFixedDt);
    EXPECT_EQ(eng::SettingsStore::Get().GetInt("firstOpen", 0), 1);
  }
  gametest::ResetGame();
}
