// The back key as a player meets it: every pop-up, window, overlay and ad state of both modes and the
// home page, in one table, each pressed through the driver's "key" command on the virtual clock, with
// the stand-in ads network behind the game. Each row says what the driver names as the key's taker and
// what the key did: the topmost thing answers, nothing under it hears the key, and a level is never
// left by it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/GameContext.h"
#include "engine/core/Focus.h"
#include "home/InGameScene.h"
#include "home/UIHomePageWindow.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "pages/UISettingPageWindow.h"
#include "test_ads_support.h"
#include "test_merge_board_support.h"
#include "test_triple_support.h"
#include "ui/EvaluateController.h"
#include "ui/UINavigation.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/UIRankWindow.h"
#include "wallet/WalletBridge.h"

namespace {

using adstest::Drive;
using adstest::Seconds;

// Runs a table of game states through one test body: a row's arrange brings the game to a state,
// the body presses Escape through the driver and compares the taker it names, and the row's check
// looks at the result. The fixture starts the whole game on the home page and carries what arrange
// saves for check, such as the opened window and the ad callbacks' results. Arrange has to succeed
// before a key is pressed, and a frame runs before check. A last test uses the same fixture
// without the table, to leave a level while a pop-up is open.
class BackKeyGame;

// Both functions get the running fixture as an argument instead of capturing it, since the rows
// exist before any fixture does. They are not members of it, which is why the fixture's helpers
// and saved state are public.
struct BackCase {
  const char* id;
  // Brings the game to the state, as a player (or the game's own timers) would.
  std::function<void(BackKeyGame&)> arrange;
  // The end of the path the driver names as the key's taker; null: the page below.
  const char* took;
  // What the key did, checked after the presses and a frame.
  std::function<void(BackKeyGame&)> check;
  // With 2, the second key follows with no time in between, so it meets whatever the first one
  // left, such as a page still closing. A named taker is compared for the first press only.
  int presses = 1;
};

// GoogleTest finds this by its name and the argument's type; without it a failing row would be
// printed as raw bytes instead of its id.
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.id; }

