// The settings page, the home page's buttons, the rating dialog and the back key, played as a player
// would on the virtual clock: taps through the real routing, keys, the driver's answers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "app/AdService.h"
#include "audio_text/SoundManager.h"
#include "engine/core/Motion.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Replay.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Paths.h"
#include "home/TapFeedback.h"
#include "home/UIHomePageWindow.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "pages/GameModeWindow.h"
#include "pages/UISettingPageWindow.h"
#include "test_triple_support.h"
#include "ui/EvaluateController.h"
#include "ui/widgets/PopupAnimation.h"
#include "ui/widgets/SlideSwitch.h"
#include "ui/widgets/TextField.h"

// A stand-in for the merge window: the settings page and the back key see it as the merge mode.
class UIMergeProbeWindow : public gametest::ProbeBase, public GameModeWindow {
  TM_UI_WINDOW(UIMergeProbeWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<gametest::UIProbeView>(UILayer::Normal);
  }
  // The probe reports the mystery mode, the one whose settings page has a vibration row and no
  // dead-end hint row.
  GameMode Mode() const override { return GameMode::Mystery; }
  // Only records the call and leaves the window open, so a test can see that the page asked for a
  // restart and then go on using the same probe.
  void ReplayLevel() override { gametest::Journal().push_back("merge.ReplayLevel"); }
  // The save line goes into the journal before the base class takes the window off the stack. Its
  // OnClose line therefore has to come second, and a test can compare the order of the two.
  void BackHome() override {
    gametest::Journal().push_back("merge.SaveProgressGameOfClassic");
    GameModeWindow::BackHome();
  }
  eng::Button* SettingsButton() const override { return View ? View->btn_Ok : nullptr; }
};

namespace {

using triple::Seconds;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs on top of the triple-tile fixture with two known levels and adds helpers that reach the
// windows as a player would, by taps. The helpers look the windows up afresh at each call, so a
// closed or replaced window is not returned from an old pointer.
class PagesTest : public triple::TripleTest {
 protected:
  void SetUp() override {
    TripleTest::SetUp();
    for (const char* page : {"store.html", "about.html"})
      gametest::WriteFile(gametest::DataDir() / "web" / page, "<html></html>");
    // Level 0 is two uncovered tiles on one layer, so either can be tapped straight away. Level 1
    // below has a tile lying under two others, for the shake test.
    triple::WriteLayout(0, triple::FlatLayout({"Tile01", "Tile02"}));
    triple::WriteFixture(1, "cover_two_over_one");
    // Both are stored as on because the tests start from there: the switches are expected to read
    // on, taps to log a sound, and the music to be looping.
    UserData::SetSoundEffectsOn(true);
    UserData::SetMusicOn(true);
    eng::Clipboard::SetText("");
    gametest::Frame();  // the music starts
    // Drops what the setup logged, so a test finds only lines it caused itself.
    eng::Log::TakeLines();
  }

