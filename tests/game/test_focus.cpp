// Keyboard play on real screens: the focus ring's order, its moves on the board, what it skips
// (covered tiles, the page under a pop-up) and the taps Enter and Space give, on the virtual clock.
#include <gtest/gtest.h>

#include "engine/core/Focus.h"
#include "engine/driver/Driver.h"
#include "home/UIHomePageWindow.h"
#include "pages/UISettingPageWindow.h"
#include "test_triple_support.h"
#include "ui/widgets/PopupAnimation.h"
#include "ui/widgets/SlideSwitch.h"
#include "wallet/WalletBridge.h"

namespace {

using triple::Seconds;

// Tests keyboard focus from the outside: keys go through eng::Input with the engine's root, and
// what they did is read back from eng::Focus, the ring node and the windows. The focus is held by
// one shared object, so it is reset before and after every test; a ring left showing would change
// what the next test's first key does. The helpers look nodes up anew on each call, because
// windows, tiles and the ring come and go while a test runs.
class FocusTest : public triple::TripleTest {
 protected:
  void SetUp() override {
    TripleTest::SetUp();
    eng::Focus::Get().Reset();
    Seconds(2);  // the wallet overlay has come in over the home page
  }
  void TearDown() override {
    eng::Focus::Get().Reset();
    TripleTest::TearDown();
  }
  static eng::Node* Root() { return eng::Engine::Get().root(); }
  static void Press(eng::Key k) { eng::Input::Get().KeyDown(k, Root()); }
  static eng::Node* Focused() { return eng::Focus::Get().focused(); }
  static std::string FocusedName() { return Focused() ? Focused()->name() : "(none)"; }
  // Tabs until n has the focus; false when a whole cycle never reaches it.
  static bool TabTo(const eng::Node* n) {
    // The targets are counted again on each pass, and the bound leaves room for a first key that
    // only shows the ring. With 10 targets there are 12 checks: one Tab to show the ring and ten
    // to go right round fit before the last of them.
    for (std::size_t i = 0; i <= eng::Focus::Targets(Root()).size() + 1; ++i) {
      if (Focused() == n) return true;
      Press(eng::Key::Tab);
    }
    return false;
  }
  // Works from the current target list and not from the ring, so it can be asked before any key
  // and does not move the focus.
  static bool IsTarget(const eng::Node* n) {
    for (auto& t : eng::Focus::Targets(Root()))
      if (t.node == n) return true;
    return false;
  }
  // The window is found by its exact type, which is what makes the unchecked cast valid. The tests
  // use the result without a null check, so the home page has to be open.
  static std::shared_ptr<UIHomePageWindow> Home() {
    return std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
  }
  // Null until a key has first shown the ring. After that the node stays and is only switched off,
  // so a hidden ring is tested with activeSelf and not with null.
  static eng::Node* Ring() { return Root()->find("FocusRing"); }
};

TEST_F(FocusTest, TheHomePageTabsInReadingOrderAndTheFirstKeyOnlyShowsTheRing) {
  EXPECT_EQ(Focused(), nullptr);
  EXPECT_EQ(Ring(), nullptr) << "no ring before a key";
  Press(eng::Key::Return);
  EXPECT_EQ(FocusedName(), "btn_Withdrawal") << "the first key shows the ring on the first target";
  EXPECT_FALSE(triple::TripleTest::PopupShows("withdrawal")) << "and taps nothing";
  ASSERT_TRUE(Ring() && Ring()->activeInHierarchy());

  std::vector<std::string> order{FocusedName()};
  // Ten targets and ten Tabs give eleven names with the starting one, so the last entry must equal
  // the first if the order goes round.
  for (int i = 0; i < 10; ++i) {
    Press(eng::Key::Tab);
    order.push_back(FocusedName());
  }
  const std::vector<std::string> expected{"btn_Withdrawal", "btn_setting", "spr_RecordBg",  "btn_down",
                                          "btn_Missions",   "btn_Rank",    "btn_LuckChest", "btn_Classic",
                                          "btn_Mystery",    "btn_Daily",   "btn_Withdrawal"};
  EXPECT_EQ(order, expected) << "rows top to bottom, each left to right, and round again";
  // The ring is back on the first target here, so one step backwards has to wrap to the last one.
  Press(eng::Key::BackTab);
  EXPECT_EQ(FocusedName(), "btn_Daily");
  Press(eng::Key::Up);
  EXPECT_EQ(FocusedName(), "btn_Mystery");
  Press(eng::Key::Up);
  EXPECT_EQ(FocusedName(), "btn_Classic");
  Press(eng::Key::Right);
  EXPECT_EQ(FocusedName(), "btn_Classic") << "nothing lies right of it: the ring stays";

  // The ring surrounds what it focuses, a margin outside its bounds.
  eng::Rect b = Focused()->canvasBounds(), r = Ring()->canvasBounds();
  // The margin lies on both sides, hence twice its size in the width. Equal centres then show that
  // it is shared evenly between left and right.
  EXPECT_NEAR(r.w, b.w + 2 * eng::Focus::kRingMargin, 0.5f);
  EXPECT_NEAR(r.x + r.w / 2, b.x + b.w / 2, 0.5f);
}

TEST_F(FocusTest, EnterAndSpaceTapThroughTheRoutingAndAPointerPressHidesTheRing) {
  // Tabbing first matters: while the ring is hidden, Return would only show it and the level would
  // not start.
  ASSERT_TRUE(TabTo(Home()->View->btn_Classic->node()));
  Press(eng::Key::Return);
  Seconds(1);
  ASSERT_TRUE(Current()) << "Enter on Classic starts the level";

  // A pointer press hides the ring; the next key shows it again without tapping.
  eng::Input::Get().PointerDown(Root(), {5000, 5000});
  eng::Input::Get().PointerUp(Root(), {5000, 5000});
  EXPECT_EQ(Focused(), nullptr);
  EXPECT_FALSE(Ring()->activeSelf());
  Press(eng::Key::Space);
  EXPECT_NE(Focused(), nullptr);
  EXPECT_TRUE(Ring()->activeSelf());
}

TEST_F(FocusTest, OnTheBoardArrowsGoToTheNearestNeighbourAndCoveredTilesTakeNoFocus) {
  triple::WriteFixture(0, "cover_two_over_one");
  Open(0);
  Seconds(1);
  // In this fixture tile 0 lies under tiles 1 and 2, and those two are side by side, which gives
  // Left and Right one clear answer each.
  EXPECT_FALSE(IsTarget(Tile(0)->node())) << "the tile under both others";
  ASSERT_TRUE(IsTarget(Tile(1)->node()) && IsTarget(Tile(2)->node()));
  ASSERT_TRUE(TabTo(Tile(1)->node()));
  Press(eng::Key::Right);
  EXPECT_EQ(Focused(), Tile(2)->node());
  Press(eng::Key::Left);
  EXPECT_EQ(Focused(), Tile(1)->node());

  Press(eng::Key::Space);
  EXPECT_EQ(Row(), std::vector<int>{1}) << "Space taps the focused tile";
  Seconds(0.5);
  EXPECT_FALSE(IsTarget(Tile(1)->node())) << "a tile in the row takes no taps";
  // The tile that had the focus is no longer a target, so the ring is brought to tile 2 explicitly
  // instead of relying on where it went.
  ASSERT_TRUE(TabTo(Tile(2)->node()));
  Press(eng::Key::Return);
  Seconds(0.5);
  EXPECT_EQ(Row(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(IsTarget(Tile(0)->node())) << "uncovered now";
}

TEST_F(FocusTest, APopUpKeepsTheFocusOnItsOwnButtonsAndEscapeClosesIt) {
  UIManager::OpenUI<UISettingPageWindow>(Home(), true);
  // The opening animation has to finish before the targets are checked; the extra 0.05 s is three
  // frames of slack.
  Seconds(PopupAnimation::kOpenSeconds + 0.05);
  auto page = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  ASSERT_TRUE(page);
  EXPECT_FALSE(IsTarget(Home()->View->btn_Classic->node())) << "the page's blocker hides the home page";
  EXPECT_TRUE(IsTarget(page->View->btn_closeUISettingPageWindow->node()));

  // The setting is read and not assumed, so the check below holds whether the sound starts on or
  // off.
  const bool soundWas = UserData::SoundEffectsOn();
  ASSERT_TRUE(TabTo(page->SoundSwitch()->click->node()));
  Press(eng::Key::Return);
  Seconds(0.5);
  EXPECT_NE(UserData::SoundEffectsOn(), soundWas) << "Enter flips the focused switch";

  eng::Input::Get().KeyDown(eng::Key::Back, Root());
  Seconds(1);
  EXPECT_FALSE(UIManager::Find(typeid(UISettingPageWindow))) << "Escape is the back key";
  EXPECT_TRUE(IsTarget(Home()->View->btn_Classic->node()));
}

TEST_F(FocusTest, TheDriversKeysNameTheFocusAndNodeAnswersCarryIt) {
  auto& d = eng::Driver::Get();
  auto a = nlohmann::json::parse(d.HandleLine(R"({"cmd":"key","key":"Tab"})"));
  ASSERT_TRUE(a["ok"].get<bool>());
  ASSERT_TRUE(a["focused"].is_string());
  // The path from the key answer goes straight into the node command, so both commands have to
  // write paths in the same form.
  const std::string path = a["focused"];
  auto n = nlohmann::json::parse(d.HandleLine(R"({"cmd":"node","path":")" + path + R"("})"));
  EXPECT_TRUE(n["focused"].get<bool>());
  auto other = nlohmann::json::parse(d.HandleLine(R"({"cmd":"node","path":"Canvas"})"));
  EXPECT_FALSE(other["focused"].get<bool>());
  // Names with a capital and in lower case, and both names of the back key, must be accepted. Only
  // the ok flag is checked, not where each key leads.
  for (const char* k : {"Left", "Right", "Up", "Down", "Tab", "Shift+Tab", "Escape", "down", "back"})
    EXPECT_TRUE(
        nlohmann::json::parse(d.HandleLine(std::string(R"({"cmd":"key","key":")") + k + R"("})"))["ok"]
            .get<bool>())
        << k;
}

}  // namespace

namespace {

// Adds a real level to the focus tests, so that the ring can be followed between the board, its
// prop buttons and the pop-ups above them.
class FocusLevelTest : public FocusTest {
 protected:
  // A level of one row of eight open tiles, its banner gone, the ring shown on its first tile.
  std::shared_ptr<UITripleTileWindow> OpenLevel() {
    // The layout file is written before the level is opened, since opening is what plays it.
    triple::WriteLayout(1, triple::FlatLayout({"Tile01", "Tile01", "Tile02", "Tile02", "Tile03", "Tile03",
                                               "Tile04", "Tile04"}));
    auto w = Open(1);
    Seconds(1.5);
    return w;
  }
  // An empty target list also gives true, so a caller needs a separate check that something inside
  // the scope has the focus.
  static bool AllInside(const eng::Node* scope) {
    for (auto& t : eng::Focus::Targets(Root()))
      if (!t.node->isDescendantOf(scope)) return false;
    return true;
  }
};

TEST_F(FocusLevelTest, TheRingEntersAPopUpWhenItOpensAndComesBackWhenItCloses) {
  auto w = OpenLevel();
  eng::Node* withdraw = Wallet()->View->btn_Withdrawal->node();
  ASSERT_TRUE(TabTo(withdraw));
  Press(eng::Key::Return);
  // No frame passes between the key and these checks: the tap opens the pop-up and the ring enters
  // it within the same key press.
  ASSERT_TRUE(PopupShows("withdrawal"));
  EXPECT_EQ(Focused(), Wallet()->View->btn_ClosePassLevel->node()) << "in the pop-up at once";
  EXPECT_TRUE(AllInside(Wallet()->View->go_PassLevelPop)) << "nothing under it is a target";
  for (eng::Key k : {eng::Key::Tab, eng::Key::Down, eng::Key::Left, eng::Key::BackTab}) {
    Press(k);
    EXPECT_EQ(Focused(), Wallet()->View->btn_ClosePassLevel->node()) << "it stays inside";
  }
  Press(eng::Key::Return);
  EXPECT_FALSE(PopupShows("withdrawal"));
  EXPECT_EQ(Focused(), withdraw) << "back where it was";

  // A pop-up the game opens by itself takes the ring in the next frame; the back key's answers carry
  // it from the revive panel to the failed panel that follows.
  ASSERT_TRUE(TabTo(Tile(3)->node()));
  // No key is involved here, so nothing moves the ring until the next frame; the checks need that
  // frame first.
  WalletBridge::Get().ShowRevivePanel(w->Callbacks());
  gametest::Frame();
  ASSERT_TRUE(Focused());
  EXPECT_TRUE(Focused()->isDescendantOf(Wallet()->View->go_Revive));
  // The answer to a key is immediate again: revive closes, failed opens and the ring lands on its
  // button without a frame in between.
  Press(eng::Key::Back);
  ASSERT_TRUE(PopupShows("failed"));
  EXPECT_EQ(Focused(), Wallet()->View->btn_FailedContinue->node());

  // A window that closes with an animation gives the ring back when it is gone.
  Wallet()->View->go_Failed->setActive(false);
  gametest::Frame();
  // Two panels followed each other since the tile had the focus. The place to return to must be
  // the one below both, not a button of the revive panel.
  EXPECT_EQ(Focused(), Tile(3)->node()) << "back on the tile below both panels";
  ASSERT_TRUE(TabTo(w->View->btn_Settings->node()));
  Press(eng::Key::Return);
  Seconds(PopupAnimation::kOpenSeconds + 0.05);
  auto page = std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  ASSERT_TRUE(page);
  // Makes sure that the ring really left the settings button, otherwise finding it there after
  // closing would prove nothing.
  ASSERT_TRUE(Focused() && Focused()->isDescendantOf(page->UIGo()));
  Press(eng::Key::Back);
  // The window still exists while its closing animation runs, so the wait must outlast it before
  // the window can be expected gone.
  Seconds(PopupAnimation::kCloseSeconds + 0.05);
  EXPECT_FALSE(UIManager::Find(typeid(UISettingPageWindow)));
  EXPECT_EQ(Focused(), w->View->btn_Settings->node());
}

TEST_F(FocusLevelTest, ArrowsGoOnlyWhereSomethingLiesThatWay) {
  auto w = OpenLevel();
  struct Case {
    const char* name;
    // Nodes are given as functions, so each is looked up when its case runs. Where from and to
    // give the same node, the ring is expected to stay.
    std::function<eng::Node*()> from;
    eng::Key key;
    std::function<eng::Node*()> to;
  };
  const Case cases[] = {
      {"along the row", [] { return Tile(2)->node(); }, eng::Key::Right, [] { return Tile(3)->node(); }},
      {"the last tile of the row: no jump to a prop button", [] { return Tile(7)->node(); }, eng::Key::Right,
       [] { return Tile(7)->node(); }},
      {"Shuffle, the last prop: no wrap to Withdraw", [&] { return w->View->btn_Shuffle->node(); },
       eng::Key::Right, [&] { return w->View->btn_Shuffle->node(); }},
      {"down from the props: nothing below", [&] { return w->View->btn_GoBack->node(); }, eng::Key::Down,
       [&] { return w->View->btn_GoBack->node(); }},
      {"from prop to prop", [&] { return w->View->btn_GoBack->node(); }, eng::Key::Left,
       [&] { return w->View->btn_MoveUp->node(); }},
  };
  // All cases share one level, and the ring starts wherever the case before left it; TabTo puts it
  // on the right node first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TabTo(c.from()));
    Press(c.key);
    // The name gives a readable failure, while the pointer check after it tells apart nodes that
    // share a name.
    EXPECT_EQ(FocusedName(), c.to()->name());
    EXPECT_EQ(Focused(), c.to());
  }
}

}  // namespace
