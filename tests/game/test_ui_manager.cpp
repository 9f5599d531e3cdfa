/*
 * Opens, shows, hides and closes windows through UIManager inside a started in-game scene and
 * compares the calls the probe windows record in the Journal with the expected order. The fixture
 * gives a test a fresh game whose home page is already open and whose start-up log has been
 * emptied. The Journal, the log and the loaded screen templates are shared state that outlives a
 * single open, so tests clear the Journal or reset UILoader just before the step they measure.
 * Later tests damage or remove screen files, declare windows wrongly, and cover frame steps,
 * asynchronous opening and the drawing order of the layers.
 */
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "engine/core/Input.h"
#include "engine/core/Template.h"
#include "home/InGameScene.h"
#include "home/UIHomePageWindow.h"
#include "ui/UIErrorScreen.h"
#include "ui/UINavigation.h"

using gametest::Journal;
using Lines = std::vector<std::string>;

namespace {

// The home page counts as an open window in these tests, because starting the scene opens it. Its
// calls do not show up in the Journal expectations, which name probe windows.
class UIManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    StartInGameScene();
    // Takes the lines logged while starting, so that later log checks look at what the test itself
    // caused.
    eng::Log::TakeLines();
  }
  void TearDown() override { gametest::ResetGame(); }
  // Looks the holder up by path on each call instead of keeping a pointer, since ResetGame and
  // StartInGameScene can leave a different tree behind. It needs the scene started first, because
  // the path begins at UIRoot.
  static eng::Node* Holder(const char* name) {
    return eng::Engine::Get().root()->find(std::string("UIRoot/") + name);
  }
};

TEST_F(UIManagerTest, FirstOpenRunsCreateOpenHideShowOnceEachInOrder) {
  struct Case {
    bool show;
    Lines calls;
    UIWindowStatus status;
  };
  // A first open hides the window before it decides whether to show it, so the two sequences
  // differ only in the last call. "unbound" records that the view's fields are not yet filled in
  // during OnCreate; code there cannot use them.
  const Case cases[] = {
      {true,
       {"UIProbeWindow.OnCreate(unbound)", "UIProbeWindow.OnOpen(p)", "UIProbeWindow.OnHide",
        "UIProbeWindow.OnShow"},
       UIWindowStatus::Shown},
      {false,
       {"UIProbeWindow.OnCreate(unbound)", "UIProbeWindow.OnOpen(p)", "UIProbeWindow.OnHide"},
       UIWindowStatus::Hidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    Journal().clear();
    auto w = UIManager::OpenUI<UIProbeWindow>(std::string("p"), c.show);
    ASSERT_TRUE(w);
    EXPECT_EQ(Journal(), c.calls);
    EXPECT_EQ(w->WindowStatus, c.status);
    ASSERT_TRUE(w->RootCanvas());
    // Hiding switches the root canvas off and leaves the screen in the tree, which is why the
    // hidden case can still check parent, size and bound fields below.
    EXPECT_EQ(w->RootCanvas()->enabled, c.show);
    EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), w);
    // In its layer's holder, filling it; the fields bound by path after OnCreate.
    EXPECT_EQ(w->UIGo()->parent(), Holder("NormalLayer"));
    EXPECT_EQ(w->UIGo()->size(), (eng::Vec2{1080, 1920}));
    ASSERT_TRUE(w->View);
    EXPECT_EQ(w->View->btn_Ok, w->UIGo()->find("spr_Bg/btn_Ok")->get<eng::Button>());
    EXPECT_EQ(w->View->tx_Label->text, "probe");
    EXPECT_EQ(w->View->go_Label, w->UIGo()->find("tx_Label"));
    EXPECT_EQ(gametest::ErrorCount(), 0);
    // Without this close the second case would find the window already open, and neither OnCreate
    // nor OnOpen would run for it.
    UIManager::CloseUI<UIProbeWindow>();
  }
}