  static std::shared_ptr<UIHomePageWindow> Home() {
    return std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
  }
  // Null once the page is closed, which the tests use as their check that it is gone.
  static std::shared_ptr<UISettingPageWindow> Settings() {
    return std::static_pointer_cast<UISettingPageWindow>(UIManager::Find(typeid(UISettingPageWindow)));
  }
  static UINavigationController* Nav() { return UINavigation::Get().CurNavigationController(); }
  static eng::Node* Root() { return eng::Engine::Get().root(); }
  // Taps the middle of a node through the tap routing, as the driver's "tap" does.
  static void TapNode(eng::Node* n) {
    // A failed assertion here returns from this helper only. The test is marked failed, but the
    // caller carries on with its next line.
    ASSERT_TRUE(n);
    eng::Rect r = n->localRect();
    // The middle is worked out in the node's own space and then mapped to the canvas. A rect with
    // x -50, y -20, width 100 and height 40 gives the local point (0, 0), and the matrix adds the
    // node's place, scale and rotation.
    eng::Input::Get().Tap(Root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  static void TapButton(eng::Button* b) {
    // Checked here as well as in TapNode, because b->node() would already follow the null pointer.
    ASSERT_TRUE(b);
    TapNode(b->node());
  }
  static void Back() { eng::Input::Get().KeyDown(eng::Key::Back, Root()); }

  // The game's way into a level: the home page's Classic button.
  std::shared_ptr<UITripleTileWindow> StartClassic(int level = 0) {
    // The level has to be stored before the tap, since the button takes no level and the mode
    // starts at the stored one.
    UserData::SetClassicLevel(level);
    TapButton(Home()->View->btn_Classic);
    return Current();
  }
  std::shared_ptr<UIMergeProbeWindow> StartMergeProbe() {
    // Opening creates the window and pushing puts it on the stack over the home page. Both are
    // needed, because going home works by popping the stack.
    auto w = UIManager::OpenUI<UIMergeProbeWindow>({}, true);
    Nav()->Push(w, true);
    return w;
  }
  // Opens the settings page the way each opener does and lets it grow in.
  std::shared_ptr<UISettingPageWindow> OpenSettings(const std::shared_ptr<UIBaseWindow>& opener) {
    UIManager::OpenUI<UISettingPageWindow>(opener, true);
    // Runs slightly past the opening animation, so the panel has its full size and later taps meet
    // the buttons where they come to rest.
    Seconds(PopupAnimation::kOpenSeconds + 0.05);
    return Settings();
  }
  // Looks at the parents too: a row that is active itself but sits in a hidden panel counts as not
  // shown. A null node also counts as not shown.
  static bool Shown(eng::Node* n) { return n && n->activeInHierarchy(); }
  // The names of the sounds now looping, in the manager's order; an empty list means that no music
  // plays.
  static std::vector<std::string> Looping() {
    std::vector<std::string> ids;
    for (auto& p : SoundManager::Instance()->loopingAudioSources)
      ids.push_back(GameAudioName(p.soundInfo.gameAudio));
    return ids;
  }
};

// --- The rows each opener gets. ---

TEST_F(PagesTest, TheRowsFollowTheOpener) {
  struct Case {
    const char* opener;
    std::function<std::shared_ptr<UIBaseWindow>()> open;
    bool replayAndHome, vibration, deadEndHint;
  };
  // The openers are functions rather than windows, so each mode is started only when its turn
  // comes, after the loop has returned to the home page.
  const Case cases[] = {
      {"home page", [] { return std::static_pointer_cast<UIBaseWindow>(Home()); }, false, false, true},
      {"triple-tile window", [this] { return std::static_pointer_cast<UIBaseWindow>(StartClassic()); }, true,
       false, true},
      {"merge window", [this] { return std::static_pointer_cast<UIBaseWindow>(StartMergeProbe()); }, true,
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    auto opener = c.open();
    ASSERT_TRUE(opener);
    auto page = OpenSettings(opener);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentUIBaseWindow, opener);
    auto* v = page->View;
    EXPECT_EQ(Shown(v->btn_replayGame->node()), c.replayAndHome);
    EXPECT_EQ(Shown(v->btn_BackHome->node()), c.replayAndHome);
    EXPECT_EQ(Shown(v->go_VibrationSwitchController), c.vibration);
    // Asks the block for its own flag. Shown() on the switch would also be false if only the
    // switch were hidden and the rest of its block still stood there.
    EXPECT_FALSE(v->go_VibrationSwitchController->parent()->parent()->activeSelf() != c.vibration)
        << "the vibration block is the switch's grandparent";
    EXPECT_EQ(Shown(v->go_DeadEndHintSwitchController), c.deadEndHint) << "the triple-tile mode's hint";
    for (auto* always : {v->go_soundSwitchController, v->go_BGMSwitchController, v->btn_MoreSetting->node()})
      EXPECT_TRUE(Shown(always));
    EXPECT_TRUE(Shown(v->go_MainPanel));
    EXPECT_FALSE(Shown(v->go_MoreSettingPanel));
    // The page is closed first, then the stack is popped down to the home page, so the next opener
    // starts from the same state as the first.
    UIManager::CloseUI<UISettingPageWindow>();
    while (Nav()->Count() > 1) Nav()->Pop();
  }
}

// --- The switches. ---

TEST_F(PagesTest, TheSwitchesShowTheStoredStateAndEachTapStoresItsOwnAtOnce) {
  // The setup turns on only sound and music, and the loop below expects all three switches to
  // start on.
  UserData::SetVibrationOn(true);
  // The merge probe is the opener because the vibration row is hidden for the others.
  auto page = OpenSettings(StartMergeProbe());
  struct Case {
    const char* name;
    SlideSwitch* sw;
    std::function<bool()> stored;
  };
  const Case cases[] = {{"sound", page->SoundSwitch(), [] { return UserData::SoundEffectsOn(); }},
                        {"music", page->MusicSwitch(), [] { return UserData::MusicOn(); }},
                        {"vibration", page->VibrationSwitch(), [] { return UserData::VibrationOn(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.sw);
    // Each switch is tapped off and on again. The second tap matters for the sound row, which
    // comes first: the music and vibration rows also expect a click sound, so the effects must be
    // back on by then.
    EXPECT_TRUE(c.sw->IsOn());
    eng::Log::TakeLines();
    TapNode(c.sw->node());
    EXPECT_FALSE(c.sw->IsOn());
    // Read from the stored data with no frame run since the tap, so the value cannot have been
    // written later by an update or when the page closes.
    EXPECT_FALSE(c.stored());
    EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"))
        << "the effects were on when it was tapped";
    TapNode(c.sw->node());
    EXPECT_TRUE(c.stored());
  }
}

TEST_F(PagesTest, TheSecondPanelsMotionSwitchCalmsTheGameAtOnceAndIsStored) {
  auto page = OpenSettings(StartMergeProbe());
  TapButton(page->View->btn_MoreSetting);
  // Gives the second panel time to lay out its rows, since the tap is aimed at the switch's final
  // place.
  Seconds(0.05);
  SlideSwitch* motion = page->MotionSwitch();
  ASSERT_TRUE(motion);
  EXPECT_TRUE(motion->node()->activeInHierarchy());
  EXPECT_FALSE(motion->IsOn());
  TapNode(motion->node());
  // Two things have to change together: the stored choice, and the engine's own flag that
  // animations go by. The second tap must bring both back.
  EXPECT_TRUE(UserData::ReduceMotionOn());
  EXPECT_TRUE(eng::Motion::Reduced());
  TapNode(motion->node());
  EXPECT_FALSE(UserData::ReduceMotionOn());
  EXPECT_FALSE(eng::Motion::Reduced());
}

TEST_F(PagesTest, TheDeadEndHintSwitchShowsAndStoresItsState) {
  // Stored before the page opens, so the switch has to pick up this value as it is built. The
  // triple-tile window is the opener because the merge mode hides this row.
  UserData::SetDeadEndHintOn(false);
  auto page = OpenSettings(StartClassic());
  SlideSwitch* sw = page->DeadEndHintSwitch();
  ASSERT_TRUE(sw);
  EXPECT_FALSE(sw->IsOn());
  eng::Log::TakeLines();
  TapNode(sw->node());
  EXPECT_TRUE(sw->IsOn());
  EXPECT_TRUE(UserData::DeadEndHintOn());
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"));
  EXPECT_EQ(gametest::ErrorCount(), 0);
}

TEST_F(PagesTest, SaveAReplayWritesTheSessionIntoTheStateFolderAndSaysWhere) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path profile = fs::temp_directory_path() / ("tm-pages-replay-" + std::to_string(getpid()));
  fs::remove_all(profile);
  eng::Paths::SetProfileDir(profile);
  // The profile as the player's home folder, so the toast's short path is known.
  const char* realHome = std::getenv("HOME");
  // Copied into a string because setenv may invalidate the pointer getenv returned. After that,
  // realHome only tells whether the variable was set at all.
  const std::string homeBefore = realHome ? realHome : "";
  setenv("HOME", profile.c_str(), 1);
  auto page = OpenSettings(Home());
  auto* v = page->View;
  TapButton(v->btn_MoreSetting);
  Seconds(0.05);
  eng::Log::TakeLines();
  TapButton(v->btn_SaveReplay);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"));
  std::vector<fs::path> saved;
  for (auto& e : fs::directory_iterator(profile / "state" / "replays")) saved.push_back(e.path());
  // An assertion rather than an expectation, as saved[0] is read right after it.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].extension(), ".json");
  std::string error;
  EXPECT_TRUE(eng::ReplayFile::Load(saved[0], &error)) << error;
  auto* context = GameContext::Instance();
  ASSERT_TRUE(context && context->toastShowing);
  // With HOME set to the profile, <profile>/state/replays/x.json is shown as ~/…/replays/x.json:
  // the home folder becomes the tilde, and the state folder is left out.
  EXPECT_EQ(context->toastText->text, "Replay saved to ~/…/replays/" + saved[0].filename().string());

  // Where nothing can be written, the player is told so instead.
  context->Update(GameContext::kToastSeconds + 1);
  // A plain file takes the place of the state folder, so the replays folder cannot be created
  // under it. Unlike removed permissions, this also stops a run as root.
  fs::remove_all(profile / "state");
  gametest::WriteFile(profile / "state", "a file where the folder should be");
  TapButton(v->btn_SaveReplay);
  ASSERT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "The replay could not be saved");
  // A variable that was unset before is removed again, since an empty HOME is not the same as
  // none.
  if (realHome)
    setenv("HOME", homeBefore.c_str(), 1);
  else
    unsetenv("HOME");
  eng::Paths::ClearProfileDir();
  fs::remove_all(profile);
}

// A profile that cannot be written plays the player's stored game, and the home page says at each
// show that nothing is kept; a full disk says so too.
TEST_F(PagesTest, TheHomePageTellsThePlayerWhenProgressCannotBeSaved) {
  auto* context = GameContext::GetOrCreate();
  ASSERT_TRUE(context);
  // Calls the show step directly, without opening anything over the page and going back.
  Home()->OnShow();
  EXPECT_FALSE(context->toastShowing) << "a profile that saves says nothing";

  const fs::path profile = fs::temp_directory_path() / ("tm-pages-readonly-" + std::to_string(getpid()));
  fs::remove_all(profile);
  const std::string file = (profile / "settings.sqlite").string();
  auto& store = eng::SettingsStore::Get();
  ASSERT_TRUE(store.Open(file));
  UserData::ResetForTests();
  UserData::SetClassicLevel(3);
  UserData::SetMusicOn(false);
  // Level 3 and the music choice must be in the file before it is closed, as the read-only open
  // below has nothing else to find them in.
  ASSERT_TRUE(store.Flush());
  store.Close();

  ASSERT_TRUE(store.OpenReadOnly(file));
  UserData::ResetForTests();
  EXPECT_EQ(UserData::ClassicLevel(), 3) << "the stored game, not a new player's";
  EXPECT_FALSE(UserData::MusicOn());
  Home()->OnShow();
  ASSERT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "Your progress cannot be saved: the profile cannot be written");
  // Setting a value still works and is read back at once; it is the flush that reports the
  // failure.
  UserData::SetClassicLevel(4);
  EXPECT_EQ(UserData::ClassicLevel(), 4) << "play goes on in memory";
  EXPECT_FALSE(store.Flush());
  store.Close();

  // A full disk (here a file size limit the commit runs into) is told while it lasts.
  ASSERT_TRUE(store.Open(file));
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
  // it lets the write fail with an error that the store can report.
  signal(SIGXFSZ, SIG_IGN);
  std::error_code ec;
  // The limit is the larger of the database and its write-ahead log as they stand now, so neither
  // can grow past it. Only the soft limit is lowered: an unprivileged process could not raise the
  // hard one again.
  rlimit full{static_cast<rlim_t>(std::max(fs::file_size(file, ec), fs::file_size(file + "-wal", ec))),
              old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &full);
  // 4 << 20 is 4,194,304 bytes, far more than the small files have room for under the limit.
  store.SetString("big", std::string(4 << 20, 'b'));
  EXPECT_FALSE(store.Flush());
  // Lifted straight after the failed flush, so nothing else the test writes runs into it. The
  // notice below still appears, because the failure is remembered until a later flush succeeds.
  setrlimit(RLIMIT_FSIZE, &old);
  // Lets the read-only toast run out first, so the toast checked next is a new one.
  context->Update(GameContext::kToastSeconds + 1);
  Home()->OnShow();
  ASSERT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "Your progress cannot be saved: the disk is full");
  // With the limit gone the flush goes through, and that clears the notice.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(UIHomePageWindow::SaveNotice(), nullptr);
  store.Close();
  fs::remove_all(profile);
  UserData::ResetForTests();
}

TEST_F(PagesTest, MusicOffStopsTheMusicAtOnceAndOnStartsItAgain) {
  EXPECT_EQ(Looping(), Lines{"BGM"});
  auto page = OpenSettings(Home());
  TapNode(page->MusicSwitch()->node());
  // Checked before any frame runs: the tap itself must stop the loop, not the next update.
  EXPECT_EQ(Looping(), Lines{}) << "no frame needed";
  auto state = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"sound"})"));
  EXPECT_EQ(state["musicOn"], false);
  EXPECT_EQ(state["looping"], nlohmann::json::array());
  TapNode(page->MusicSwitch()->node());
  EXPECT_EQ(Looping(), Lines{"BGM"});
}

