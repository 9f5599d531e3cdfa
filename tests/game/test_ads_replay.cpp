// Replay from the settings page of a triple-tile level goes through the interstitial: the house ad
// first, the restart when it is closed; with no ad to show the restart comes at once.
#include "pages/UISettingPageWindow.h"
#include "test_ads_support.h"
#include "test_triple_support.h"

namespace {

using adstest::json;

class ReplayAdTest : public triple::TripleTest {
 protected:
  void SetUp() override {
    TripleTest::SetUp();
    sdk::ResetStandInsForTests();
    sdk::RegisterStandInDriverCommands();
    profile = std::filesystem::temp_directory_path() / ("tm_replay_profile_" + std::to_string(::getpid()));
    eng::Paths::SetProfileDir(profile);
    gametest::WriteFile(adstest::SettingsFile("ads"), adstest::AdsSettings().dump());
    gametest::WriteFile(adstest::SettingsFile("build"), adstest::BuildSettings().dump());
    triple::WriteLayout(1, triple::FlatLayout({"Tile01", "Tile02", "Tile01"}));
  }
  void TearDown() override {
    TripleTest::TearDown();
    sdk::ResetStandInsForTests();
    std::filesystem::remove(adstest::SettingsFile("ads"));
    eng::Paths::ClearProfileDir();
    std::filesystem::remove_all(profile);
  }

  // A level with one tile in the row, and the settings page's replay pressed.
  std::shared_ptr<UITripleTileWindow> ReplayFromSettings() {
    auto w = Open(1);
    TapAndSettle(0);
    EXPECT_EQ(Row().size(), 1u);
    w->View->btn_Settings->onClick.Invoke();
    auto settings =
        std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
    EXPECT_TRUE(settings);
    if (settings) settings->View->btn_replayGame->onClick.Invoke();
    EXPECT_FALSE(UIManager::Find(typeid(UISettingPageWindow))) << "the page closes at once";
    return w;
  }

  std::filesystem::path profile;
};

TEST_F(ReplayAdTest, TheLevelRestartsWhenTheInterstitialIsClosed) {
  AdService::GetOrCreate()->Init();
  // The network is up at 0.5 s and a load takes 1 s, so an interstitial is ready at 1.5 s.
  triple::Seconds(1.6);
  auto w = ReplayFromSettings();
  triple::Seconds(0.2);
  json state = adstest::Drive(R"({"cmd":"state","of":"ads"})");
  EXPECT_EQ(state["showing"], "interstitial");
  EXPECT_EQ(state["placement"], "ReplayChallengeGame");
  EXPECT_EQ(Current(), w) << "the old level waits under the ad";
  // The ad came up 0.2 s after the request and counts down for 3 s, so its close button can be
  // tapped now.
  triple::Seconds(3);
  ASSERT_TRUE(adstest::TapClose());
  auto replayed = Current();
  ASSERT_TRUE(replayed && replayed != w);
  EXPECT_TRUE(Row().empty());
}

TEST_F(ReplayAdTest, WithNoFillTheLevelRestartsAtOnce) {
  // Set before Init, so the first load already comes back empty.
  adstest::Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
  AdService::GetOrCreate()->Init();
  triple::Seconds(1.6);
  auto w = ReplayFromSettings();
  // No time passes between the press and this check, so the restart did not wait for the clock.
  auto replayed = Current();
  ASSERT_TRUE(replayed && replayed != w);
  EXPECT_TRUE(Row().empty());
  EXPECT_FALSE(sdk::AdsNetwork::Get().Showing());
}

}  // namespace