TEST_F(UIManagerTest, OpeningAgainOnlyShowsOrHidesTheSameWindow) {
  auto a = UIManager::OpenUI<UIProbeWindow>();
  auto b = UIManager::OpenUI<UIOtherProbeWindow>();
  eng::Node* normal = Holder("NormalLayer");
  // The last child of a holder is drawn in front, so at this point the window opened second covers
  // the first.
  EXPECT_EQ(normal->child(normal->childCount() - 1), b->UIGo());
  Journal().clear();

  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(), a);  // shown already: nothing runs, order kept
  EXPECT_EQ(Journal(), Lines{});
  EXPECT_EQ(normal->child(normal->childCount() - 1), b->UIGo());

  // The window is already open, so "x" and "y" go nowhere: OnOpen does not run again and the
  // Journal holds no argument. The flag alone acts, first hiding the window and then showing it.
  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(std::string("x"), false), a);
  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(std::string("y"), true), a);
  EXPECT_EQ(Journal(), (Lines{"UIProbeWindow.OnHide", "UIProbeWindow.OnShow"}));
  // Shown again: drawn in front of its siblings.
  EXPECT_EQ(normal->child(normal->childCount() - 1), a->UIGo());
  EXPECT_EQ(a->WindowStatus, UIWindowStatus::Shown);
}

TEST_F(UIManagerTest, GetShowAndHideOpenAMissingWindowWithABool) {
  struct Case {
    const char* name;
    // Wrapping the calls in a function object lets one table hold three different template calls.
    std::function<void()> call;
    Lines calls;
    UIWindowStatus status;
  };
  const std::string p = "UIProbeWindow.";
  // The bool is the argument handed to OnOpen, not a request to open hidden. HideUI on a missing
  // window therefore goes through a full shown open with false, giving OnHide and OnShow, and then
  // hides it, which adds the second OnHide.
  const Case cases[] = {
      {"GetUI",
       [] { UIManager::GetUI<UIProbeWindow>(); },
       {p + "OnCreate(unbound)", p + "OnOpen(true)", p + "OnHide", p + "OnShow"},
       UIWindowStatus::Shown},
      {"ShowUI",
       [] { UIManager::ShowUI<UIProbeWindow>(); },
       {p + "OnCreate(unbound)", p + "OnOpen(true)", p + "OnHide", p + "OnShow"},
       UIWindowStatus::Shown},
      {"HideUI",
       [] { UIManager::HideUI<UIProbeWindow>(); },
       {p + "OnCreate(unbound)", p + "OnOpen(false)", p + "OnHide", p + "OnShow", p + "OnHide"},
       UIWindowStatus::Hidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal().clear();
    c.call();
    EXPECT_EQ(Journal(), c.calls);
    auto w = UIManager::Find(typeid(UIProbeWindow));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->WindowStatus, c.status);
    // Open already: the same window, nothing more runs.
    Journal().clear();
    // In the HideUI case the window is hidden here, and GetUI still runs nothing: it returns an
    // open window as it is and does not bring it back into view.
    EXPECT_EQ(UIManager::GetUI<UIProbeWindow>(), w);
    EXPECT_EQ(Journal(), Lines{});
    // The next case needs the window to be missing again.
    UIManager::CloseUI<UIProbeWindow>();
  }
}

TEST_F(UIManagerTest, CloseDestroysTheScreenAndALaterOpenBuildsANewWindow) {
  auto first = UIManager::OpenUI<UIProbeWindow>();
  // A handle can be asked whether its node still exists. A plain node pointer would dangle after
  // the close and could not be tested.
  eng::NodeHandle screen = first->UIGo()->handle();
  Journal().clear();

  UIManager::CloseUI<UIProbeWindow>(std::string("bye"));
  EXPECT_EQ(Journal(), Lines{"UIProbeWindow.OnClose(bye)"});
  // The shared pointer keeps the window object alive after the manager has let go of it, so its
  // status can still be read although its screen is gone.
  EXPECT_EQ(first->WindowStatus, UIWindowStatus::Closed);
  EXPECT_FALSE(screen);
  EXPECT_EQ(first->RootCanvas(), nullptr);
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), nullptr);

  UIManager::CloseUI<UIProbeWindow>();  // not open: nothing
  first->Hide();                        // a stale window may be hidden without its screen
  Journal().clear();

  auto second = UIManager::OpenUI<UIProbeWindow>();
  // The old object is still held by the test, so the two addresses cannot coincide by reuse of
  // memory.
  EXPECT_NE(second, first);
  EXPECT_EQ(Journal(), (Lines{"UIProbeWindow.OnCreate(unbound)", "UIProbeWindow.OnOpen",
                              "UIProbeWindow.OnHide", "UIProbeWindow.OnShow"}));
  // Closing by the window object closes the open window of its class.
  Journal().clear();
  // The argument is typed as the base class, so the class to close has to be found from the object
  // itself and not from a template parameter.
  UIManager::CloseUI(std::shared_ptr<UIBaseWindow>(second));
  EXPECT_EQ(Journal(), Lines{"UIProbeWindow.OnClose"});
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), nullptr);
}