// --- Replay and back home. ---

TEST_F(PagesTest, ReplayRestartsTheTripleTileLevelAfterTheInterstitialAndClosesThePageAtOnce) {
  auto w = StartClassic(0);
  // Moves one tile into the row, so the empty row at the end proves that the level really started
  // over.
  TapAndSettle(0);
  ASSERT_EQ(Row().size(), 1u);
  auto page = OpenSettings(w);
  eng::Log::TakeLines();
  TapButton(page->View->btn_replayGame);
  auto lines = eng::Log::Lines();
  // The index of the first line equal to l. A missing line gets lines.size(), past every real
  // index, so a missing interstitial line fails the comparison.
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  EXPECT_LT(at("INFO: ads: interstitial ReplayChallengeGame (ads off)"),
            at("INFO: UITripleTileWindow: level 0 with 2 tiles on 1 layers"))
      << "the restart waits for the interstitial";
  auto fresh = Current();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, w);
  EXPECT_TRUE(Row().empty());
  EXPECT_EQ(Nav()->TopWindow(), fresh);
  // Still two entries: the new window took the old one's place on the stack instead of being
  // pushed over it.
  EXPECT_EQ(Nav()->Count(), 2);
  EXPECT_FALSE(Settings()) << "closed at once, without the shrinking";
}

