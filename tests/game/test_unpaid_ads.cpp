// Rewarded ads that do not pay, through the real request path: the ads service over the house-ad
// stand-in with nothing filling, so every rewarded request is answered false. The wallet's revive,
// lucky chest and bonus and the three props then credit nothing and keep their pop-ups; once an ad
// fills and is watched to its end, the same button pays, asking under its own placement.
#include <iomanip>

#include "test_ads_support.h"
#include "test_triple_support.h"
#include "wallet/WalletBridge.h"

namespace triple {
namespace {

using adstest::Drive;

const std::string A = "Tile01", B = "Tile02", C = "Tile03", D = "Tile04", E = "Tile05", F = "Tile06",
                  G = "Tile07", H = "Tile08", I = "Tile09";

class UnpaidAdsTest : public TripleTest {
 public:
  void SetUp() override {
    TripleTest::SetUp();
    sdk::ResetStandInsForTests();
    sdk::RegisterStandInDriverCommands();
    gametest::WriteFile(adstest::SettingsFile("ads"), adstest::AdsSettings().dump());
    AdService::DestroyInstance();
    // Nothing fills from the start: no rewarded ad is ever ready.
    Drive(R"({"cmd":"set","what":"ads","value":{"fill":0}})");
    AdService* ads = AdService::GetOrCreate();
    ads->Init();
    Seconds(1.6);
    ASSERT_TRUE(ads->adManager && ads->adManager->initialized);
    ASSERT_FALSE(ads->adManager->RewardedReady());
    eng::Log::TakeLines();
  }
  void TearDown() override {
    fs::remove(adstest::SettingsFile("ads"));
    sdk::ResetStandInsForTests();
    TripleTest::TearDown();
  }