// A tap at the centre of a node through the tap routing: it reaches whatever lies on top there.
void TapCentre(const eng::Node* n) {
  // The centre is taken in the node's own coordinates and then mapped to the canvas, so a pivot
  // away from the middle does not matter: a rectangle at (0, -40) of size 200 by 80 has its centre
  // at (100, 0).
  eng::Rect r = n->localRect();
  eng::Input::Get().Tap(eng::Engine::Get().root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
}

// A screen whose template is missing or damaged never leaves the player on a black screen: a plain
// panel says so, its button leads to the home page, and when the home page cannot be built either, out.
TEST_F(UIManagerTest, ABrokenScreenShowsAnErrorPanelWithAWayOn) {
  struct Case {
    const char* name;
    const char* file;  // the probe's screen; null: none
  } cases[] = {{"missing", nullptr}, {"unparsable", "{ \"name\": "}, {"not a node", "[1, 2]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::ResetGame();
    StartInGameScene();
    // The home page has to be gone before the panel's button is tapped. Otherwise the check that
    // it is open at the end of the case would hold without the button having done anything.
    UIManager::CloseUI<UIHomePageWindow>();
    // Loaded templates are kept for the whole run, so without forgetting them here the loader
    // could answer from memory and miss the change to the file.
    UILoader::ResetForTests();
    if (c.file)
      gametest::WriteFile(gametest::ScreenFile("UIProbeWindow"), c.file);
    else
      std::filesystem::remove(gametest::ScreenFile("UIProbeWindow"));
    EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(), nullptr);
    // OpenUI returned null, so the panel is reached through UIErrorScreen and not through the
    // manager's windows.
    eng::Node* panel = UIErrorScreen::Shown();
    ASSERT_TRUE(panel);
    EXPECT_NE(panel->find("tx_Message")->get<eng::Text>()->text.find("UIPrefab/UIProbeWindow"),
              std::string::npos);
    EXPECT_EQ(panel->find("btn_Next/tx_Next")->get<eng::Text>()->text, "Back to home");
    gametest::Frame();
    TapCentre(panel->find("btn_Next"));
    gametest::Frame();
    EXPECT_EQ(UIErrorScreen::Shown(), nullptr);
    EXPECT_TRUE(UIManager::Find(typeid(UIHomePageWindow)));
  }

  // The home page itself is broken: the way on is out.
  UIManager::CloseUI<UIHomePageWindow>();
  // The home page was built during this run, so its template has to be forgotten as well, or
  // removing its file would have no effect.
  UILoader::ResetForTests();
  std::filesystem::remove(gametest::ScreenFile("UIHomePageWindow"));
  // The probe's file still holds "[1, 2]" from the last case, so this open fails as well and puts
  // up the panel whose button leads home.
  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(), nullptr);
  ASSERT_TRUE(UIErrorScreen::Shown());
  TapCentre(UIErrorScreen::Shown()->find("btn_Next"));
  gametest::Frame();
  // The panel is fetched again because the tap changed what is shown: going home failed, and the
  // button now offers to quit.
  eng::Node* panel = UIErrorScreen::Shown();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->find("btn_Next/tx_Next")->get<eng::Text>()->text, "Quit");
  EXPECT_FALSE(eng::Engine::Get().quitRequested());
  TapCentre(panel->find("btn_Next"));
  EXPECT_TRUE(eng::Engine::Get().quitRequested());
  // The quit request is kept in the engine singleton and would otherwise still be set for the
  // tests that follow.
  eng::Engine::Get().ResetQuit();
  // The fixture opens the home page for the next test, so the removed file has to be put back from
  // the source data.
  std::filesystem::copy_file(
      std::filesystem::path(TM_SOURCE_DATA_DIR) / "Resources" / "UIPrefab" / "UIHomePageWindow.json",
      gametest::ScreenFile("UIHomePageWindow"));
}