TEST_F(PagesTest, ReplayFromTheMergeWindowRunsTheMergeRestartAndAGoneOpenerRunsNone) {
  auto merge = StartMergeProbe();
  auto page = OpenSettings(merge);
  gametest::Journal().clear();
  TapButton(page->View->btn_replayGame);
  // No OnClose line follows, so the merge window itself stays open while the settings page closes.
  EXPECT_EQ(gametest::Journal(), Lines{"merge.ReplayLevel"});
  EXPECT_FALSE(Settings());

  // The page outlives its opener (it was closed under it): the replay finds nobody to restart.
  page = OpenSettings(merge);
  // Popping closes the merge window, but the merge pointer here keeps the object alive. The page
  // therefore has to notice a closed opener, not only a destroyed one.
  Nav()->Pop();
  gametest::Journal().clear();
  TapButton(page->View->btn_replayGame);
  EXPECT_EQ(gametest::Journal(), Lines{});
  EXPECT_TRUE(gametest::Logged("WARNING: settings: the page's opener is gone; nothing to replay"));
  // The page closes even when there was nobody to restart.
  EXPECT_FALSE(Settings());
}

TEST_F(PagesTest, BackHomeLeavesTheModeAndTheMergeWindowSavesOnTheWay) {
  struct Case {
    const char* mode;
    std::function<std::shared_ptr<UIBaseWindow>()> open;
    Lines journal;
  };
  // The triple-tile window is the real one and writes nothing to the journal. For the merge probe
  // the save has to come before the close, while the game is still there to be saved.
  const Case cases[] = {
      {"triple-tile", [this] { return std::static_pointer_cast<UIBaseWindow>(StartClassic()); }, {}},
      {"merge",
       [this] { return std::static_pointer_cast<UIBaseWindow>(StartMergeProbe()); },
       {"merge.SaveProgressGameOfClassic", "UIMergeProbeWindow.OnClose"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto mode = c.open();
    auto page = OpenSettings(mode);
    // Cleared after the page is open, so the journal holds only what the button caused.
    gametest::Journal().clear();
    TapButton(page->View->btn_BackHome);
    EXPECT_EQ(gametest::Journal(), c.journal);
    EXPECT_EQ(Nav()->Count(), 1);
    EXPECT_EQ(Home()->WindowStatus, UIWindowStatus::Shown);
    EXPECT_EQ(mode->WindowStatus, UIWindowStatus::Closed);
    EXPECT_FALSE(Settings());
  }
}

// --- Closing, the second panel and its buttons. ---

TEST_F(PagesTest, TheCloseButtonShrinksThePageOutThenClosesItOnce) {
  auto page = OpenSettings(Home());
  // Leaves the page on its second panel before closing, so the reopened page below shows that it
  // does not carry the panel over.
  TapButton(page->View->btn_MoreSetting);
  eng::Log::TakeLines();
  TapButton(page->View->btn_closeUISettingPageWindow);
  EXPECT_TRUE(gametest::Logged("INFO: sound: play ClosePop"));
  TapButton(page->View->btn_closeUISettingPageWindow);  // a second tap while it shrinks
  EXPECT_EQ(Count("INFO: sound: play ClosePop"), 1);
  // Stops 0.03 seconds before the closing animation ends, when the page must still exist. The 0.06
  // seconds further down lead to 0.03 past the end, when it must be gone.
  Seconds(PopupAnimation::kCloseSeconds - 0.03);
  ASSERT_EQ(Settings(), page);
  EXPECT_LT(page->View->go_Panel->find("PopupContainer")->rt.scale.x, 1.f) << "on its way out";
  Seconds(0.06);
  EXPECT_FALSE(Settings());
  EXPECT_EQ(page->WindowStatus, UIWindowStatus::Closed);

  // Opened again: a new page on its first panel, growing in from half size.
  UIManager::OpenUI<UISettingPageWindow>(std::static_pointer_cast<UIBaseWindow>(Home()), true);
  auto again = Settings();
  ASSERT_TRUE(again && again != page);
  EXPECT_TRUE(Shown(again->View->go_MainPanel));
  EXPECT_FALSE(Shown(again->View->go_MoreSettingPanel));
  eng::Node* panel = again->View->go_Panel->find("PopupContainer");
  // No time has passed since the page was opened, so the panel is still at its starting scale.
  // OpenSettings is not used here because it would run the animation through.
  EXPECT_FLOAT_EQ(panel->rt.scale.x, PopupAnimation::kSmallScale);
  Seconds(PopupAnimation::kOpenSeconds + 0.02);
  EXPECT_NEAR(panel->rt.scale.x, 1.f, 1e-3);
}

TEST_F(PagesTest, TheSecondPanelsButtonsOpenTheirPagesAndShareCopiesTheStoreAddress) {
  auto page = OpenSettings(Home());
  auto* v = page->View;
  TapButton(v->btn_MoreSetting);
  Seconds(0.05);  // the panel lays its rows out
  EXPECT_FALSE(Shown(v->go_MainPanel));
  EXPECT_TRUE(Shown(v->go_MoreSettingPanel));
  EXPECT_EQ(v->tx_SettingTitle->text, "More Settings");
  struct Case {
    const char* name;
    eng::Button* button;
    const char* opens;  // the page opened, or nothing
  };
  const Case cases[] = {{"about us", v->btn_AboutUs, "about.html"},
                        {"privacy", v->btn_PrivacyPolicy, "privacy.html"},
                        {"terms: its own page, not the privacy one", v->btn_TermsOfService, "terms.html"},
                        {"share", v->btn_ShareWithFriends, nullptr}};
  const std::string web = "file://" + (gametest::DataDir() / "web").string() + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each button, so the terms button cannot pass on the line the privacy button
    // logged.
    eng::Log::TakeLines();
    TapButton(c.button);
    EXPECT_TRUE(gametest::Logged("INFO: sound: play ButtonClick"));
    if (c.opens) {
      EXPECT_TRUE(gametest::Logged("INFO: open url: " + web + c.opens));
    }
  }
  // Sharing copies the address instead of opening it. It is the last case, so the toast checked
  // below is its own.
  EXPECT_EQ(eng::Clipboard::Text(), web + "store.html");
  auto* context = GameContext::Instance();
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->toastShowing);
  EXPECT_EQ(context->toastText->text, "Link copied");

  TapButton(v->btn_BackToMainPanel);
  EXPECT_TRUE(Shown(v->go_MainPanel));
  EXPECT_EQ(v->tx_SettingTitle->text, "Settings");
}

