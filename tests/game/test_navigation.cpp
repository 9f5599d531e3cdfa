#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "home/InGameScene.h"
#include "home/UIHomePageWindow.h"
#include "pages/GameModeWindow.h"
#include "ui/UINavigation.h"

using gametest::Journal;
using Lines = std::vector<std::string>;

// A mode window of the probe kind, as the settings page and the back key see one.
class UIModeProbeWindow : public gametest::ProbeBase, public GameModeWindow {
  TM_UI_WINDOW(UIModeProbeWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<gametest::UIProbeView>(UILayer::Normal);
  }
  GameMode Mode() const override { return GameMode::Classic; }
  void ReplayLevel() override {}
  eng::Button* SettingsButton() const override { return View ? View->btn_Ok : nullptr; }
};

namespace {

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    StartInGameScene();
    nav = UINavigation::Get().CurNavigationController();
    ASSERT_TRUE(nav);
    home = nav->TopWindow();
    ASSERT_TRUE(home);
    Journal().clear();
  }
  void TearDown() override { gametest::ResetGame(); }
  UINavigationController* nav = nullptr;
  std::shared_ptr<UIBaseWindow> home;
};

TEST_F(NavigationTest, StartingAModeAndGoingBackLeavesOnlyTheHomePage) {
  auto mode = UIManager::OpenUI<UIProbeWindow>();
  nav->Push(mode, true);
  EXPECT_EQ(nav->Count(), 2);
  EXPECT_EQ(nav->TopWindow(), mode);
  EXPECT_EQ(mode->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Hidden);
  EXPECT_FALSE(home->RootCanvas()->enabled);

  Journal().clear();
  nav->Pop();
  EXPECT_EQ(nav->Count(), 1);
  EXPECT_EQ(nav->TopWindow(), home);
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(Journal(), Lines{"UIProbeWindow.OnClose"});
  EXPECT_EQ(mode->WindowStatus, UIWindowStatus::Closed);
  EXPECT_EQ(mode->UIGo(), nullptr);
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), nullptr);
  EXPECT_EQ(UIManager::OpenWindows(), std::vector<std::shared_ptr<UIBaseWindow>>{home});
}

TEST_F(NavigationTest, TheWalletIsAskedToOpenOnTheHomePagesFirstShowOnly) {
  auto asked = [] {
    auto lines = eng::Log::TakeLines();
    return std::count(lines.begin(), lines.end(), std::string("INFO: wallet: OpenWalletDelayed"));
  };
  gametest::ResetGame();
  eng::Log::TakeLines();
  StartInGameScene();
  EXPECT_EQ(asked(), 1);
  nav = UINavigation::Get().CurNavigationController();
  ASSERT_TRUE(nav);
  for (int i = 0; i < 2; ++i) {
    nav->Push(UIManager::OpenUI<UIProbeWindow>(), true);
    nav->Pop();  // the home page shows again
  }
  EXPECT_EQ(nav->TopWindow()->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(asked(), 0);
}

TEST_F(NavigationTest, ReplaceTakesTheTopOffWithoutClosingIt) {
  auto first = UIManager::OpenUI<UIProbeWindow>();
  nav->Push(first, true);
  auto other = UIManager::OpenUI<UIOtherProbeWindow>();
  Journal().clear();
  nav->Replace(other, true);
  EXPECT_EQ(nav->Windows(), (std::vector<std::shared_ptr<UIBaseWindow>>{home, other}));
  EXPECT_EQ(Journal(), Lines{});  // first is neither hidden nor closed
  EXPECT_EQ(first->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), first);

  // Restarting in place: the caller closes the old one, opens a new one and replaces the entry.
  nav->Push(first, true);
  UIManager::CloseUI<UIProbeWindow>();
  auto fresh = UIManager::OpenUI<UIProbeWindow>();
  nav->Replace(fresh, true);
  EXPECT_EQ(nav->Windows(), (std::vector<std::shared_ptr<UIBaseWindow>>{home, other, fresh}));
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh->WindowStatus, UIWindowStatus::Shown);
}

TEST_F(NavigationTest, RemoveKeepsTheOrderAndTheEdgesLeaveTheStackSound) {
  auto a = UIManager::OpenUI<UIProbeWindow>();
  auto b = UIManager::OpenUI<UIOtherProbeWindow>();
  nav->Push(a, true);
  nav->Push(b, true);
  nav->Remove(a);
  EXPECT_EQ(nav->Windows(), (std::vector<std::shared_ptr<UIBaseWindow>>{home, b}));

  // Pushing the page on top again keeps it shown, once on the stack.
  nav->Push(b, true);
  EXPECT_EQ(nav->Count(), 2);
  EXPECT_EQ(b->WindowStatus, UIWindowStatus::Shown);

  // Push without keeping it: shown over the top page, which hides, the stack unchanged.
  auto c = UIManager::OpenUI<UIPopupProbeWindow>();
  nav->Push(c, false);
  EXPECT_EQ(nav->Count(), 2);
  EXPECT_EQ(b->WindowStatus, UIWindowStatus::Hidden);

  // The bottom page is never popped.
  nav->Pop();
  nav->Pop();
  EXPECT_EQ(nav->Windows(), std::vector<std::shared_ptr<UIBaseWindow>>{home});
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Shown);
  EXPECT_TRUE(UIManager::Find(typeid(UIHomePageWindow)));
}

TEST_F(NavigationTest, AModeWindowGoesHomeOnlyFromTheTopOfTheStack) {
  auto mode = UIManager::OpenUI<UIModeProbeWindow>();
  nav->Push(mode, true);
  EXPECT_EQ(GameModeWindow::Current(), mode.get());
  // Something else on top (a page pushed over the mode): going home from the mode leaves it be.
  auto over = UIManager::OpenUI<UIProbeWindow>();
  nav->Push(over, true);
  EXPECT_EQ(GameModeWindow::Current(), nullptr);
  mode->BackHome();
  EXPECT_EQ(nav->Count(), 3);
  nav->Pop();
  mode->BackHome();
  EXPECT_EQ(nav->Windows(), std::vector<std::shared_ptr<UIBaseWindow>>{home});
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(mode->WindowStatus, UIWindowStatus::Closed);
  EXPECT_EQ(GameModeWindow::Current(), nullptr) << "the home page is no mode";
}

}  // namespace
