#pragma once
// Shared by the triple-tile tests: a game with the UI root and the mode registered, layouts written
// into the test data folder, taps through the real tap routing and the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "app/GameContext.h"
#include "app/GameLauncher.h"
#include "audio_text/LanguageManager.h"
#include "engine/core/Input.h"
#include "engine/device/Device.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "home/InGameScene.h"
#include "tiles/LevelStartBanner.h"
#include "tiles/TileCheckerboard.h"
#include "tiles/TripleTile.h"
#include "tiles/TripleTileMode.h"
#include "tiles/UITripleTileWindow.h"
#include "tiles/rules/TileRules.h"
#include "tiles/rules/TileSolver.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "wallet/UIWalletWindow.h"

namespace triple {

namespace fs = std::filesystem;

using gametest::ReadText;

inline void WriteLayout(int level, const std::string& json) {
  gametest::WriteFile(gametest::DataDir() / "Datas" / ("tripleLevel_" + std::to_string(level) + ".json"),
                      json);
}
inline void WriteFixture(int level, const std::string& name) {
  WriteLayout(level, ReadText(fs::path(TM_TEST_FIXTURES) / "tiles" / (name + ".json")));
}
// The taps that clear a layout written for the level, in the board's tile indices; empty if none do.
inline std::vector<int> SolverTaps(int level) {
  auto record = game::ParseTileBoard(
      ReadText(gametest::DataDir() / "Datas" / ("tripleLevel_" + std::to_string(level) + ".json")));
  if (!record) return {};
  return game::SolveTiles(game::BuildLayout(record->checkerboardOfPieces)).taps;
}
inline void WriteShipped(int level) {
  WriteLayout(level, ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Datas" /
                              ("tripleLevel_" + std::to_string(level) + ".json")));
}

// One layer of uncovered tiles laid edge to edge, eight to a line, in the given layout types.
inline std::string FlatLayout(const std::vector<std::string>& types) {
  nlohmann::json tiles = nlohmann::json::array();
  for (std::size_t i = 0; i < types.size(); ++i) {
    float x = -357.f + 102.f * static_cast<float>(i % 8), y = 300.f - 114.f * static_cast<float>(i / 8);
    tiles.push_back(nlohmann::json(game::PlacedTile(types[i], 0, x, y)));
  }
  return nlohmann::json{{"CheckerboardOfPieces", tiles}}.dump();
}

using gametest::UseLanguage;

inline void Frames(int n) {
  for (int i = 0; i < n; ++i) gametest::Frame();
}
inline void Seconds(double s) { eng::Engine::Get().Advance(s); }

class TripleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetWithDeferredWork();
    eng::Engine::Get().ResetQuit();
    eng::Network::SetOverride(true);
    eng::Random::Shared().Seed(7);
    GameLauncher::SkinMode = 1;
    GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
    gametest::WriteFile(gametest::DataDir() / "Datas" / "tileSkins.json",
                        ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Datas" / "tileSkins.json"));
    gametest::WriteFile(gametest::DataDir() / "settings" / "build.json",
                        ReadText(fs::path(TM_SOURCE_DATA_DIR) / "settings" / "build.json"));
    for (const char* page : {"terms.html", "privacy.html"})
      gametest::WriteFile(gametest::DataDir() / "web" / page, "<html></html>");
    UseLanguage("en");
    StartInGameScene();
    UserData::SetPrivacyAccepted(true);
    UserData::SetNeedTileTutorial(false);
    eng::Log::TakeLines();
  }
  // Leaves no mode registered and no window open for the tests that follow in this process.
  void TearDown() override {
    gametest::ResetGame();
    LanguageManager::ResetForTests();
    eng::Network::SetOverride(std::nullopt);
    GameLauncher::SkinMode = 1;
    eng::Engine::Get().ResetQuit();
  }

 public:
  // Opens the window on the stored level; the tests' layouts stand in for the shipped ones.
  std::shared_ptr<UITripleTileWindow> Open(int level) {
    UserData::SetClassicLevel(level);
    auto w = UIManager::OpenUI<UITripleTileWindow>({}, true);
    EXPECT_TRUE(w && w->Board());
    return w;
  }
  static std::shared_ptr<UITripleTileWindow> Current() {
    return std::static_pointer_cast<UITripleTileWindow>(UIManager::Find(typeid(UITripleTileWindow)));
  }
  static TileCheckerboard* Board() { return Current() ? Current()->Board() : nullptr; }
  static TripleTile* Tile(int i) { return Board()->allTripleTileOfPiece.at(i); }

  // A tap at the centre of the tile's node, as a finger would give it.
  static void Tap(int i) {
    eng::Node* n = Tile(i)->node();
    eng::Rect r = n->localRect();
    eng::Input::Get().Tap(eng::Engine::Get().root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  // Taps and lets the tile settle in the row before the next tap.
  static void TapAndSettle(int i) {
    Tap(i);
    Seconds(0.5);
  }

  static std::shared_ptr<UIWalletWindow> Wallet() {
    return std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
  }
  static bool PopupShows(const std::string& name) {
    auto w = Wallet();
    if (!w) return false;
    auto p = w->VisiblePopups();
    return std::find(p.begin(), p.end(), name) != p.end();
  }
  // A tap at the centre of a node through the tap routing: it reaches whatever lies on top there.
  static void TapNode(const eng::Node* n) {
    eng::Rect r = n->localRect();
    eng::Input::Get().Tap(eng::Engine::Get().root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  static void TapButton(const eng::Button* b) { TapNode(b->node()); }

  static std::vector<int> Row() {
    std::vector<int> out;
    for (TripleTile* t : Board()->currentCollectionSlots) out.push_back(t->index);
    return out;
  }
  static std::vector<int> Temporary() {
    std::vector<int> out;
    for (TripleTile* t : Board()->temporarySlotsOfPiece) out.push_back(t->index);
    return out;
  }
  static bool Near(eng::Vec3 a, eng::Vec3 b) {
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
  }
  static int Count(const std::string& line) { return gametest::CountLogged(line); }
};

}  // namespace triple
