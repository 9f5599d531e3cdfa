// The goals window over the wallet, on the virtual clock: rows read from the stored lists, claims
// tapped through the tap routing and paid through the wallet, the two tabs, rows scrolled by drags,
// and the driver's goals state.
#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "test_triple_support.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/WalletBridge.h"

namespace triple {
namespace {

// These tests play the goals window as a player would: eliminations and cleared boards go in
// through WalletBridge, the window is opened from the wallet, and claims are tapped. Progress is
// saved in the stored lists, and the window makes its rows from them when a tab is first shown. A
// test therefore closes and opens the window again to see new progress. A claim adds its reward to
// the diamond balance and marks the goal in the store, and the tests check both.
class GoalsTest : public TripleTest {
 public:
  void SetUp() override {
    TripleTest::SetUp();
    UserData::SetClassicLevel(1);  // below the ad pop-up's level: every credit flies at once
  }
  static WalletBridge& Bridge() { return WalletBridge::Get(); }
  static std::shared_ptr<UIWalletWindow> OpenWallet() {
    // Choosing the Classic mode is what brings up the wallet, so Wallet() can be read straight
    // after.
    Bridge().SetGameMode(GameMode::Classic);
    return Wallet();
  }
  static void Eliminate(int times = 1) {
    for (int i = 0; i < times; ++i) Bridge().OnTilesEliminated({0.5f, -1.f, 0.f});
  }
  static float Diamonds() { return Wallet()->model->trueColorData->diamondBalance; }
  // Reads the saved balance and not the live model, so a credit that was never stored shows up.
  static float StoredDiamonds() {
    return nlohmann::json::parse(eng::SettingsStore::Get().GetString("walletData"))["diamondBalance"]
        .get<float>();
  }
  static nlohmann::json Stored(const char* key) {
    return nlohmann::json::parse(eng::SettingsStore::Get().GetString(key));
  }
  // The goals window as the wallet's missions button opens it.
  static std::shared_ptr<UIGoalsWindow> OpenGoals() {
    // The wallet must be open already; without it the button below cannot be reached.
    auto w = Wallet();
    EXPECT_TRUE(w);
    TapButton(w->View->btn_Missions);
    auto g = Goals();
    EXPECT_TRUE(g);
    gametest::Frame();  // the rows are stacked
    return g;
  }
  static std::shared_ptr<UIGoalsWindow> Goals() {
    return std::static_pointer_cast<UIGoalsWindow>(UIManager::Find(typeid(UIGoalsWindow)));
  }
  static void CloseGoals() { TapButton(Goals()->View->btn_Close); }
  // The window opens on the level list, so the clear rows do not exist until this tab is tapped.
  static std::shared_ptr<UIGoalsWindow> ClearTab() {
    auto g = OpenGoals();
    TapButton(g->View->btn_Clear);
    gametest::Frame();
    return g;
  }
  static bool Shows(const GoalRow* row) { return row->GetAwardOfClear->node()->activeSelf(); }
};

TEST_F(GoalsTest, EightEliminationsCompleteTheFirstGoalAndItsClaimPaysOneDiamondOnce) {
  OpenWallet();
  // One short of the first goal's target of 8, to see the row just before it can be claimed.
  Eliminate(7);
  auto g = ClearTab();
  ClearGoalRow* first = g->clearRows.at(0);
  EXPECT_EQ(first->text->text, "Eliminate 8 times total");
  EXPECT_EQ(first->progressTitle->text, "7/8");
  EXPECT_FALSE(Shows(first));
  EXPECT_TRUE(first->InProgress->activeSelf());
  // The rows keep the progress they were made with, so the window is closed before the eighth
  // elimination and opened again after it.
  CloseGoals();

  Eliminate();
  g = ClearTab();
  // The old pointer belonged to a row of the closed window and has to be taken anew.
  first = g->clearRows.at(0);
  EXPECT_EQ(first->progressTitle->text, "8/8");
  EXPECT_FLOAT_EQ(first->progressInner->fillAmount, 1.f);
  ASSERT_TRUE(Shows(first));
  EXPECT_FALSE(first->InProgress->activeSelf());
  EXPECT_EQ(first->claimLabel->text, "Claim");
  EXPECT_EQ(first->reward->text, "+1");
  const ClearGoalRow* second = g->clearRows.at(1);
  EXPECT_EQ(second->progressTitle->text, "8/50");
  // 8 of 50 is 0.16. The same eliminations count towards both goals.
  EXPECT_FLOAT_EQ(second->progressInner->fillAmount, 0.16f);
  EXPECT_FALSE(Shows(second));

  Seconds(1.5);  // the cash bursts have landed
  // Read once the earlier credits are in, so that the claim is the only thing that can change the
  // balance.
  const float before = Diamonds();
  TapButton(first->GetAwardOfClear);
  EXPECT_FLOAT_EQ(Diamonds(), before + 1.f) << "no burst: the diamond is added at once";
  EXPECT_FLOAT_EQ(StoredDiamonds(), before + 1.f);
  EXPECT_TRUE(gametest::Logged("INFO: 领取成功"));
  EXPECT_EQ(Stored("CoreTripleTileGoalsClear")[0]["claimed"], true);
  EXPECT_EQ(first->claimLabel->text, "Claimed");
  // The button is switched off as well as relabelled, and the tap below confirms that no second
  // payment follows.
  EXPECT_FALSE(first->GetAwardOfClear->interactable);
  TapButton(first->GetAwardOfClear);
  EXPECT_FLOAT_EQ(Diamonds(), before + 1.f) << "a claimed goal pays once";

  // A new window has to find the claim in the stored list, since its rows are made afresh.
  CloseGoals();
  g = ClearTab();
  EXPECT_EQ(g->clearRows.at(0)->claimLabel->text, "Claimed");
  EXPECT_FALSE(g->clearRows.at(0)->GetAwardOfClear->interactable);
  EXPECT_TRUE(Shows(g->clearRows.at(0)));
}

TEST_F(GoalsTest, PassLevelRowsCountClearedBoardsAndShowTheTargetFirst) {
  OpenWallet();
  Bridge().OnTileLevelPassed(7);
  Bridge().OnTileLevelPassed(2);  // the numbers do not matter, each cleared board counts once
  auto g = OpenGoals();
  ASSERT_EQ(g->levelRows.size(), 10u);
  struct Case {
    std::size_t row;
    const char* title;
    const char* text;
    const char* label;
    float fill;
    bool claimable;
  };
  // The label puts the target before the progress, while the bar is progress over target. With two
  // boards cleared the third row reads "5/2" and fills 2 / 5 = 0.4, and the last fills 2 / 199.
  const Case cases[] = {{0, "Easy Stage", "Level 1", "1/1", 1.f, true},
                        {1, "Easy Stage", "Level 2", "2/2", 1.f, true},
                        {2, "Easy Stage", "Level 5", "5/2", 0.4f, false},
                        {9, "Hard", "Level 199", "199/2", 2.f / 199.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LevelGoalRow* row = g->levelRows.at(c.row);
    EXPECT_EQ(row->title->text, c.title);
    EXPECT_EQ(row->text->text, c.text);
    EXPECT_EQ(row->progressTitle->text, c.label);
    EXPECT_FLOAT_EQ(row->progressInner->fillAmount, c.fill);
    EXPECT_EQ(Shows(row), c.claimable);
  }
  // Rows titled "Hard" stand out.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(g->levelRows[i]->background->sprite == "Textures/wallet/goal_row_hard", i >= 5) << i;
  // The label shows target first, and still the claim pays when the two are equal.
  TapButton(g->levelRows[1]->GetAwardOfClear);
  // The second level goal pays 3, and nothing else has added diamonds in this test.
  EXPECT_FLOAT_EQ(Diamonds(), 3.f);
  EXPECT_EQ(Stored("CoreTripleTileGoals")[1]["claimed"], true);
  // The first goal is full too, but a claim marks just the goal whose button was tapped.
  EXPECT_EQ(Stored("CoreTripleTileGoals")[0]["claimed"], false);
}

TEST_F(GoalsTest, AThousandEliminationsCompleteTheLastGoalWhichPaysNinetyNine) {
  auto w = OpenWallet();
  // Adds progress to the goals directly and leaves out the cash credit that comes with an
  // elimination through the bridge.
  for (int i = 0; i < 999; ++i) WalletGoals::AddClearProgress(w->model->onlyGoalsClears);
  auto g = ClearTab();
  EXPECT_EQ(g->clearRows.back()->text->text, "Eliminate 9999 times total");
  EXPECT_EQ(g->clearRows.back()->progressTitle->text, "999/1000");
  EXPECT_FALSE(Shows(g->clearRows.back()));
  EXPECT_TRUE(Shows(g->clearRows.at(12))) << "the 999 goal is done";
  CloseGoals();
  Eliminate();
  // These five come after the target was reached. 999 + 1 + 5 would be 1005, but the row must
  // still show 1000.
  for (int i = 0; i < 5; ++i) Eliminate();  // progress stops at the target
  g = ClearTab();
  ClearGoalRow* last = g->clearRows.back();
  EXPECT_EQ(last->progressTitle->text, "1000/1000");
  EXPECT_EQ(Stored("CoreTripleTileGoalsClear")[13]["progress"], 1000);
  Seconds(1.5);
  const float before = Diamonds();
  // The last row lies below the view until the list is dragged up to it.
  eng::Node* button = last->GetAwardOfClear->node();
  // TapButton goes through the tap routing, so a button outside the visible part of the list gets
  // nothing. This shows that the later payment depends on the scrolling.
  TapButton(last->GetAwardOfClear);
  EXPECT_FLOAT_EQ(Diamonds(), before) << "out of sight, out of reach";
  for (int i = 0; i < 3; ++i)
    eng::Driver::Get().HandleLine(R"({"cmd":"drag","from":[540,1500],"to":[540,600],"seconds":0.3})");
  // Lets the list come to rest after the drags before positions are compared.
  Seconds(3);
  // The button has to lie wholly inside the view, top and bottom edge alike, for the tap to be a
  // fair one.
  const eng::Rect view = g->View->go_ClearScrollView->canvasBounds(), b = button->canvasBounds();
  EXPECT_GE(b.y, view.y);
  EXPECT_LE(b.yMax(), view.yMax());
  TapButton(last->GetAwardOfClear);
  EXPECT_FLOAT_EQ(Diamonds(), before + 99.f);
}

TEST_F(GoalsTest, AClaimPaysOnlyWhatTheRowsOwnLabelShowsAsDone) {
  OpenWallet();
  Eliminate(8);
  Seconds(1.5);
  // The two sides of the slash are compared as numbers and both must be there. "08/8" pays because
  // 08 is 8, and "8/" fails for lack of a second number. The paying label has to come last, as it
  // leaves the goal claimed in the store.
  const std::pair<const char*, bool> labels[] = {
      {"7/8", false}, {"8/", false}, {"", false}, {"8 of 8", false}, {"08/8", true}};
  for (auto [label, pays] : labels) {
    SCOPED_TRACE(label);
    auto g = ClearTab();
    ClearGoalRow* first = g->clearRows.at(0);
    // The stored goal is full at 8 of 8, so the changed label is the one thing that can stop the
    // payment.
    first->progressTitle->text = label;
    const float before = Diamonds();
    // Called directly, not by a tap, so the check inside OnClaim is tested without help from the
    // button's own state.
    first->OnClaim();
    EXPECT_FLOAT_EQ(Diamonds(), before + (pays ? 1.f : 0.f));
    EXPECT_EQ(Stored("CoreTripleTileGoalsClear")[0]["claimed"], pays);
    first->OnClaim();
    EXPECT_FLOAT_EQ(Diamonds(), before + (pays ? 1.f : 0.f)) << "a claimed row pays once";
    CloseGoals();
  }
}

TEST_F(GoalsTest, GoalTextsKeepTheLanguageTheListsWereMadeIn) {
  UseLanguage("fr");
  OpenWallet();
  // The wallet is closed and opened again around the language change, so its buttons are set up in
  // English while the stored lists stay French.
  Bridge().CloseWallet();
  UseLanguage("en");
  OpenWallet();
  // The expected words come from the game's own French texts, so a new translation does not break
  // the test.
  auto fr = nlohmann::json::parse(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Langs" / "fr" / "content"));
  auto g = OpenGoals();
  EXPECT_EQ(g->levelRows.at(0)->title->text, fr["Easy Stage"].get<std::string>());
  // The level's text is made of the translated word and the number, joined when the list was made.
  EXPECT_EQ(g->levelRows.at(0)->text->text, fr["Level"].get<std::string>() + " 1");
  TapButton(g->View->btn_Clear);
  EXPECT_EQ(g->clearRows.at(0)->text->text, fr["Eliminate 8 times total"].get<std::string>());
  EXPECT_EQ(g->clearRows.at(0)->claimLabel->text, "Claim") << "the buttons speak the player's language";
}

TEST_F(GoalsTest, TheTabsBuildTheirRowsOnceAndShowOneListAtATime) {
  OpenWallet();
  auto g = OpenGoals();
  auto* v = g->View;
  const auto sprites = GoalRow::SelectedAndNoSelectedSprites();
  // A tab counts as selected when three things agree: its sprite, its selected title showing and
  // its other title hidden. Checking one alone would miss a tab left half switched.
  auto selected = [&](eng::Button* tab) {
    return tab->node()->get<eng::Image>()->sprite == sprites[1] &&
           tab->node()->find("tabTitleSelected")->activeSelf() &&
           !tab->node()->find("tabTitleNoSelected")->activeSelf();
  };
  EXPECT_TRUE(g->levelRowsBuilt);
  EXPECT_FALSE(g->clearRowsBuilt);
  EXPECT_TRUE(selected(v->btn_PassLevel));
  EXPECT_FALSE(selected(v->btn_Clear));
  EXPECT_TRUE(v->go_PassLevelScrollView->activeSelf());
  EXPECT_FALSE(v->go_ClearScrollView->activeSelf());
  // The clear list has no rows yet, because its tab has not been opened.
  EXPECT_EQ(g->clearRows.size(), 0u);
  // The second round matters: if a tab built its rows at each tap, the clear list would hold 28
  // rows after it.
  for (int round = 0; round < 2; ++round) {
    TapButton(v->btn_Clear);
    EXPECT_TRUE(selected(v->btn_Clear));
    EXPECT_FALSE(selected(v->btn_PassLevel));
    EXPECT_TRUE(v->go_ClearScrollView->activeSelf());
    EXPECT_FALSE(v->go_PassLevelScrollView->activeSelf());
    TapButton(v->btn_PassLevel);
    EXPECT_TRUE(selected(v->btn_PassLevel));
    EXPECT_TRUE(v->go_PassLevelScrollView->activeSelf());
  }
  EXPECT_EQ(g->clearRows.size(), 14u);
  EXPECT_EQ(g->levelRows.size(), 10u);
  EXPECT_EQ(v->go_ClearContainer->childCount(), 15u) << "the template and 14 rows, built once";
  // One sound for opening the window and two taps in each of two rounds make five.
  EXPECT_EQ(Count("INFO: sound: play ButtonClick"), 5) << "the missions button and four tab taps";
}

TEST_F(GoalsTest, AMissingOrDamagedListShowsNoRows) {
  OpenWallet();
  eng::SettingsStore::Get().SetString("CoreTripleTileGoals", "");
  // The text breaks off in the middle of a record, so it cannot be parsed.
  eng::SettingsStore::Get().SetString("CoreTripleTileGoalsClear", "{\"goalId\":");
  auto g = ClearTab();
  EXPECT_EQ(g->levelRows.size(), 0u);
  EXPECT_EQ(g->clearRows.size(), 0u);
  // The damage is logged under the name of its key, so it can be told from a list that merely has
  // no rows.
  EXPECT_TRUE(gametest::Logged("ERROR: goals: \"CoreTripleTileGoalsClear\" holds no goal list"));
  TapButton(g->View->btn_Close);
  EXPECT_FALSE(Goals()) << "an empty window still closes";
}

TEST_F(GoalsTest, TheDriverReadsTheStoredLists) {
  auto w = OpenWallet();
  Eliminate(3);
  Bridge().OnTileLevelPassed(1);
  // Claims by goal id and not by row, without opening the goals window. One cleared board has
  // already filled goal 1.
  w->MarkLevelGoalClaimed(1);
  auto s = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"goals"})"));
  EXPECT_EQ(s["ok"], true);
  ASSERT_EQ(s["clear"].size(), 14u);
  ASSERT_EQ(s["level"].size(), 10u);
  // The driver gives ids and numbers but no texts, so its answer does not change with the
  // language.
  EXPECT_EQ(s["clear"][0],
            nlohmann::json::parse(R"({"goalId":11,"progress":3,"target":8,"reward":1,"claimed":false})"));
  EXPECT_EQ(s["clear"][13]["target"], 1000);
  EXPECT_EQ(s["level"][0],
            nlohmann::json::parse(R"({"goalId":1,"progress":1,"target":1,"reward":1,"claimed":true})"));
  // The goals window was not opened in this test, so the lists above came from the store and not
  // from rows on screen.
  EXPECT_EQ(s["open"], false);
}

}  // namespace
}  // namespace triple
