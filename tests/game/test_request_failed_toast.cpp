// The toast of a request that did not go through: its words follow the network, the same in every
// mode that asks for a rewarded ad.
#include "app/AdService.h"
#include "app/IGameAd.h"
#include "app/RequestFailedToast.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "test_merge_board_support.h"
#include "test_triple_support.h"

namespace triple {
namespace {

// The English texts, for a network that is down and one that is up. The test over all callers
// compares with them without choosing a language, so it relies on the fixture starting in English.
constexpr const char* kCheckNetwork = "Request failed check the network";
constexpr const char* kNoAd = "No ad is available right now. Please try again later.";

// Ads that never have one to show: every rewarded request answers false at once.
class NoAds : public IGameAd {
 public:
  void Init() override {}
  // An interstitial has no result to report, so it only calls done, which lets whatever waits for
  // it carry on.
  void ShowInterstitial(const std::string&, std::function<void()> done) override { done(); }
  // The answer comes inside the call itself, so a test can read the toast right after the request
  // without running a frame.
  void ShowRewarded(const std::string&, std::function<void(bool)> done) override { done(false); }
  void ShowBetterPayingAd(const std::string&, std::function<void(bool)> done) override { done(false); }
};

class RequestFailedToastTest : public TripleTest {
 public:
  // The ad service is given the address of this member, so the stub has to last as long as the
  // service may be asked for an ad during the test.
  NoAds noAds;
  void SetUp() override {
    TripleTest::SetUp();
    auto* service = AdService::GetOrCreate();
    service->integrationPlatform = AdIntegrationPlatform::MediationA;
    service->adsOff = false;
    service->gameAd = &noAds;
  }
  // Gives an empty string when there is no context or no toast is up. Text left over from a toast
  // that has ended is not returned, so it cannot pass for a new one.
  static std::string Toast() {
    auto* c = GameContext::Instance();
    return c && c->toastShowing ? c->toastText->text : "";
  }
  // One update longer than the toast's whole time ends it at once. Cases that expect the same
  // words follow one another, and an old toast still showing would hide that the next caller
  // raised none.
  static void ClearToast() {
    if (auto* c = GameContext::Instance()) c->Update(GameContext::kToastSeconds + 1);
  }
  static std::shared_ptr<UICompositingModeWindow> OpenMerge() {
    // Base containers 0 to 3 open, the first extra container waiting for its ad.
    UserData::SetGameClassicData(
        std::make_shared<GameClassicData>(mergetest::Record({{mergetest::Normal, {{3, 2}}}})));
    auto w = UIManager::OpenUI<UICompositingModeWindow>({}, true);
    Seconds(1.5);
    return w;
  }
};

TEST_F(RequestFailedToastTest, TheTextAsksToCheckTheNetworkOnlyWhileItIsDown) {
  struct Case {
    const char* language;
    bool online;
    std::string text;
  };
  const Case cases[] = {
      {"en", true, kNoAd},
      {"en", false, kCheckNetwork},
      {"fr", true, "Aucune pub n'est disponible pour le moment. Réessaie plus tard."},
      {"fr", false, "La requête a échoué, vérifie ta connexion"},
  };
  // Both the text function and the toast on screen are checked, after the language and the network
  // state are set, since the words depend on the two.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.online ? " online" : " offline"));
    UseLanguage(c.language);
    eng::Network::SetOverride(c.online);
    EXPECT_EQ(RequestFailedText(), c.text);
    ShowRequestFailedToast();
    EXPECT_EQ(Toast(), c.text);
    ClearToast();
  }
}

TEST_F(RequestFailedToastTest, EveryModeSaysTheSameWhenNoRewardedAdCanBeShown) {
  // Each caller receives the fixture because opening a triple-tile level goes through its Open;
  // the other callers ignore the argument.
  struct Caller {
    const char* name;
    std::function<void(RequestFailedToastTest&)> ask;
  };
  const Caller callers[] = {
      {"a triple-tile prop",
       [](RequestFailedToastTest& t) {
         WriteLayout(1, FlatLayout({"Tile01", "Tile02", "Tile03"}));
         t.Open(1);
         Current()->RequestUndo();
       }},
      {"the merge board's organize", [](RequestFailedToastTest&) { OpenMerge()->OrganizeBoardRequest(); }},
      {"a merge extra container",
       [](RequestFailedToastTest&) {
         auto w = OpenMerge();
         // Index 8 is the extra container that OpenMerge leaves waiting for its ad, so tapping it
         // asks for one.
         TapNode(w->Board()->ListContainerPiece().at(8)->node());
       }},
      {"the wallet's lucky chest",
       [](RequestFailedToastTest&) {
         auto w = UIManager::GetUI<UIWalletWindow>();
         w->View->btn_LuckChest->onClick.Invoke();
         w->View->btn_GetReward->onClick.Invoke();
       }},
  };
  // Four callers under two network states make eight cases, all expecting one text per state.
  for (bool online : {true, false}) {
    for (const Caller& c : callers) {
      SCOPED_TRACE(std::string(c.name) + (online ? " online" : " offline"));
      eng::Network::SetOverride(online);
      c.ask(*this);
      EXPECT_EQ(Toast(), online ? kNoAd : kCheckNetwork);
      ClearToast();
      // All three windows are closed whichever caller ran, so the next one does not start on top
      // of a window left open.
      UIManager::CloseUI<UITripleTileWindow>();
      UIManager::CloseUI<UICompositingModeWindow>();
      UIManager::CloseUI<UIWalletWindow>();
    }
  }
}

}  // namespace
}  // namespace triple
