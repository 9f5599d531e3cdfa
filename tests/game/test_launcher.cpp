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