// --- The home page. ---

TEST_F(PagesTest, MysteryOpensTheMergeMode) {
  TapButton(Home()->View->btn_Mystery);
  EXPECT_EQ(Nav()->Count(), 2);
  // This is the real merge window, not the probe that the other tests open.
  EXPECT_EQ(Nav()->TopWindow(), UIManager::Find(typeid(UICompositingModeWindow)));
  EXPECT_FALSE(GameContext::Instance()->gameLoading->spinning);
}

// --- The back key: its routing is tests/game/test_back_key.cpp; here the driver's answer. ---

TEST_F(PagesTest, TheDriversBackKeySaysWhichButtonItPressed) {
  auto key = [] {
    return nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"key","key":"back"})"));
  };
  // On the home page alone there is no button for the key to press, so the answer names none.
  EXPECT_EQ(key()["took"], nullptr);
  OpenSettings(Home());
  auto a = key();
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["took"],
            "Canvas/UIRoot/WindowLayer/UISettingPageWindow/go_Panel/PopupContainer/Head/"
            "btn_closeUISettingPageWindow");
  // A missing key, an unknown key name and a command with text in place of a key are each answered
  // with ok false.
  for (const char* bad : {R"({"cmd":"key"})", R"({"cmd":"key","key":"f13"})", R"({"cmd":"key","text":3})"})
    EXPECT_EQ(nlohmann::json::parse(eng::Driver::Get().HandleLine(bad))["ok"], false) << bad;
}