// The panel speaks the player's language, the path of what is broken put into its sentence.
TEST_F(UIManagerTest, TheErrorPanelIsInThePlayersLanguage) {
  gametest::ResetGame();
  StartInGameScene();
  // The English sentence is the dictionary key and has to match the panel's text exactly,
  // placeholder included. The translation keeps {0}, which marks where the path goes.
  LanguageManager::m_LangDict["This screen cannot be shown: {0} is missing or damaged."] =
      "لا يمكن عرض هذه الشاشة: {0} مفقود أو تالف.";
  LanguageManager::m_LangDict["Back to home"] = "العودة إلى الرئيسية";
  UILoader::ResetForTests();
  std::filesystem::remove(gametest::ScreenFile("UIProbeWindow"));
  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(), nullptr);
  eng::Node* panel = UIErrorScreen::Shown();
  ASSERT_TRUE(panel);
  const std::string message = panel->find("tx_Message")->get<eng::Text>()->text;
  // rfind with start position 0 finds the text at the very beginning or not at all, so this is a
  // prefix test. Together with the next check it proves that the translated sentence was used and
  // its placeholder filled.
  EXPECT_EQ(message.rfind("لا يمكن عرض هذه الشاشة: ", 0), 0u) << message;
  EXPECT_NE(message.find("UIPrefab/UIProbeWindow"), std::string::npos) << message;
  EXPECT_EQ(panel->find("btn_Next/tx_Next")->get<eng::Text>()->text, "العودة إلى الرئيسية");
  // The dictionary is static, so these entries would leak into later tests.
  LanguageManager::m_LangDict.clear();
  eng::Node::Destroy(panel);
  gametest::Frame();
}

TEST_F(UIManagerTest, TheScreenTemplateIsLoadedOncePerRun) {
  // This open and close exist to get the template loaded while its file is still there.
  UIManager::OpenUI<UIProbeWindow>();
  UIManager::CloseUI<UIProbeWindow>();
  // With the file gone the next window still comes from the template loaded the first time.
  std::filesystem::remove(gametest::ScreenFile("UIProbeWindow"));
  auto again = UIManager::OpenUI<UIProbeWindow>();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->View->btn_Ok);
  UIManager::CloseUI<UIProbeWindow>();
  EXPECT_EQ(gametest::ErrorCount(), 0);

  // A new run reads the resource again, and finds nothing now.
  UILoader::ResetForTests();
  Journal().clear();
  EXPECT_EQ(UIManager::OpenUI<UIProbeWindow>(), nullptr);
  EXPECT_TRUE(gametest::Logged("ERROR: UIProbeWindow prefab Load Error"));
  // The failure is logged twice: the loader names the prefab it could not load, then the manager
  // reports that the window did not open.
  EXPECT_TRUE(gametest::Logged("ERROR: 打开UIProbeWindow 失败"));
  // OnCreate has run on the view without a screen; the window never opened.
  EXPECT_EQ(Journal(), Lines{"UIProbeWindow.OnCreate(unbound)"});
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), nullptr);
}

}  // namespace