// A fresh game with the stand-ins' ads behind it, on the home page with the wallet overlay in.
class BackKeyGame : public adstest::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    // Small levels: three of a kind twice, on levels 0, 1 and 3.
    for (int level : {0, 1, 3})
      triple::WriteLayout(level,
                          triple::FlatLayout({"Tile01", "Tile01", "Tile01", "Tile02", "Tile02", "Tile02"}));
    gametest::WriteFile(
        gametest::DataDir() / "Datas" / "tileSkins.json",
        gametest::ReadText(std::filesystem::path(TM_SOURCE_DATA_DIR) / "Datas" / "tileSkins.json"));
    gametest::UseLanguage("en");
    // Comes after the base SetUp, whose Clean resets GameLauncher.
    GameLauncher::SkinMode = 1;
    StartTracker();
    StartInGameScene();
    // These three flags keep the privacy panel, the tile tutorial and the rating dialog out of the
    // way. A row that is about one of them flips its flag itself.
    UserData::SetPrivacyAccepted(true);
    UserData::SetNeedTileTutorial(false);
    UserData::SetHasRated(true);
    StartAds();
    Seconds(1.0);  // the wallet overlay is in over the home page
    eng::Log::TakeLines();
  }
  void TearDown() override {
    eng::Focus::Get().Reset();
    AdsFixture::TearDown();
  }

 public:
  static eng::Node* Root() { return eng::Engine::Get().root(); }
  static UINavigationController* Nav() { return UINavigation::Get().CurNavigationController(); }
  // The lookup is by the exact type W, so the unchecked cast fits what it finds. A null result
  // stays null, which the rows use as "not open".
  template <class W>
  static std::shared_ptr<W> Open() {
    return std::static_pointer_cast<W>(UIManager::Find(typeid(W)));
  }
  static std::shared_ptr<UITripleTileWindow> Level() { return Open<UITripleTileWindow>(); }
  static std::shared_ptr<UICompositingModeWindow> Merge() { return Open<UICompositingModeWindow>(); }
  static std::shared_ptr<UIWalletWindow> Wallet() { return Open<UIWalletWindow>(); }
  static std::shared_ptr<UISettingPageWindow> Settings() { return Open<UISettingPageWindow>(); }
  static std::shared_ptr<UIHomePageWindow> Home() { return Open<UIHomePageWindow>(); }
  // With no wallet window open the answer is false, the same as for a pop-up that is not showing.
  static bool Popup(const std::string& name) {
    auto w = Wallet();
    if (!w) return false;
    auto p = w->VisiblePopups();
    return std::find(p.begin(), p.end(), name) != p.end();
  }
  // A null window is never on top. The settings page does not count as the top window: a level
  // stays on top by this measure while the page is open over it, so LevelAsItWas checks for the
  // page separately.
  static bool OnTop(const std::shared_ptr<UIBaseWindow>& w) { return w && Nav()->TopWindow() == w; }
  static eng::Node* Ad() { return sdk::AdsNetwork::Get().HouseAdNode(); }
  // Taps the middle of the node through the input system instead of invoking a handler. A local
  // rect at (10, 20) of size 100 by 40 gives the point (60, 40), which canvasMatrix then maps to
  // the canvas.
  static void TapNode(const eng::Node* n) {
    ASSERT_TRUE(n);
    eng::Rect r = n->localRect();
    eng::Input::Get().Tap(Root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  // The null check has to come before b->node(). A failed ASSERT returns from this helper only;
  // the caller runs on, and the test body stops later by asking HasFatalFailure.
  static void TapButton(const eng::Button* b) {
    ASSERT_TRUE(b);
    TapNode(b->node());
  }

  // A triple-tile level opened by the home page's Classic button, its banner gone.
  void StartClassic(int level = 1) {
    // Set before the tap, so that the button opens this level. SetUp writes small layouts for
    // levels 0, 1 and 3 only.
    UserData::SetClassicLevel(level);
    TapButton(Home()->View->btn_Classic);
    Seconds(1.5);
    // Keeps the old window alive as well as known: while this pointer is held, a replacement can't
    // get the same address, so comparing pointers reliably tells a fresh window from the old one.
    level_ = Level();
    ASSERT_TRUE(OnTop(level_));
  }
  // A merge level that is not the first game, opened by the home page's Mystery button.
  void StartMerge() {
    UserData::SetGameClassicData(std::make_shared<GameClassicData>(mergetest::Record({})));
    StartFirstMerge();
  }
  // Opens the mode without storing a record, so the tutorial of the first game runs. StartMerge
  // stores one first and then comes through here.
  void StartFirstMerge() {
    TapButton(Home()->View->btn_Mystery);
    Seconds(2.0);
    merge_ = Merge();
    ASSERT_TRUE(OnTop(merge_));
  }
  void OpenSettingsFrom(eng::Button* b) {
    TapButton(b);
    Seconds(0.35);
    ASSERT_TRUE(Settings());
  }
  // The level the row opened is still the one open, with no settings page over it.
  void LevelAsItWas() const {
    EXPECT_TRUE(OnTop(level_)) << "the same level is open";
    EXPECT_FALSE(Settings()) << "no settings page";
  }

  std::shared_ptr<UITripleTileWindow> level_;
  // The merge window that was opened first, kept for the same comparison as level_.
  std::shared_ptr<UICompositingModeWindow> merge_;
  // Counts the interstitial's finished callbacks: 0 while the ad is still up, 1 once it has been
  // closed, and more would mean it answered twice.
  int adFinished = 0;
  // One entry for each answer of a rewarded ad, holding whether it paid; empty means it has not
  // answered yet.
  std::vector<bool> adPaid;
  std::vector<int> rowBefore;
};

// The parameter is added here and not in BackKeyGame, so that a plain TEST_F can use the same
// fixture without a row.
class BackKeyTest : public BackKeyGame, public ::testing::WithParamInterface<BackCase> {};

// Takes the tile indexes in slot order, so comparing two results shows a tile added, lost or
// moved. Plain numbers stay valid even if the tiles are gone by then.
std::vector<int> RowOf(const std::shared_ptr<UITripleTileWindow>& w) {
  std::vector<int> out;
  for (TripleTile* t : w->Board()->currentCollectionSlots) out.push_back(t->index);
  return out;
}

// A row for something opened over a level that the key closes, leaving the level as it was.
BackCase ClosesOverALevel(const char* id, const std::function<void(BackKeyGame&)>& open,
                          const std::function<bool()>& shows, const char* took) {
  // The lambdas capture open and shows by value, because the row outlives the references passed
  // in.
  return {id,
          [open, shows](BackKeyGame& t) {
            t.StartClassic();
            open(t);
            // Asserted before the key, so that the same question answered with false in check is a
            // change and not a pop-up that never opened.
            ASSERT_TRUE(shows());
          },
          took,
          [shows](BackKeyGame& t) {
            EXPECT_FALSE(shows());
            t.LevelAsItWas();
          }};
}

// The table is built before any test runs, so everything that touches the game stays inside the
// lambdas. Where took ends in a button, the key acts as that button; where it ends in a panel, an
// overlay or the ad itself, the key is swallowed and the state must stay as it was.
const BackCase kCases[] = {
    // --- The home page. ---
    {"HomeWithNothingOpenDoesNothing", [](BackKeyGame&) {}, nullptr,
     [](BackKeyGame&) {
       EXPECT_EQ(BackKeyGame::Nav()->Count(), 1);
       EXPECT_EQ(BackKeyGame::Home()->WindowStatus, UIWindowStatus::Shown);
       EXPECT_FALSE(BackKeyGame::Settings());
     }},
    {"HomeSettingsPageCloses",
     [](BackKeyGame& t) { t.OpenSettingsFrom(BackKeyGame::Home()->View->btn_setting); },
     "PopupContainer/Head/btn_closeUISettingPageWindow",
     [](BackKeyGame&) {
       Seconds(0.3);
       EXPECT_FALSE(BackKeyGame::Settings());
       EXPECT_EQ(BackKeyGame::Nav()->Count(), 1);
     }},
    // --- A triple-tile level. ---
    {"LevelWithNothingOpenOpensTheSettingsPage", [](BackKeyGame& t) { t.StartClassic(); }, nullptr,
     [](BackKeyGame& t) {
       ASSERT_TRUE(BackKeyGame::Settings()) << "the pause a player expects";
       // The page remembers the window it was opened over, which has to be the level and not the
       // home page below it.
       EXPECT_EQ(BackKeyGame::Settings()->currentUIBaseWindow, t.level_);
       EXPECT_TRUE(BackKeyGame::OnTop(t.level_)) << "the level is not left";
     }},
    {"SettingsPageClosesAndAKeyWhileItShrinksIsItsToo",
     [](BackKeyGame& t) {
       t.StartClassic();
       t.OpenSettingsFrom(t.level_->View->btn_Settings);
     },
     "PopupContainer/Head/btn_closeUISettingPageWindow",
     [](BackKeyGame& t) {
       // Enough time for the page to finish closing. Had the second key slipped through to the
       // level, it would have opened the page again, and LevelAsItWas would find it.
       Seconds(0.3);
       t.LevelAsItWas();
     },
     2},
    {"SettingsSecondPanelGoesBackToTheFirst",
     [](BackKeyGame& t) {
       t.StartClassic();
       t.OpenSettingsFrom(t.level_->View->btn_Settings);
       BackKeyGame::TapButton(BackKeyGame::Settings()->View->btn_MoreSetting);
     },
     "PopupContainer/Head/btn_BackToMainPanel",
     [](BackKeyGame&) {
       ASSERT_TRUE(BackKeyGame::Settings());
       // Page still open and first panel showing: the key went one step back instead of closing
       // everything.
       EXPECT_TRUE(BackKeyGame::Settings()->View->go_MainPanel->activeInHierarchy());
     }},
    ClosesOverALevel(
        "WithdrawalPopUpCloses",
        [](BackKeyGame&) { BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_Withdrawal); },
        [] { return BackKeyGame::Popup("withdrawal"); }, "go_PassLevelPanel/btn_ClosePassLevel"),
    ClosesOverALevel(
        "BonusPopUpIsGivenUp", [](BackKeyGame&) { WalletBridge::Get().OnAmountTilesEliminated(); },
        [] { return BackKeyGame::Popup("bonus"); }, "go_CongratulationsPanel/btn_CongratulationsOfGiveUp"),
    ClosesOverALevel(
        "LuckyChestIsGivenUp",
        [](BackKeyGame&) { BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_LuckChest); },
        [] { return BackKeyGame::Popup("chest"); }, "go_ChestPanel/btn_GiveUp"),
    {"AdPopUpOfTheTwelfthEliminationSwallowsIt",
     [](BackKeyGame& t) {
       t.StartClassic(3);
       // One short of the interval, so the single elimination on the next line is the one that
       // brings up the ad pop-up.
       BackKeyGame::Wallet()->model->eliminationsSinceAd = UIWalletWindow::kAdInterval - 1;
       WalletBridge::Get().OnTilesEliminated({0, 0, 0});
       ASSERT_TRUE(BackKeyGame::Popup("ad"));
     },
     "UIWalletWindow/go_Clear12Pop",
     [](BackKeyGame& t) {
       EXPECT_TRUE(BackKeyGame::Popup("ad")) << "it ends on its own, with its ad";
       EXPECT_FALSE(BackKeyGame::Ad()) << "and the key did not choose a way out";
       t.LevelAsItWas();
     },
     2},
    {"RevivePanelDeclinesAndTheFailedPanelFollows",
     [](BackKeyGame& t) {
       t.StartClassic();
       // Shown directly with the level's own callbacks, so the row need not play the level to a
       // loss.
       WalletBridge::Get().ShowRevivePanel(t.level_->Callbacks());
       ASSERT_TRUE(BackKeyGame::Popup("revive"));
     },
     "go_RevivePanel/btn_ReviveClose",
     [](BackKeyGame& t) {
       EXPECT_FALSE(BackKeyGame::Popup("revive"));
       EXPECT_TRUE(BackKeyGame::Popup("failed"));
       // Declining only moves on to the failed panel; the level window is replaced later, when
       // that panel's continue is taken, as the next row checks.
       t.LevelAsItWas();
     }},
    {"FailedPanelContinuesWithTheLevelPlayedAgain",
     [](BackKeyGame& t) {
       t.StartClassic();
       WalletBridge::Get().ShowFailedPanel(t.level_->Callbacks());
       ASSERT_TRUE(BackKeyGame::Popup("failed"));
     },
     "go_FailedPanel/btn_FailedContinue",
     [](BackKeyGame& t) {
       auto again = BackKeyGame::Level();
       ASSERT_TRUE(again);
       EXPECT_NE(again, t.level_) << "a fresh window";
       EXPECT_TRUE(BackKeyGame::OnTop(again));
       EXPECT_EQ(again->GetLevelIndex(), 1);
       EXPECT_FALSE(BackKeyGame::Popup("failed"));
     }},
    ClosesOverALevel(
        "GoalsWindowCloses",
        [](BackKeyGame&) { BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_Missions); },
        [] { return bool(BackKeyGame::Open<UIGoalsWindow>()); }, "UIGoalsWindow/go_GoalsPanel/btn_Close"),
    ClosesOverALevel(
        "RankWindowCloses",
        [](BackKeyGame&) { BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_Rank); },
        [] { return bool(BackKeyGame::Open<UIRankWindow>()); }, "UIRankWindow/go_RankPanel/btn_Close"),
    {"PropPopUpCloses",
     [](BackKeyGame& t) {
       t.StartClassic();
       BackKeyGame::TapButton(t.level_->View->btn_Shuffle);
       // This pop-up is part of the level's own view and not one of the wallet's, so Popup() can't
       // be asked about it.
       ASSERT_TRUE(t.level_->View->go_PropPop->activeSelf());
     },
     "go_PropPanel/btn_ClosePropPop",
     [](BackKeyGame& t) {
       EXPECT_FALSE(t.level_->View->go_PropPop->activeSelf());
       EXPECT_EQ(BackKeyGame::Wallet()->WindowStatus, UIWindowStatus::Shown) << "the wallet is back";
       t.LevelAsItWas();
     }},
    {"CompletedLevelPopUpWaitsForTheNextLevel",
     [](BackKeyGame& t) {
       t.StartClassic();
       t.level_->OnLevelCompleted();
     },
     "UITripleTileWindow/go_CompletelyPop",
     [](BackKeyGame& t) {
       EXPECT_TRUE(t.level_->View->go_CompletelyPop->activeSelf());
       t.LevelAsItWas();
     }},
    {"PrivacyPanelWaitsForTheChoice",
     [](BackKeyGame& t) {
       // Has to be cleared before the level opens, since SetUp accepted the policy.
       UserData::SetPrivacyAccepted(false);
       t.StartClassic();
     },
     "UITripleTileWindow/go_PrivacyPolicy",
     [](BackKeyGame& t) {
       EXPECT_TRUE(t.level_->View->go_PrivacyPolicy->activeSelf());
       EXPECT_FALSE(eng::Engine::Get().quitRequested()) << "closing it would quit";
       t.LevelAsItWas();
     }},
    {"TutorialStepSwallowsIt",
     [](BackKeyGame& t) {
       UserData::SetNeedTileTutorial(true);
       t.StartClassic(0);
       ASSERT_TRUE(t.level_->View->go_BeginnerGuide->activeSelf());
     },
     "UITripleTileWindow/go_BeginnerGuide",
     [](BackKeyGame& t) {
       EXPECT_TRUE(t.level_->View->go_BeginnerGuide->activeSelf());
       t.LevelAsItWas();
     }},
    {"PopUpOverTheTutorialTakesItFirst",
     [](BackKeyGame& t) {
       UserData::SetNeedTileTutorial(true);
       t.StartClassic(0);
       // The tutorial step swallows keys when it is on top, as the row before shows, so this
       // pop-up has to be asked ahead of it.
       BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_Withdrawal);
       ASSERT_TRUE(BackKeyGame::Popup("withdrawal"));
     },
     "go_PassLevelPanel/btn_ClosePassLevel",
     [](BackKeyGame& t) {
       EXPECT_FALSE(BackKeyGame::Popup("withdrawal"));
       EXPECT_TRUE(t.level_->View->go_BeginnerGuide->activeSelf()) << "the tutorial goes on";
       t.LevelAsItWas();
     }},
    {"RatingDialogCloses",
     [](BackKeyGame& t) {
       t.StartClassic();
       UserData::SetHasRated(false);
       GameContext::GetOrCreate()->ShowRatingDialog();
     },
     "go_Dialog/closeButton",
     [](BackKeyGame& t) {
       EXPECT_FALSE(EvaluateController::Instance()->IsShowing());
       // Cleared before the dialog was shown, so finding it true means it was set again since.
       EXPECT_TRUE(UserData::HasRated());
       t.LevelAsItWas();
     }},
    {"LoadingOverlaySwallowsIt",
     [](BackKeyGame& t) {
       t.StartClassic();
       GameContext::Instance()->gameLoading->ShowLoading();
     },
     "GameContextScreen/go_GameLoading",
     [](BackKeyGame& t) {
       EXPECT_TRUE(adstest::LoadingShown());
       t.LevelAsItWas();
     }},
    // --- Ads over a level. ---
    {"InterstitialCountingDownKeepsIt",
     [](BackKeyGame& t) {
       t.StartClassic();
       AdService::GetOrCreate()->ShowInterstitial("DriverRequest", [&t] { ++t.adFinished; });
       // The ad appears after 0.2 s, so the keys arrive about 0.3 s into its 3 s countdown.
       Seconds(0.5);
       ASSERT_TRUE(BackKeyGame::Ad());
     },
     "SdkServices/UIHouseAd",
     [](BackKeyGame& t) {
       EXPECT_TRUE(BackKeyGame::Ad());
       EXPECT_EQ(t.adFinished, 0);
       t.LevelAsItWas();
     },
     2},
    {"InterstitialClosesOnceItsCloseButtonShows",
     [](BackKeyGame& t) {
       t.StartClassic();
       AdService::GetOrCreate()->ShowInterstitial("DriverRequest", [&t] { ++t.adFinished; });
       // 0.2 s to appear and 3 s of countdown end at 3.2 s, which leaves 0.3 s to spare for the
       // close button.
       Seconds(3.5);
     },
     "UIHouseAd/btn_CloseAd",
     [](BackKeyGame& t) {
       EXPECT_FALSE(BackKeyGame::Ad());
       EXPECT_EQ(t.adFinished, 1) << "answered as its close button answers";
       t.LevelAsItWas();
     }},
    {"RewardedAdKeepsTwoKeysAndTheLevelAsItWas",
     [](BackKeyGame& t) {
       t.StartClassic();
       // Puts a tile in the row first; with an empty row, a restarted level would look the same as
       // an untouched one.
       BackKeyGame::TapNode(t.level_->Board()->allTripleTileOfPiece.at(0)->node());
       Seconds(0.5);
       t.rowBefore = RowOf(t.level_);
       AdService::GetOrCreate()->ShowRewarded("DriverRequest", [&t](bool paid) { t.adPaid.push_back(paid); });
       // About 0.8 s into the rewarded ad's 5 s countdown, well before it could be closed.
       Seconds(1.0);
       ASSERT_TRUE(BackKeyGame::Ad());
     },
     "SdkServices/UIHouseAd",
     [](BackKeyGame& t) {
       EXPECT_TRUE(BackKeyGame::Ad());
       EXPECT_TRUE(t.adPaid.empty());
       EXPECT_EQ(RowOf(t.level_), t.rowBefore);
       t.LevelAsItWas();
     },
     2},
    {"AdOverAPopUpTakesItAndThePopUpStays",
     [](BackKeyGame& t) {
       t.StartClassic();
       // The pop-up is opened before the ad is requested, so the ad ends up above it and both are
       // there when the key comes.
       BackKeyGame::TapButton(BackKeyGame::Wallet()->View->btn_Withdrawal);
       AdService::GetOrCreate()->ShowInterstitial("DriverRequest", [&t] { ++t.adFinished; });
       Seconds(0.5);
     },
     "SdkServices/UIHouseAd",
     [](BackKeyGame& t) {
       EXPECT_TRUE(BackKeyGame::Ad());
       EXPECT_TRUE(BackKeyGame::Popup("withdrawal"));
       t.LevelAsItWas();
     }},
    // --- A merge level. ---
    {"MergeLevelWithNothingOpenOpensTheSettingsPage", [](BackKeyGame& t) { t.StartMerge(); }, nullptr,
     [](BackKeyGame& t) {
       ASSERT_TRUE(BackKeyGame::Settings());
       EXPECT_EQ(BackKeyGame::Settings()->currentUIBaseWindow, t.merge_);
       EXPECT_TRUE(BackKeyGame::OnTop(t.merge_));
     }},
    {"MergeWonPanelTakesItsOk",
     [](BackKeyGame& t) {
       t.StartMerge();
       t.merge_->PassLevel();
       UserData::SetHasRated(true);
       // A rating dialog left showing could take the key ahead of the won panel, so it is hidden
       // if there is one.
       if (auto* dialog = EvaluateController::Instance()) dialog->Hide();
     },
     "go_CongratulationsPanel/btn_OkButton",
     [](BackKeyGame& t) {
       auto next = BackKeyGame::Merge();
       ASSERT_TRUE(next);
       EXPECT_NE(next, t.merge_) << "the next level's window";
       EXPECT_TRUE(BackKeyGame::OnTop(next));
     }},
    {"MergeFirstGameKeepsItsTutorial", [](BackKeyGame& t) { t.StartFirstMerge(); }, nullptr,
     [](BackKeyGame& t) {
       // The driver names no taker here, just as for a level that opens its settings page, so only
       // this check tells the two apart.
       EXPECT_FALSE(BackKeyGame::Settings()) << "the tutorial's settings button does not respond";
       EXPECT_TRUE(BackKeyGame::OnTop(t.merge_));
     }},
};