// --- A covered tile shakes. ---

TEST_F(PagesTest, ATapOnACoveredTileShakesItAndLeavesItOnTheBoard) {
  // Level 1 is the fixture with two tiles over one, and tile 0 is the one underneath.
  StartClassic(1);
  TripleTile* covered = Tile(0);
  ASSERT_TRUE(covered->isCovered);
  eng::Node* n = covered->node();
  eng::Rect r = n->localRect();
  // Its lower edge shows below the two tiles over it.
  eng::Input::Get().Tap(Root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h * 0.1f}));
  // A quarter of the way in, the tile must be tilted. The full length added below makes 1.25 times
  // the shake, so it is over and the rotation has to be exactly zero, with no tilt left behind.
  Seconds(CoveredTileShake::kSeconds / 4);
  EXPECT_NE(n->rt.rotation, 0.f);
  Seconds(CoveredTileShake::kSeconds);
  EXPECT_EQ(n->rt.rotation, 0.f) << "upright again";
  EXPECT_TRUE(Row().empty());
  EXPECT_TRUE(covered->isCovered);
  Tap(1);  // an open tile: no shake
  Seconds(CoveredTileShake::kSeconds / 4);
  EXPECT_EQ(Tile(1)->node()->rt.rotation, 0.f);
}

// --- The rating dialog. ---