// Windows the loader must refuse or open with errors.
class UIProbeScreen : public gametest::ProbeBase {
  TM_UI_WINDOW(UIProbeScreen)
 public:
  // The view declaration is in order, so the class name, which does not end in "Window", is what
  // gets this one refused.
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<gametest::UIProbeView>(UILayer::Normal);
  }
};
// The name passes the check; what this class lacks is a ViewAttribute function of its own.
class UINoAttributeWindow : public gametest::ProbeBase {
  TM_UI_WINDOW(UINoAttributeWindow)
};
// Has a declaration, but its factory returns an empty pointer. The failure therefore comes one
// step later than a missing declaration, when the view is to be made.
class UINoViewWindow : public gametest::ProbeBase {
  TM_UI_WINDOW(UINoViewWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return {UILayer::Normal, [] { return std::shared_ptr<UIView>(); }};
  }
};
// Two ways for a path to fail: one leads to no child, the other to a node that exists but carries
// no Button.
class UIBrokenPathsView : public gametest::UIProbeView {
 public:
  eng::Button* btn_Missing = nullptr;
  eng::Button* btn_NotAButton = nullptr;
  std::vector<UIFieldAttribute> FieldAttributes() override {
    // Starts from the inherited list, because an override replaces the base's list; without this
    // call the probe's own fields would not be declared.
    auto f = UIProbeView::FieldAttributes();
    f.push_back(UI_FIELD(btn_Missing, "spr_Bg/btn_Missing"));
    f.push_back(UI_FIELD(btn_NotAButton, "tx_Label"));
    return f;
  }
};
class UIBrokenPathsWindow : public UIWindow<UIBrokenPathsView> {
  TM_UI_WINDOW(UIBrokenPathsWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UIBrokenPathsView>(UILayer::Normal); }
};
// Declares one view type and gets another: View stays empty.
class UIWrongViewWindow : public UIWindow<UIHomePageView> {
  TM_UI_WINDOW(UIWrongViewWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<gametest::UIProbeView>(UILayer::Normal);
  }
};