  // Loads fill again; waits for the retry that loads a rewarded ad.
  static void FillAgain() {
    Drive(R"({"cmd":"set","what":"ads","value":{"fill":1}})");
    for (int i = 0; i < 140 && !AdService::GetOrCreate()->adManager->RewardedReady(); ++i) Seconds(0.5);
    ASSERT_TRUE(AdService::GetOrCreate()->adManager->RewardedReady());
  }
  // The rewarded ad the last request showed, watched to its end and closed: its placement.
  static std::string Watch() {
    Seconds(0.2);
    const auto state = Drive(R"({"cmd":"state","of":"ads"})");
    std::string placement = state["placement"].is_string() ? state["placement"].get<std::string>() : "none";
    Seconds(5);
    EXPECT_TRUE(adstest::TapClose());
    return placement;
  }
  // The network is up: the toast blames the missing ad, not the network.
  static bool RefusedWithTheToast() {
    return gametest::Logged("INFO: toast: No ad is available right now. Please try again later.");
  }
};

// --- The wallet's rewarded buttons ---

struct WalletAdCase {
  const char* name;
  const char* popup;  // as the wallet lists its visible pop-ups
  const char* placement;
  std::function<void()> open;
  std::function<eng::Button*(UIWalletView*)> button;
  const char* paid;  // the credits once the watched ad has paid
};
void PrintTo(const WalletAdCase& c, std::ostream* os) { *os << c.name; }

class UnpaidWalletAds : public UnpaidAdsTest, public ::testing::WithParamInterface<WalletAdCase> {
 public:
  // What the player has got: the balances, and the row and slots the revive would change.
  static std::string Credits() {
    const auto& data = *Wallet()->model->trueColorData;
    std::ostringstream os;
    os << std::fixed << std::setprecision(2) << "cash " << data.cashBalance << ", diamonds "
       << data.diamondBalance << ", row " << Row().size() << ", temporary " << Temporary().size();
    return os.str();
  }
};

TEST_P(UnpaidWalletAds, CreditNothingAndKeepThePopupUntilAnAdPays) {
  const WalletAdCase& c = GetParam();
  // Eight different tiles fill the row and fail the level.
  WriteLayout(1, FlatLayout({A, B, C, D, E, F, G, H, I, A, B, C, D, E}));
  Open(1);
  c.open();
  ASSERT_TRUE(PopupShows(c.popup));
  const std::string before = Credits();
  eng::Log::TakeLines();
  TapButton(c.button(Wallet()->View));
  EXPECT_TRUE(RefusedWithTheToast());
  Seconds(2);
  EXPECT_EQ(Credits(), before);
  EXPECT_TRUE(PopupShows(c.popup)) << "the player may try again";

  FillAgain();
  TapButton(c.button(Wallet()->View));
  EXPECT_EQ(Watch(), c.placement);
  Seconds(2);
  EXPECT_FALSE(PopupShows(c.popup));
  EXPECT_EQ(Credits(), c.paid);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, UnpaidWalletAds,
    ::testing::Values(WalletAdCase{"Revive", "revive", "WalletRevive",
                                   [] {
                                     for (int t = 0; t < 8; ++t) TripleTest::TapAndSettle(t);
                                   },
                                   [](UIWalletView* v) { return v->btn_ReviveButton; },
                                   "cash 0.00, diamonds 0.00, row 5, temporary 3"},
                      WalletAdCase{"LuckyChest", "chest", "WalletLuckyChest",
                                   [] { TripleTest::TapButton(TripleTest::Wallet()->View->btn_LuckChest); },
                                   [](UIWalletView* v) { return v->btn_GetReward; },
                                   "cash 0.00, diamonds 6.00, row 0, temporary 0"},
                      WalletAdCase{"Bonus", "bonus", "WalletBonusClaim",
                                   [] { WalletBridge::Get().OnAmountTilesEliminated(); },
                                   [](UIWalletView* v) { return v->btn_CongratulationsOfClaim; },
                                   "cash 1.60, diamonds 1.00, row 0, temporary 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The props ---

struct PropAdCase {
  const char* name;
  UITripleTileWindow::Prop prop;
  const char* placement;
};
void PrintTo(const PropAdCase& c, std::ostream* os) { *os << c.name; }

class UnpaidPropAds : public UnpaidAdsTest, public ::testing::WithParamInterface<PropAdCase> {
 public:
  static UITripleTileView* View() { return Current()->View; }
  static bool PopOpen() { return View()->go_PropPop->activeSelf(); }
  static eng::Button* PropButton(UITripleTileWindow::Prop p) {
    return p == UITripleTileWindow::Prop::MoveOut ? View()->btn_MoveUp
           : p == UITripleTileWindow::Prop::Undo  ? View()->btn_GoBack
                                                  : View()->btn_Shuffle;
  }
  // Everything a prop could change: the row, the slots, every tile's type and the props used.
  static std::string BoardText() {
    std::ostringstream os;
    for (int t : Row()) os << t << " ";
    os << "| ";
    for (int t : Temporary()) os << t << " ";
    os << "|";
    for (TripleTile* t : Board()->allTripleTileOfPiece) os << " " << t->tileType << (t->isCovered ? "c" : "");
    const auto& m = *Current()->model;
    os << " | used " << m.moveOutUsed << m.undoUsed << m.shuffleUsed;
    return os.str();
  }
};

TEST_P(UnpaidPropAds, GrantNothingAndKeepThePopUntilAnAdPays) {
  const PropAdCase& c = GetParam();
  WriteLayout(1, FlatLayout({A, B, C, D, E, F}));
  auto w = Open(1);
  for (int t : {0, 1, 2}) TapAndSettle(t);
  eng::Button* button = PropButton(c.prop);
  TapButton(button);
  ASSERT_TRUE(PopOpen());
  const std::string before = BoardText();
  eng::Log::TakeLines();
  TapButton(View()->btn_GetProp);
  EXPECT_TRUE(RefusedWithTheToast());
  Seconds(2);
  EXPECT_EQ(BoardText(), before);
  EXPECT_TRUE(PopOpen());
  EXPECT_EQ(w->OpenProp(), c.prop) << "still bound to its prop";
  EXPECT_TRUE(button->interactable);

  FillAgain();
  TapButton(View()->btn_GetProp);
  EXPECT_EQ(Watch(), c.placement);
  Seconds(2);
  EXPECT_FALSE(PopOpen());
  EXPECT_FALSE(button->interactable) << "used";
  EXPECT_NE(BoardText(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Props, UnpaidPropAds,
    ::testing::Values(PropAdCase{"MoveOut", UITripleTileWindow::Prop::MoveOut, "TileMoveOut"},
                      PropAdCase{"Undo", UITripleTileWindow::Prop::Undo, "TileUndo"},
                      PropAdCase{"Shuffle", UITripleTileWindow::Prop::Shuffle, "TileShuffle"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace triple
