#pragma once
// Shared by the merge window tests: the InGame scene with the shipped merge screen, levels stored as
// records and opened as the home page opens them, taps through the real tap routing (so the input
// blocker holds them as it holds a finger), and the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "audio_text/LanguageManager.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "home/InGameScene.h"
#include "home/UIHomePageWindow.h"
#include "merge/flow/ComboEffect.h"
#include "merge/flow/GameProgressManager.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "test_merge_board_support.h"
#include "ui/UINavigation.h"

namespace mergeflow {

using mergetest::Active;
using mergetest::C;
using mergetest::Close;
using mergetest::Full;
using mergetest::G;
using mergetest::Normal;
using mergetest::WaitOpen;

inline void Seconds(double s) { eng::Engine::Get().Advance(s); }
inline void Frames(int n) { mergetest::Frames(n); }

using gametest::UseLanguage;

class MergeFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetWithDeferredWork();
    eng::Engine::Get().ResetQuit();
    eng::Network::SetOverride(true);
    eng::Random::Shared().Seed(11);
    GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
    UseLanguage("en");
    StartInGameScene();
    UserData::SetPrivacyAccepted(true);
    UserData::SetVibrationOn(false);
    UserData::SetHasRated(true);
    eng::Log::TakeLines();
  }
  void TearDown() override {
    gametest::ResetGame();
    LanguageManager::ResetForTests();
    eng::Network::SetOverride(std::nullopt);
    eng::Engine::Get().ResetQuit();
  }

 public:
  static std::shared_ptr<UICompositingModeWindow> Window() {
    return std::static_pointer_cast<UICompositingModeWindow>(
        UIManager::Find(typeid(UICompositingModeWindow)));
  }
  static UICompositingModeView* View() { return Window() ? Window()->View : nullptr; }
  static Chessboard* Board() { return Window() ? Window()->Board() : nullptr; }
  static CompositingModeModel& Model() { return Window()->Model(); }
  static ContainerPieces* Container(int i) { return Board()->ListContainerPiece().at(i); }
  static std::vector<G> GroupsOf(int i) { return mergetest::Groups(Container(i)); }
  static std::shared_ptr<UIHomePageWindow> Home() {
    return std::static_pointer_cast<UIHomePageWindow>(UIManager::Find(typeid(UIHomePageWindow)));
  }
  static UINavigationController* Nav() { return UINavigation::Get().CurNavigationController(); }

  // The level stored as the record says, opened by the home page's Mystery button, settled.
  static std::shared_ptr<UICompositingModeWindow> Open(const GameClassicData& record) {
    UserData::SetGameClassicData(std::make_shared<GameClassicData>(record));
    return OpenStored();
  }
  static std::shared_ptr<UICompositingModeWindow> OpenStored() {
    Home()->View->btn_Mystery->onClick.Invoke();
    auto w = Window();
    EXPECT_TRUE(w && w->Board());
    Seconds(2.0);
    eng::Log::TakeLines();
    return w;
  }
  // A level of the given targets whose first containers are as given, the rest as the scene has them.
  static GameClassicData Level(std::vector<C> containers, int start = 5, int current = 5, int score = 0) {
    GameClassicData r = mergetest::Record(std::move(containers), start, start + 5);
    r.CurrentTarget = current;
    r.Score = score;
    return r;
  }
  static std::shared_ptr<UICompositingModeWindow> OpenLevel(std::vector<C> containers, int start = 5,
                                                            int current = 5, int score = 0) {
    return Open(Level(std::move(containers), start, current, score));
  }

  // A tap at the centre of a node through the tap routing: it reaches whatever lies on top there.
  static eng::Node* TapNode(const eng::Node* n) {
    eng::Rect r = n->localRect();
    return eng::Input::Get().Tap(eng::Engine::Get().root(),
                                 n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  static eng::Node* Tap(const eng::Button* b) { return TapNode(b->node()); }
  static void TapContainer(int i) { TapNode(Container(i)->node()); }
  // Lifts the top group of one container and drops it on another, each tap settled.
  static void Move(int from, int to) {
    TapContainer(from);
    Seconds(0.3);
    TapContainer(to);
    Seconds(0.6);
  }

  static bool Logged(const std::string& line) { return gametest::Logged(line); }
  static int Count(const std::string& line) { return mergetest::MergeBoardTest::Count(line); }
  // What the log says after the prefix, in order: the tracker's events, the sounds played.
  static std::vector<std::string> LoggedAfter(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : eng::Log::Lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }
  static std::vector<std::string> Events() { return LoggedAfter("INFO: tracker: event "); }
  static std::vector<std::string> Sounds() { return LoggedAfter("INFO: sound: play "); }
  // The level part of a record.
  struct Targets {
    int start, end, current, score, batter;
    bool firstGame;
    bool operator==(const Targets&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Targets& t) {
      return os << t.start << ".." << t.end << " at " << t.current << ", score " << t.score << ", combo "
                << t.batter << (t.firstGame ? ", first game" : "");
    }
  };
  static Targets TargetsOf(const GameClassicData& r) {
    return {r.StartTarget, r.EndTarget, r.CurrentTarget, r.Score, r.BatterCount, r.IsFirstGame};
  }
  static GameClassicData Stored() {
    auto r = UserData::GameClassicData();
    return r ? *r : GameClassicData::Defaults();
  }
  static bool Mask() { return Window()->GetMaskStatus(); }
  static std::string ScoreShown() { return View()->tmp_Score3->text; }
  static bool Shown(const eng::Node* n) { return n && n->activeInHierarchy(); }
  static nlohmann::json State() {
    return nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"merge"})"));
  }
};

}  // namespace mergeflow