namespace {

TEST_F(UIManagerTest, BadDeclarationsAreLoggedAndGiveNone) {
  struct Case {
    const char* name;
    std::function<bool()> open;  // true when a window came back
    bool opens;
    Lines errors;
  };
  // The first three are refused and log two errors each, the cause and then the manager's failure
  // to open. The last two open all the same and log just the field or view errors, so a wrong path
  // costs a field and not the whole screen.
  const Case cases[] = {
      {"name without Window",
       [] { return !!UIManager::OpenUI<UIProbeScreen>(); },
       false,
       {"ERROR: UI必须以Window作为结尾", "ERROR: 打开UIProbeScreen 失败"}},
      {"no view declaration",
       [] { return !!UIManager::OpenUI<UINoAttributeWindow>(); },
       false,
       {"ERROR: UINoAttributeWindow不包含UIViewAttribute", "ERROR: 打开UINoAttributeWindow 失败"}},
      {"no view made",
       [] { return !!UIManager::OpenUI<UINoViewWindow>(); },
       false,
       {"ERROR: UINoViewWindow Create Error", "ERROR: 打开UINoViewWindow 失败"}},
      {"paths that find nothing",
       [] { return !!UIManager::OpenUI<UIBrokenPathsWindow>(); },
       true,
       {"ERROR: UIBrokenPathsWindow: field btn_Missing: no child \"spr_Bg/btn_Missing\"",
        "ERROR: UIBrokenPathsWindow: field btn_NotAButton: \"tx_Label\" has no Button"}},
      {"view of another type",
       [] { return !!UIManager::OpenUI<UIWrongViewWindow>(); },
       true,
       {"ERROR: UIWrongViewWindow: its view is not of the window's view type"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = eng::Engine::Get().root()->childCount();
    // Empties the log so that the loop below collects the errors of this case alone.
    eng::Log::TakeLines();
    EXPECT_EQ(c.open(), c.opens);
    Lines errors;
    for (auto& l : eng::Log::Lines())
      if (l.rfind("ERROR: ", 0) == 0) errors.push_back(l);
    EXPECT_EQ(errors, c.errors);
    // A refused window leaves no screen behind.
    if (!c.opens) {
      // A screen created before the refusal and then forgotten would show up as an extra child of
      // the engine's root.
      EXPECT_EQ(eng::Engine::Get().root()->childCount(), before);
    }
  }
  // The loop closes nothing, so the two windows that did open are still registered.
  EXPECT_TRUE(UIManager::Find(typeid(UIBrokenPathsWindow)));
  // Find returns the base type; the static cast is valid because the lookup was made with this
  // very class.
  auto wrong = std::static_pointer_cast<UIWrongViewWindow>(UIManager::Find(typeid(UIWrongViewWindow)));
  EXPECT_EQ(wrong->View, nullptr);
}

TEST_F(UIManagerTest, FrameStepReachesEveryOpenWindowInOpeningOrderAndStopsAtAThrow) {
  auto a = UIManager::OpenUI<UIProbeWindow>();
  auto b = UIManager::OpenUI<UIOtherProbeWindow>({}, false);  // hidden windows step too
  Journal().clear();
  gametest::Frame();
  // The home page is open too, but it does not write to the Journal, so the two probes are the
  // entries expected.
  EXPECT_EQ(Journal(), (Lines{"UIProbeWindow.OnUpdate", "UIOtherProbeWindow.OnUpdate"}));

  // The exception does not leave Frame. It ends the stepping for that frame, so the second probe
  // gets no OnUpdate, and it is turned into an error line that names the window.
  a->throwOnUpdate = true;
  Journal().clear();
  eng::Log::TakeLines();
  gametest::Frame();
  EXPECT_EQ(Journal(), Lines{"UIProbeWindow.OnUpdate"});
  EXPECT_TRUE(gametest::Logged("ERROR: UIManager: UIProbeWindow.OnUpdate failed: boom"));

  // A window closed by an earlier one's step is not stepped in that frame.
  a->throwOnUpdate = false;
  // Closes a window further down the list while the manager is walking it, so the walk has to cope
  // with its list changing under it.
  a->onUpdate = [] { UIManager::CloseUI<UIOtherProbeWindow>(); };
  Journal().clear();
  gametest::Frame();
  EXPECT_EQ(Journal(), (Lines{"UIProbeWindow.OnUpdate", "UIOtherProbeWindow.OnClose"}));
}

TEST_F(UIManagerTest, AsyncOpenAttachesWhenTheScreenHasLoaded) {
  // The first callback runs later, inside FinishLoads, and captures this list by reference, so the
  // list has to outlive the load.
  std::vector<std::shared_ptr<UIProbeWindow>> got;
  UIManager::OpenUIAsync<UIProbeWindow>([&](const std::shared_ptr<UIProbeWindow>& w) { got.push_back(w); },
                                        std::string("a"), true);
  EXPECT_TRUE(got.empty());
  // A window still loading is not registered, so Find cannot tell a pending open from none at all.
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), nullptr);
  gametest::FinishLoads();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0]);
  EXPECT_EQ(UIManager::Find(typeid(UIProbeWindow)), got[0]);
  // Loaded during the frame, then stepped in it.
  EXPECT_EQ(Journal(), (Lines{"UIProbeWindow.OnCreate(unbound)", "UIProbeWindow.OnOpen(a)",
                              "UIProbeWindow.OnHide", "UIProbeWindow.OnShow", "UIProbeWindow.OnUpdate"}));
  EXPECT_EQ(got[0]->UIGo()->parent(), Holder("NormalLayer"));
  EXPECT_EQ(got[0]->UIGo()->localPosition(), (eng::Vec2{5000, 0}));
  EXPECT_TRUE(got[0]->View->btn_Ok);

  // Open already: answered at once with the same window, hidden as asked.
  UIManager::OpenUIAsync<UIProbeWindow>([&](const std::shared_ptr<UIProbeWindow>& w) { got.push_back(w); },
                                        {}, false);
  // No loads were finished in between, so the second callback must have run inside the call
  // itself.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[0]->WindowStatus, UIWindowStatus::Hidden);
}