class RatingTest : public PagesTest {
 protected:
  // Shows the dialog through the game context, as the instance is looked up only after that. The
  // log is emptied last, so the lines from showing it do not count.
  void SetUp() override {
    PagesTest::SetUp();
    GameContext::GetOrCreate()->ShowRatingDialog();
    dialog = EvaluateController::Instance();
    ASSERT_TRUE(dialog);
    eng::Log::TakeLines();
  }
  // Which of the three panels show, in order: stars, text box, thanks.
  std::vector<bool> Panels() const {
    // Reads each panel's own flag, so all three are false once the dialog has closed.
    return {dialog->popStart->activeSelf(), dialog->popInput->activeSelf(), dialog->popEnd->activeSelf()};
  }
  std::string StorePage() const {
    return "INFO: open url: file://" + (gametest::DataDir() / "web" / "store.html").string();
  }
  EvaluateController* dialog = nullptr;
};

TEST_F(RatingTest, ItAsksForStarsFirstAndSubmitWithoutAStarChangesNothing) {
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(Shown(dialog->confirmButton->node()));
  TapButton(dialog->confirmButton);
  EXPECT_TRUE(gametest::Logged(std::string("INFO: ") + EvaluateController::kNoStarLog));
  EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_FALSE(UserData::HasRated());
  // Stars are counted from 0, and -1 stands for no star chosen yet.
  EXPECT_EQ(dialog->selectedIndex, -1);
}

