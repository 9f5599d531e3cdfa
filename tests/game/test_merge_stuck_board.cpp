// No merge board without a way on: when nothing can move, combine or be dealt and no rewarded ad can
// be had, a banner says so and offers to play the level again; once an ad is ready it offers to
// organize. The ads are the real service over the house-ad stand-in, steered as the driver steers it.
#include "test_ads_support.h"
#include "test_merge_flow_support.h"

namespace mergeflow {
namespace {

using adstest::Drive;

constexpr const char* kStuck = "spr_Bg/Feet/go_StuckBanner/";

// Every open container Full, the rest closed, the first extra container waiting for its ad.
std::vector<C> Jammed() {
  return {
      {Full, {{3, 5}, {4, 5}}}, {Full, {{2, 4}, {5, 6}}}, {Full, {{4, 3}, {3, 7}}}, {Full, {{1, 5}, {2, 5}}}};
}

class StuckBoardTest : public MergeFlowTest {
 protected:
  void SetUp() override {
    MergeFlowTest::SetUp();
    sdk::ResetStandInsForTests();
    sdk::RegisterStandInDriverCommands();
    gametest::WriteFile(adstest::SettingsFile("ads"), adstest::AdsSettings().dump());
    gametest::WriteFile(adstest::SettingsFile("build"), adstest::BuildSettings().dump());
    AdService::DestroyInstance();
  }
  void TearDown() override {
    for (const char* name : {"ads", "build"}) std::filesystem::remove(adstest::SettingsFile(name));
    sdk::ResetStandInsForTests();
    MergeFlowTest::TearDown();
  }

 public:
  // The ads service started with loads filling at that rate.
  static void StartAds(double fill) {
    Drive(nlohmann::json{{"cmd", "set"}, {"what", "ads"}, {"value", {{"fill", fill}}}}.dump());
    AdService* ads = AdService::GetOrCreate();
    ads->Init();
    Seconds(1.6);
    ASSERT_TRUE(ads->adManager && ads->adManager->initialized);
    ASSERT_EQ(ads->RewardedAvailable(), fill > 0);
  }
  // Loads fill again; the retry under way loads a rewarded ad.
  static void FillAgain() {
    Drive(R"({"cmd":"set","what":"ads","value":{"fill":1}})");
    for (int i = 0; i < 140 && !AdService::GetOrCreate()->RewardedAvailable(); ++i) Seconds(0.5);
    ASSERT_TRUE(AdService::GetOrCreate()->RewardedAvailable());
  }
  static eng::Node* Part(const std::string& path) { return Window()->UIGo()->find(kStuck + path); }
  static bool BannerShown() { return Shown(View()->go_StuckBanner); }
  static std::string BannerText() { return Part("tx_StuckBanner")->get<eng::Text>()->text; }
  static std::string ButtonText() { return Part("btn_StuckBanner/tx_StuckAction")->get<eng::Text>()->text; }
  static nlohmann::json Stuck() { return State()["stuck"]; }
};

TEST_F(StuckBoardTest, AJammedBoardWithNoAdShowsTheBannerAndItsReplayStartsTheLevelAgain) {
  StartAds(0);
  auto old = OpenLevel(Jammed(), 5, 7, 320);
  ASSERT_FALSE(View()->btn_Send->interactable);
  ASSERT_FALSE(View()->btn_Composition->interactable);
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(Stuck(), "replay");
  EXPECT_EQ(BannerText(), "No moves left on this board. Start the level again?");
  EXPECT_EQ(ButtonText(), "Play again");
  EXPECT_FALSE(Shown(Part("btn_StuckBanner/spr_AdBadge"))) << "a replay costs no ad";
  // Taps elsewhere still reach the board and the buttons: a container lifts its group.
  TapContainer(0);
  EXPECT_TRUE(Board()->currentSelectedGroup);
  TapContainer(0);
  Seconds(0.5);

  // Named before the tap: what the tap starts may build the next banner at once.
  eng::Node* banner = Part("btn_StuckBanner");
  EXPECT_EQ(TapNode(banner), banner);
  EXPECT_EQ(Sounds().back(), "ButtonClick");
  Seconds(1.5);
  ASSERT_TRUE(Window());
  EXPECT_NE(Window(), old) << "a fresh window plays the level";
  EXPECT_EQ(Nav()->TopWindow(), Window());
  EXPECT_EQ(TargetsOf(Stored()), (Targets{5, 10, 5, 0, 0, false}));
  EXPECT_EQ(Model().currentTarget, 5);
  EXPECT_EQ(ScoreShown(), "0");
  // The level's random opening: every base container that starts open holds a group to play with.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Container(i)->GetStatusEnum(), Normal) << i;
  EXPECT_TRUE(View()->btn_Send->interactable);
  EXPECT_FALSE(BannerShown());
  EXPECT_TRUE(Stuck().is_null());
}

TEST_F(StuckBoardTest, WhenAnAdBecomesReadyTheBannerOffersToOrganizeAndGoesOnceItHas) {
  StartAds(0);
  OpenLevel(Jammed(), 5, 7, 320);
  ASSERT_EQ(Stuck(), "replay");
  FillAgain();
  Frames(1);
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(Stuck(), "organize");
  EXPECT_EQ(BannerText(), "No moves left on this board. Watch an ad to organize it?");
  EXPECT_EQ(ButtonText(), "Organize");
  EXPECT_TRUE(Shown(Part("btn_StuckBanner/spr_AdBadge")));

  eng::Log::TakeLines();
  TapNode(Part("btn_StuckBanner"));
  EXPECT_EQ(Sounds().back(), "OrganizeBoard");
  Seconds(0.2);
  EXPECT_EQ(Drive(R"({"cmd":"state","of":"ads"})")["placement"], "ClassicOrganizeBoard");
  Seconds(5.0);
  ASSERT_TRUE(adstest::TapClose());
  Frames(1);
  EXPECT_FALSE(BannerShown()) << "the organize under way is a way on";
  Seconds(3.0);
  EXPECT_FALSE(Board()->Stuck());
  EXPECT_FALSE(BannerShown());
  EXPECT_TRUE(View()->btn_Send->interactable);
}

// The banner is for a board with no way on at all: any one way left keeps it away.
TEST_F(StuckBoardTest, AnyWayOnLeftKeepsTheBannerAway) {
  struct Case {
    const char* name;
    std::vector<C> board;
    double fill;
    bool banner;
  };
  std::vector<C> withNormal = Jammed(), withActive = Jammed(), withWaitingBase = Jammed();
  withNormal[3] = {Normal, {{1, 5}, {2, 4}}};
  withActive[3] = {Active, {{2, 10}}};
  withWaitingBase.push_back({WaitOpen, {}});  // base container 4 opens for a tap
  const Case cases[] = {
      {"nothing left", Jammed(), 0, true},
      {"a container to deal to and move onto", withNormal, 0, false},
      {"a container to combine", withActive, 0, false},
      {"a base container waiting for a tap", withWaitingBase, 0, false},
      {"an ad for organizing or the extra container", Jammed(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdService::DestroyInstance();
    sdk::ResetStandInsForTests();
    sdk::RegisterStandInDriverCommands();
    StartAds(c.fill);
    OpenLevel(c.board, 5, 7, 0);
    Seconds(1.0);
    EXPECT_EQ(BannerShown(), c.banner);
    EXPECT_EQ(Board()->Stuck(), c.banner || c.fill > 0);
    UIManager::CloseUI<UICompositingModeWindow>();
    Nav()->Pop();
  }
}

}  // namespace
}  // namespace mergeflow