TEST_F(UIManagerTest, AsyncOpenOvertakenByAnOpenAtOnceKeepsOneWindow) {
  std::shared_ptr<UIOtherProbeWindow> late;
  UIManager::OpenUIAsync<UIOtherProbeWindow>(
      [&](std::shared_ptr<UIOtherProbeWindow> w) { late = std::move(w); });
  // Opens the same class while its asynchronous load is still pending, so this window is
  // registered first.
  auto now = UIManager::OpenUI<UIOtherProbeWindow>();
  std::size_t screens = Holder("NormalLayer")->childCount();
  gametest::FinishLoads();
  EXPECT_EQ(late, now);
  // The count was taken with the window already open. A late load that attached its own screen
  // would raise it by one; instead the callback is given the window that got there first.
  EXPECT_EQ(Holder("NormalLayer")->childCount(), screens);
  EXPECT_EQ(UIManager::OpenWindows().size(), 2u);  // the home page and this one
}

TEST_F(UIManagerTest, InGameStartsOnTheHomeTabWithTheHomePageShown) {
  eng::Node* root = eng::Engine::Get().root();
  auto home = std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
  ASSERT_TRUE(home);
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Shown);
  EXPECT_EQ(root->find("UIRoot/NormalLayer/UIHomePageWindow"), home->UIGo());
  ASSERT_TRUE(home->View);
  EXPECT_TRUE(home->View->spr_Bg && home->View->btn_Mystery && home->View->btn_Classic &&
              home->View->btn_setting);
  auto* nav = UINavigation::Get().CurNavigationController();
  ASSERT_TRUE(nav);
  EXPECT_EQ(nav->Count(), 1);
  EXPECT_EQ(nav->TopWindow(), home);
  EXPECT_EQ(UIManager::Instance()->LayerManager->Holder(UILayer::Window), root->find("UIRoot/WindowLayer"));

  // The holders draw Normal below Window below Window2 below Tip.
  int last = -1;
  // The index has to rise strictly from holder to holder, and starting at -1 lets the first be 0.
  // The canvases must override sorting, or their layer names would have no effect on the drawing
  // order.
  for (const char* h : {"NormalLayer", "WindowLayer", "Window2Layer", "TipLayer"}) {
    auto* c = Holder(h)->get<eng::Canvas>();
    ASSERT_TRUE(c && c->overrideSorting) << h;
    EXPECT_GT(eng::SortingLayerIndex(c->sortingLayerName), last) << h;
    last = eng::SortingLayerIndex(c->sortingLayerName);
  }
  // The home page takes taps.
  eng::Vec2 mystery = home->View->btn_Mystery->node()->canvasPosition();
  // Tap returns the node that took the tap, which shows that nothing lies over the button.
  EXPECT_EQ(eng::Input::Get().Tap(root, mystery), home->View->btn_Mystery->node());
  EXPECT_TRUE(gametest::Logged("INFO: home: Mystery tapped"));
  // The merge mode went on the stack over the home page; back home.
  EXPECT_EQ(nav->Count(), 2);
  // Popping back to the home page has to show it again, since the navigation stack still holds it
  // underneath.
  nav->Pop();
  EXPECT_EQ(home->WindowStatus, UIWindowStatus::Shown);

  // A tip opened first still lies over a page opened after it.
  auto tip = UIManager::OpenUI<UITipProbeWindow>();
  auto page = UIManager::OpenUI<UIProbeWindow>();
  EXPECT_EQ(tip->UIGo()->parent(), Holder("TipLayer"));
  EXPECT_EQ(eng::Input::Raycast(root, {0, 600}), tip->View->spr_Bg->node());
  // The same point hits the page's background once the tip is gone, so the page had been there
  // underneath: the layer decides before the order of opening does.
  UIManager::CloseUI<UITipProbeWindow>();
  EXPECT_EQ(eng::Input::Raycast(root, {0, 600}), page->View->spr_Bg->node());

  // Starting the scene again keeps the manager and its windows; the new root removes itself.
  StartInGameScene();
  EXPECT_EQ(UIManager::Find(typeid(UIHomePageWindow)), home);
  // A search by path would stop at one match, so the roots are counted by name to catch a second
  // one.
  int roots = 0;
  for (auto& c : root->children()) roots += c->name() == "UIRoot";
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(root->find("UIRoot/NormalLayer/UIHomePageWindow"), home->UIGo());
}

}  // namespace