TEST_P(BackKeyTest, TheKeyGoesToWhatIsOnTopAndOnlyThere) {
  const BackCase& c = GetParam();
  c.arrange(*this);
  // An ASSERT that fails inside arrange leaves only the lambda or helper it is in. Without this
  // line the keys would be pressed in a state that was never reached.
  if (HasFatalFailure()) return;
  for (int i = 0; i < c.presses; ++i) {
    auto a = Drive(R"({"cmd":"key","key":"Escape"})");
    ASSERT_TRUE(a["ok"].get<bool>());
    if (!c.took) {
      // A row without a taker expects null for every press, not just the first.
      EXPECT_TRUE(a["took"].is_null()) << a["took"];
    } else if (i == 0) {
      ASSERT_TRUE(a["took"].is_string()) << "expected " << c.took;
      const std::string took = a["took"];
      // Only the end of the path is compared, so the row need not spell out the parents above it.
      EXPECT_TRUE(took.ends_with(c.took)) << took;
    }
  }
  // Gives the game one frame to carry out what the key set off before the result is looked at.
  gametest::Frame();
  c.check(*this);
}

// The ids become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryState, BackKeyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BackCase>& info) { return info.param.id; });

}  // namespace

namespace {

// The game's own timers may open a pop-up under the settings page (a failed level's revive panel, a
// bonus, the ad pop-up of the twelfth elimination); leaving by the page's Home takes it away, and the
// elimination the ad pop-up held is paid, without its ad.
TEST_F(BackKeyGame, LeavingALevelLeavesNoPopUpOnTheHomePage) {
  struct Case {
    const char* name;
    std::function<void(BackKeyGame&)> open;
    const char* popup;
  };
  const Case cases[] = {
      {"revive", [](BackKeyGame& t) { WalletBridge::Get().ShowRevivePanel(t.level_->Callbacks()); },
       "revive"},
      {"failed", [](BackKeyGame& t) { WalletBridge::Get().ShowFailedPanel(t.level_->Callbacks()); },
       "failed"},
      {"bonus", [](BackKeyGame&) { WalletBridge::Get().OnAmountTilesEliminated(); }, "bonus"},
      {"ad",
       [](BackKeyGame&) {
         BackKeyGame::Wallet()->model->eliminationsSinceAd = UIWalletWindow::kAdInterval - 1;
         WalletBridge::Get().OnTilesEliminated({0, 0, 0});
       },
       "ad"},
  };
  // All four cases run in one game, each starting from the home page the one before returned to,
  // so a case that fails to get home also upsets those after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartClassic(3);
    OpenSettingsFrom(level_->View->btn_Settings);
    // Read before the pop-up opens, so the difference below covers everything paid from the
    // elimination on.
    const float cashBefore = Wallet()->model->trueColorData->cashBalance;
    // The settings page is already open at this point, so the pop-up arrives while the player is
    // in it, as one opened by a timer would.
    c.open(*this);
    ASSERT_TRUE(Popup(c.popup));
    TapButton(Settings()->View->btn_BackHome);
    EXPECT_EQ(Nav()->Count(), 1) << "home";
    // The message calls front() only when the check fails, that is, when the list has at least one
    // entry.
    EXPECT_TRUE(Wallet()->VisiblePopups().empty()) << Wallet()->VisiblePopups().front();
    // Far longer than the 0.2 s an ad needs to appear, so one requested on the way out would be
    // showing by now.
    Seconds(3.0);
    EXPECT_FALSE(Ad()) << "no ad comes after the level is left";
    EXPECT_TRUE(Wallet()->VisiblePopups().empty());
    const float paid = Wallet()->model->trueColorData->cashBalance - cashBefore;
    // Made a std::string because == on two char pointers would compare addresses and not the text.
    if (std::string(c.popup) == "ad")
      EXPECT_GT(paid, 0.f) << "the held elimination is paid";
    else
      EXPECT_EQ(paid, 0.f);
  }
}

}  // namespace
