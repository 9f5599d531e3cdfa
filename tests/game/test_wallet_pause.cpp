// Nothing earned is lost when the game ends: the pause notice (the app going to the background, and
// quitting, which gives it first) stores every credit still on its way, and what lands afterwards
// adds nothing a second time.
#include "app/AdService.h"
#include "app/IGameAd.h"
#include "engine/store/SettingsStore.h"
#include "test_triple_support.h"
#include "wallet/WalletBridge.h"

namespace triple {
namespace {

// Interstitials that close when the test says so; rewarded ads pay at once.
class HeldInterstitials : public IGameAd {
 public:
  std::vector<std::function<void()>> interstitials;
  void Init() override {}
  void ShowInterstitial(const std::string&, std::function<void()> done) override {
    interstitials.push_back(std::move(done));
  }
  void ShowRewarded(const std::string&, std::function<void(bool)> done) override { done(true); }
  void ShowBetterPayingAd(const std::string&, std::function<void(bool)> done) override { done(true); }
};

struct Balances {
  float cash = 0.f, diamonds = 0.f;
};

class WalletPauseTest : public TripleTest {
 public:
  HeldInterstitials ads;
  void SetUp() override {
    TripleTest::SetUp();
    UserData::SetClassicLevel(3);  // 0.1 an elimination in English; every twelfth through the ad pop-up
  }
  void TearDown() override {
    AdService::DestroyInstance();
    TripleTest::TearDown();
  }
  void HoldInterstitials() {
    auto* service = AdService::GetOrCreate();
    service->integrationPlatform = AdIntegrationPlatform::MediationA;
    service->adsOff = false;
    service->gameAd = &ads;
  }
  static WalletBridge& Bridge() { return WalletBridge::Get(); }
  static std::shared_ptr<UIWalletWindow> OpenWallet() {
    Bridge().SetGameMode(GameMode::Classic);
    return Wallet();
  }
  static void Eliminate() { Bridge().OnTilesEliminated({0.5f, -1.f, 0.f}); }
  static Balances Stored() {
    auto j = nlohmann::json::parse(eng::SettingsStore::Get().GetString("walletData", "{}"));
    return {j.value("cashBalance", 0.f), j.value("diamondBalance", 0.f)};
  }
  // "Eliminate 50 times total", as stored.
  static int StoredClearProgress() {
    auto clears = nlohmann::json::parse(eng::SettingsStore::Get().GetString("CoreTripleTileGoalsClear"));
    return clears[1]["progress"].get<int>();
  }
  // What the open wallet shows, read back as numbers.
  static Balances Shown() {
    const std::string cash = Wallet()->View->tx_CurrentAmount->text;
    return {std::stof(cash.substr(cash.find_first_of("0123456789"))),
            std::stof(Wallet()->View->tx_diamondAmount->text)};
  }
  static void ExpectBalances(Balances got, Balances want, const char* what) {
    EXPECT_NEAR(got.cash, want.cash, 1e-4f) << what;
    EXPECT_NEAR(got.diamonds, want.diamonds, 1e-4f) << what;
  }
};

struct OnTheirWay {
  const char* name;
  std::function<void(WalletPauseTest&)> start;  // leaves credits on their way
  int eliminations;                             // the goals count them at once
  Balances atPause;                             // stored by the pause notice
  Balances landed;                              // once everything has landed after it
  std::function<void(WalletPauseTest&)> finish = [](WalletPauseTest&) {};
};

TEST_F(WalletPauseTest, ThePauseNoticeStoresEveryCreditOnItsWayAndNoneCountsTwice) {
  const OnTheirWay cases[] = {
      {"a burst in the air",
       [](WalletPauseTest&) {
         Eliminate();
         Seconds(0.3);
       },
       1,
       {0.1f, 0.f},
       {0.1f, 0.f}},
      {"twelve eliminations, the ad pop-up waiting for its way out",
       [](WalletPauseTest&) {
         for (int i = 0; i < 12; ++i) {
           Eliminate();
           Seconds(0.2);
         }
         ASSERT_TRUE(PopupShows("ad"));
         Seconds(0.3);
       },
       // The pop-up's diamond comes with its automatic way out, not taken yet at the pause.
       12,
       {1.2f, 0.f},
       {1.2f, 1.f}},
      {"the ad pop-up's interstitial showing",
       [](WalletPauseTest& t) {
         t.HoldInterstitials();
         Wallet()->model->eliminationsSinceAd = 11;
         Eliminate();
         Seconds(1.6);
         ASSERT_EQ(t.ads.interstitials.size(), 1u);
       },
       1,
       {0.1f, 1.f},
       {0.1f, 1.f},
       [](WalletPauseTest& t) {
         ASSERT_FALSE(t.ads.interstitials.empty());
         t.ads.interstitials[0]();
       }},
      {"the lucky chest's diamonds, half flying and half to come",
       [](WalletPauseTest&) {
         TapButton(Wallet()->View->btn_LuckChest);
         TapButton(Wallet()->View->btn_GetReward);
         Seconds(0.5);
       },
       0,
       {0.f, 6.f},
       {0.f, 6.f}},
      {"the bonus flying in",
       [](WalletPauseTest&) {
         Wallet()->ShowBonusPopup();
         TapButton(Wallet()->View->btn_CongratulationsOfClaim);
         Seconds(0.7);
       },
       0,
       {1.6f, 1.f},
       {1.6f, 1.f}},
  };
  for (const OnTheirWay& c : cases) {
    for (bool quit : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (quit ? ", quit" : ", paused and back"));
      Bridge().CloseWallet();
      AdService::DestroyInstance();
      auto& store = eng::SettingsStore::Get();
      for (const char* key : {"walletData", "CoreTripleTileGoalsClear", "repeatingAdCount"})
        store.DeleteKey(key);
      ads.interstitials.clear();
      OpenWallet();
      c.start(*this);
      eng::Engine::Get().NotifyPause(true);
      // As the app may be ended now, with no closing of windows.
      ExpectBalances(Stored(), c.atPause, "stored at the pause");
      ExpectBalances(Shown(), c.atPause, "shown at the pause");
      EXPECT_EQ(StoredClearProgress(), c.eliminations);
      if (quit) {
        // The next run's wallet starts from the store; closing this one adds nothing more.
        Bridge().CloseWallet();
        OpenWallet();
        ExpectBalances(Shown(), c.atPause, "shown after reopening");
        ExpectBalances(Stored(), c.atPause, "stored after reopening");
        continue;
      }
      eng::Engine::Get().NotifyPause(false);
      c.finish(*this);
      Seconds(3.0);
      EXPECT_EQ(Wallet()->CashInFlight(), 0);
      EXPECT_EQ(Wallet()->DiamondsInFlight(), 0);
      ExpectBalances(Stored(), c.landed, "stored once landed");
      ExpectBalances(Shown(), c.landed, "shown once landed");
      // A second pause finds nothing left to add.
      eng::Engine::Get().NotifyPause(true);
      ExpectBalances(Stored(), c.landed, "after a second pause");
      eng::Engine::Get().NotifyPause(false);
    }
  }
}

// What lands after a pause still shows its burst and its float-up label.
TEST_F(WalletPauseTest, ABurstStoredAtAPauseStillLandsWithItsLabel) {
  auto w = OpenWallet();
  Eliminate();
  Seconds(0.3);
  eng::Engine::Get().NotifyPause(true);
  eng::Engine::Get().NotifyPause(false);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0.10") << "the balance holds it from the pause on";
  EXPECT_EQ(w->CashInFlight(), 1);
  eng::Log::TakeLines();
  Seconds(1.2);
  EXPECT_EQ(w->CashInFlight(), 0);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play addAmount"));
  EXPECT_TRUE(w->View->tx_AddAmount->node()->activeSelf());
  EXPECT_EQ(w->View->tx_AddAmount->text, "+$0.10");
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "$0.10");
}

}  // namespace
}  // namespace triple