TEST_F(RatingTest, StarsLightUpToTheChosenOneAndSubmitWithOneToFourCloses) {
  // Index 2 is the third star, so stars 0, 1 and 2 get the lit sprite and the rest the unlit one.
  TapButton(dialog->list[2]);
  EXPECT_EQ(dialog->selectedIndex, 2);
  for (int i = 0; i < EvaluateController::kStars; ++i)
    EXPECT_EQ(dialog->list[i]->node()->get<eng::Image>()->sprite,
              i <= 2 ? dialog->selectedSprite : dialog->noSelectedSprite)
        << i;
  EXPECT_FALSE(gametest::Logged(StorePage()));
  // Choosing a lower star must also put out those above it, here the second one.
  TapButton(dialog->list[0]);
  EXPECT_EQ(dialog->list[1]->node()->get<eng::Image>()->sprite, dialog->noSelectedSprite);

  // Through the text box: the stars chosen before still count.
  TapButton(dialog->selectedBefore);
  EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false}));
  gametest::Frame();  // the box starts
  // The tap gives the text box the focus; the typed text that follows goes to the focused field.
  TapNode(dialog->evaluateContent->node());
  eng::Input::Get().TextInput("More levels!");
  EXPECT_EQ(dialog->evaluateContent->value, "More levels!");
  // The first star, index 0, is still chosen here, so submitting closes the dialog instead of
  // asking for a star.
  TapButton(dialog->confirmButton);
  EXPECT_FALSE(dialog->IsShowing());
  EXPECT_EQ(Panels(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(UserData::HasRated());
}

TEST_F(RatingTest, TheFifthStarOpensTheStorePageAtOnceAndThanks) {
  // Index 4 is the fifth star. Tapping it opens the store page by itself, without the submit
  // button.
  TapButton(dialog->list[4]);
  EXPECT_TRUE(gametest::Logged(StorePage()));
  EXPECT_EQ(Panels(), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(Shown(dialog->confirmButton->node())) << "nothing left to submit";
  // Opening the store page does not store the rating yet; that happens with the OK button below.
  EXPECT_FALSE(UserData::HasRated()) << "the player may still close it";
  TapButton(dialog->okButton);
  EXPECT_FALSE(dialog->IsShowing());
  EXPECT_EQ(Panels(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(UserData::HasRated());
}

TEST_F(RatingTest, TheStoreShortcutAndTheCloseButtonEachCountAsRated) {
  struct Case {
    const char* name;
    std::function<void(EvaluateController*)> press;
    bool showing, store;
  };
  // The shortcut opens the store page and leaves the dialog up, while the close button hides it
  // and opens nothing. Both store that the player has rated.
  const Case cases[] = {
      {"store shortcut", [](EvaluateController* d) { TapButton(d->fingerFiveToShop); }, true, true},
      {"close", [](EvaluateController* d) { TapButton(d->closeButton); }, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has already stored a rating, so it is taken back for this one to prove its
    // own.
    UserData::SetHasRated(false);
    GameContext::GetOrCreate()->ShowRatingDialog();
    eng::Log::TakeLines();
    c.press(dialog);
    EXPECT_TRUE(UserData::HasRated());
    EXPECT_EQ(dialog->IsShowing(), c.showing);
    EXPECT_EQ(gametest::Logged(StorePage()), c.store);
  }
}

TEST_F(RatingTest, ItKeepsItsPanelsBetweenShowingsAndItsButtonsAreBoundOnce) {
  // Leaves the text box as the open panel before closing, so the next showing can be seen to come
  // back to it and not to the stars.
  TapButton(dialog->selectedBefore);
  TapButton(dialog->closeButton);
  GameContext::GetOrCreate()->ShowRatingDialog();
  EXPECT_EQ(EvaluateController::Instance(), dialog) << "made once";
  EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false}));
  eng::Log::TakeLines();
  TapButton(dialog->closeButton);
  EXPECT_EQ(Count("INFO: sound: play ClosePop"), 1) << "one listener, not one per showing";
}

}  // namespace
