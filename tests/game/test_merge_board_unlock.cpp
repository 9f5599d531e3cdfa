// Opening closed containers: base ones by a tap, disposable ones by a rewarded ad.
#include "engine/device/Device.h"
#include "test_merge_board_support.h"

namespace mergetest {
namespace {

// Containers 0-3 open, 4 waiting, 5-7 closed, disposables 8 (waiting) and 9 (closed).
const std::vector<C> kBoard = {{Normal, {{3, 2}}}, {Normal, {}}, {Normal, {}}, {Normal, {}},   {WaitOpen, {}},
                               {Close, {}},        {Close, {}},  {Close, {}},  {WaitOpen, {}}, {Close, {}}};

class Unlocking : public MergeBoardTest {
 protected:
  // The rewarded ad: every request is kept, answered when the test says.
  std::vector<std::pair<std::string, std::function<void(bool)>>> requests;
  void SetUp() override {
    MergeBoardTest::SetUp();
    Lay(kBoard);
    Board()->rewardedAd = [this](const std::string& placement, std::function<void(bool)> result) {
      requests.push_back({placement, std::move(result)});
    };
  }
  void Answer(bool paid) {
    ASSERT_FALSE(requests.empty());
    auto r = requests.back().second;
    r(paid);
  }
};

TEST_F(Unlocking, ATapOpensAWaitingBaseContainerASecondLater) {
  Tap(4);
  EXPECT_TRUE(Logged("INFO: sound: play UnlockContainer"));
  EXPECT_TRUE(host->Called("HideGuideTip"));
  EXPECT_TRUE(host->Called("ActiveBtnSend"));
  EXPECT_FALSE(host->GetMaskStatus()) << "the mask closes while the cover slides";
  EXPECT_EQ(Container(5)->OverImageInnerIcon->sprite, Container(5)->BlackLockSprite)
      << "the next one to unlock";
  EXPECT_EQ(Container(6)->OverImageInnerIcon->sprite, Container(6)->GrayLockSprite);
  Seconds(0.98);
  EXPECT_EQ(Container(4)->GetStatusEnum(), WaitOpen);
  Seconds(0.04);
  EXPECT_EQ(Container(4)->GetStatusEnum(), Normal);
  EXPECT_FALSE(Container(4)->OverImage->node()->activeSelf());
  // Playable: the group of container 0 moves in.
  Tap(0);
  Seconds(0.3);
  Tap(4);
  Seconds(1);
  EXPECT_EQ(Text(GroupsOf(4)), Text({{3, 2}}));
}

TEST_F(Unlocking, InTheTutorialTheBaseUnlockMovesThePointer) {
  host->guide = 1;
  Tap(4);
  EXPECT_TRUE(host->Called("FingerMove5"));
  EXPECT_TRUE(Logged("INFO: tracker: event Tutorial3NextClk"));
  EXPECT_FALSE(host->Called("ActiveBtnSend"));
  EXPECT_FALSE(host->Called("HideGuideTip"));
}

// A waiting base container shows the yellow lock and the "+1" badge, whether it was stored waiting
// or a reached target has just made it so; a closed one shows neither.
TEST_F(Unlocking, AWaitingBaseContainerShowsTheYellowLockAndThePlusOne) {
  Container(5)->SetWaitOpenStatus();
  struct Case {
    const char* name;
    int container;
    bool waiting;
  };
  for (const Case& c :
       {Case{"stored waiting", 4, true}, Case{"made waiting", 5, true}, Case{"closed", 6, false}}) {
    SCOPED_TRACE(c.name);
    ContainerPieces* k = Container(c.container);
    EXPECT_EQ(k->GetStatusEnum(), c.waiting ? WaitOpen : Close);
    EXPECT_TRUE(k->OverImage->node()->activeSelf());
    EXPECT_EQ(k->OverImage->sprite, c.waiting ? k->OverBaseWaitOpenSprite : k->OverBaseSprite);
    EXPECT_EQ(k->OverImageInnerIcon->sprite, c.waiting ? k->YellowUnlockSprite : k->GrayLockSprite);
    EXPECT_EQ(k->OverImageInnerAdd1->node()->activeSelf(), c.waiting);
    EXPECT_FALSE(k->OverImageInnerVideo->node()->activeSelf()) << "no ad opens a base container";
  }
}

// A second tap while the cover still slides belongs to the same unlock: no second sound, no second
// unlock of the one behind, no second ad.
TEST_F(Unlocking, TapsOnASlidingCoverAreIgnored) {
  Tap(4);
  Seconds(0.5);
  Tap(4);
  EXPECT_EQ(Count("INFO: sound: play UnlockContainer"), 1);
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "ActiveBtnSend"), 1);
  EXPECT_FALSE(host->GetMaskStatus());
  Tap(8);
  Answer(true);
  Seconds(0.5);
  Tap(8);
  EXPECT_EQ(requests.size(), 1u) << "one ad for one container";
  Seconds(1);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);
}

