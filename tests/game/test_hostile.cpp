// Damaged records, broken layouts and windows whose opening fails: the player always reaches a
// playable screen.
#include "audio_text/SoundManager.h"
#include "test_triple_support.h"
#include "ui/BuildSettings.h"

namespace hostile {
namespace {

using triple::TripleTest;

bool LoggedPart(const std::string& part) {
  for (auto& l : eng::Log::Lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(TripleTest, AStoredLevelBelowTheFirstIsMendedAndPlays) {
  triple::WriteLayout(0, triple::FlatLayout({"Tile01", "Tile01", "Tile01"}));
  for (const char* stored : {R"({"classicLevel": -5})", R"({"classicLevel": -2147483648})"}) {
    SCOPED_TRACE(stored);
    UIManager::CloseUI<UITripleTileWindow>();
    UserData::ResetForTests();
    eng::SettingsStore::Get().SetString(PrefsStore::kUserCoreTripleTileKey, stored);
    EXPECT_EQ(UserData::ClassicLevel(), 0);
    EXPECT_TRUE(LoggedPart("below the first"));
    // Mended in the store too, so the next start is clean.
    auto text = eng::SettingsStore::Get().GetString(PrefsStore::kUserCoreTripleTileKey);
    EXPECT_NE(text.find("\"classicLevel\":0"), std::string::npos) << text;
    auto w = UIManager::OpenUI<UITripleTileWindow>({}, true);
    ASSERT_TRUE(w && Board());
    EXPECT_EQ(Board()->allTripleTileOfPiece.size(), 3u);
  }
}

TEST_F(TripleTest, ALevelWhoseLayoutIsMissingOrBrokenPlaysAnotherLayout) {
  const std::string fallback = triple::FlatLayout({"Tile02", "Tile02", "Tile02"});
  struct Case {
    const char* what;
    std::optional<std::string> layout;  // none: the file is missing
  } cases[] = {
      {"missing", std::nullopt},
      {"not JSON", std::string("{\"CheckerboardOfPieces\": [")},
      {"not an object", std::string("[1, 2]")},
      {"tiles of the wrong type", std::string(R"({"CheckerboardOfPieces": 5})")},
      {"no tiles", std::string(R"({"CheckerboardOfPieces": []})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIManager::CloseUI<UITripleTileWindow>();
    eng::Log::TakeLines();
    triple::WriteLayout(1, fallback);
    auto file = gametest::DataDir() / "Datas" / "tripleLevel_3.json";
    if (c.layout)
      triple::WriteLayout(3, *c.layout);
    else
      std::filesystem::remove(file);
    auto w = Open(3);
    ASSERT_TRUE(w && Board());
    EXPECT_EQ(w->GetLevelIndex(), 3);
    ASSERT_EQ(Board()->allTripleTileOfPiece.size(), 3u);
    EXPECT_TRUE(LoggedPart("level 3 plays the layout of level 1"));
    EXPECT_EQ(UserData::ClassicLevel(), 3);
  }
}

// A window that hands itself to its screen and then fails in OnOpen, like the level window whose
// banner asks it for the level.
class UIFailingWindow : public gametest::ProbeBase {
  TM_UI_WINDOW(UIFailingWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<gametest::UIProbeView>(UILayer::Normal);
  }
  static inline int asked = 0;
  static inline bool fail = true;
  struct Asker : eng::Component {
    std::function<int()> ask;
    void Update(float) override { asked += ask(); }
    bool WantsUpdate() const override { return true; }
  };
  int level = 1;
  void OnOpen(const UIParams&) override {
    View->UIGo.get()->add<Asker>()->ask = [this] { return level; };
    View->btn_Ok->onClick.Add([this] { ++level; });
    if (fail) throw std::runtime_error("the layout cannot be read");
  }
};

class WindowOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    StartInGameScene();
    eng::Log::TakeLines();
  }
  void TearDown() override {
    UIFailingWindow::fail = true;
    gametest::ResetGame();
  }
};

TEST_F(WindowOpening, AWindowWhoseOpeningFailsIsClosedWithItsScreen) {
  for (bool async : {false, true}) {
    SCOPED_TRACE(async);
    UIFailingWindow::asked = 0;
    std::shared_ptr<UIFailingWindow> w;
    if (async) {
      bool answered = false;
      UIManager::OpenUIAsync<UIFailingWindow>([&](const std::shared_ptr<UIFailingWindow>& got) {
        answered = true;
        w = got;
      });
      gametest::FinishLoads();
      EXPECT_TRUE(answered);
    } else {
      w = UIManager::OpenUI<UIFailingWindow>();
    }
    EXPECT_FALSE(w);
    EXPECT_EQ(UIManager::Find(typeid(UIFailingWindow)), nullptr);
    EXPECT_TRUE(LoggedPart("opening UIFailingWindow failed: the layout cannot be read"));
    EXPECT_TRUE(eng::Engine::Get().root()->find("UIRoot/NormalLayer/UIFailingWindow") == nullptr);
    // The screen and whatever it held of the window are gone: frames pass without reaching it.
    for (int i = 0; i < 3; ++i) gametest::Frame();
    EXPECT_EQ(UIFailingWindow::asked, 0);
  }
  // Once the fault is gone the window opens as usual.
  UIFailingWindow::fail = false;
  auto w = UIManager::OpenUI<UIFailingWindow>();
  ASSERT_TRUE(w);
  gametest::Frame();
  EXPECT_EQ(UIFailingWindow::asked, 1);
}

// Build settings name web addresses; only those the opener would open pass through.
TEST_F(WindowOpening, BuildSettingsPassOnlyAddressesTheOpenerAccepts) {
  struct Case {
    const char* value;
    bool passes;
  } cases[] = {
      {"https://example.org/terms", true},
      {"javascript://x/%0Aalert(1)", false},
      {"file://remotehost/share/terms.html", false},
      {"smb://server/share", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    gametest::WriteFile(gametest::DataDir() / "settings" / "build.json",
                        nlohmann::json{{"termsUrl", c.value}}.dump());
    EXPECT_EQ(BuildSettings::WebAddress(BuildSettings::kTermsUrl), c.passes ? c.value : "");
  }
}

// A volume or flag of the wrong kind in the sound list keeps its default; 1e300 must not reach a float.
TEST_F(WindowOpening, SoundListFieldsOfTheWrongKindKeepTheirDefaults) {
  auto list = nlohmann::json::parse(R"([
    {"gameAudio":"Move","audioClip":"Audio/Move.wav","soundType":"SoundEffect","volume":1e300,"autoPlay":1},
    {"gameAudio":"Error","audioClip":"Audio/Error.wav","soundType":"SoundEffect","volume":-2},
    {"gameAudio":"Good","audioClip":"Audio/Good.wav","soundType":"SoundEffect","volume":0.5,"autoPlay":true}
  ])");
  auto infos = SoundManager::ReadSoundInfos(list, "fixture");
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].volume, 1.f);
  EXPECT_FALSE(infos[0].autoPlay);
  EXPECT_EQ(infos[1].volume, 1.f);
  EXPECT_EQ(infos[2].volume, 0.5f);
  EXPECT_TRUE(infos[2].autoPlay);
  EXPECT_TRUE(LoggedPart("fixture entry 0: volume"));
  EXPECT_TRUE(LoggedPart("fixture entry 0: autoPlay"));
}

}  // namespace
}  // namespace hostile