TEST_F(Unlocking, WithoutAnAdNothingOpens) {
  eng::Network::SetOverride(true);
  Tap(8);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, "ClassicOpenDisposableContainer");
  EXPECT_TRUE(host->GetMaskStatus()) << "the mask stays on while the ad runs";
  Answer(false);
  EXPECT_TRUE(Logged("INFO: RewardAd Fail"));
  EXPECT_TRUE(Logged("INFO: toast: No ad is available right now. Please try again later."))
      << "the network is up: the ad is what is missing";
  eng::Network::SetOverride(std::nullopt);
  Seconds(2);
  EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen);
  EXPECT_EQ(Container(9)->GetStatusEnum(), Close);
  EXPECT_FALSE(host->Called("SetSlideContainerOrOrganizeBoardCount"));
}

// Disposable containers open one after the other; after the last the first comes again.
TEST_F(Unlocking, APaidAdOpensTheDisposableAndReadiesTheNextOne) {
  Tap(8);
  Answer(true);
  EXPECT_TRUE(Logged("INFO: sound: play UnlockContainer"));
  EXPECT_TRUE(host->Called("SetSlideContainerOrOrganizeBoardCount"));
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_EQ(Container(9)->GetStatusEnum(), WaitOpen);
  EXPECT_TRUE(Container(9)->OverImageInnerVideo->node()->activeSelf());
  EXPECT_TRUE(Container(9)->OverImageInnerAdd1->node()->activeSelf());
  EXPECT_FALSE(Container(9)->OverImageInnerIcon->node()->activeSelf());
  Seconds(1.05);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);
  Tap(9);
  Answer(true);
  Seconds(1.05);
  EXPECT_EQ(Container(9)->GetStatusEnum(), Normal);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal) << "open, not closed: left alone";
}

TEST_F(Unlocking, AnEmptiedDisposableContainerWaitsForTheNextAd) {
  Tap(8);
  Answer(true);
  Seconds(1.05);
  Tap(0);
  Seconds(0.3);
  Tap(8);
  Seconds(1);
  Tap(8);
  Seconds(0.3);
  Tap(1);
  Seconds(1.2);
  EXPECT_EQ(Text(GroupsOf(1)), Text({{3, 2}}));
  EXPECT_EQ(Text(GroupsOf(8)), Text({}));
  EXPECT_EQ(Container(8)->GetStatusEnum(), WaitOpen);
  EXPECT_TRUE(Container(8)->OverImage->node()->activeSelf());
  EXPECT_TRUE(Container(8)->OverImageInnerVideo->node()->activeSelf());
  EXPECT_EQ(BrokenRules(Board()), std::vector<std::string>{});
}

TEST_F(Unlocking, ATapOnAClosedContainerDoesNothing) {
  Tap(5);
  EXPECT_FALSE(Logged("INFO: sound: play UnlockContainer"));
  EXPECT_FALSE(host->GetMaskStatus());
  EXPECT_TRUE(requests.empty());
  Seconds(2);
  EXPECT_EQ(Container(5)->GetStatusEnum(), Close);
}

// An answer that comes after the screen is gone does nothing; one that comes for a container that is
// no longer waiting opens nothing more.
TEST_F(Unlocking, LateAdAnswersFindNothingToOpen) {
  Tap(8);
  Board()->OpenDisposableContainer(Container(8));
  Answer(true);
  EXPECT_EQ(Count("INFO: sound: play UnlockContainer"), 0);
  EXPECT_FALSE(host->Called("SetSlideContainerOrOrganizeBoardCount"));
  Seconds(1.1);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);

  Tap(9);
  auto late = requests.back().second;
  host.reset();
  Frames(1);
  late(true);
  late(false);
  EXPECT_FALSE(Logged("INFO: RewardAd Fail"));
  EXPECT_EQ(Chessboard::Current(), nullptr);
}

TEST_F(MergeBoardTest, WithAdsOffTheDisposableOpensAtOnce) {
  Lay(kBoard);
  Tap(8);
  EXPECT_TRUE(Logged("INFO: ads: rewarded ClassicOpenDisposableContainer (ads off)"));
  Seconds(1.05);
  EXPECT_EQ(Container(8)->GetStatusEnum(), Normal);
}

}  // namespace
}  // namespace mergetest
