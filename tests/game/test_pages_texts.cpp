// Every label of the home page, the settings page and the rating dialog fits its box in all 41
// languages, drawn with the fonts the game uses at the reference size; and every key they use is
// in every table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/Localized.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "home/UIHomePageWindow.h"
#include "pages/ShortPath.h"
#include "ui/widgets/Widgets.h"
#ifdef TM_HAVE_SDL
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextFit.h"
#include "engine/sdl/TextRender.h"
#endif

namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

// One label to check: the key shown in it and the box it has.
#ifdef TM_HAVE_SDL
// Rows of the label that carry ink: a line box is taller than its letters, and only the letters
// have to stay in the box.
int InkHeight(SDL_Surface* s) {
  int top = -1, bottom = -1;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) >= 64) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  }
  return top < 0 ? 0 : bottom - top + 1;
}
#endif

struct Label {
  std::string screen, path, key;
  const eng::Text* text;
};

class PageTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    RegisterWidgetComponents();
    RegisterLocalizedComponents();
  }
  void TearDown() override {
#ifdef TM_HAVE_SDL
    eng::sdl::SetTextLanguage("en");
#endif
    gametest::ResetGame();
  }
  // The screen built under the scene root, its labels with their keys: a localized label's own text,
  // and the texts the code puts into the others.
  std::vector<Label> Labels(const std::string& screen,
                            const std::map<std::string, std::vector<std::string>>& set) {
    auto t = eng::Templates::Load("UIPrefab/" + screen);
    EXPECT_TRUE(t) << screen;
    std::vector<Label> out;
    if (!t) return out;
    eng::Node* root = eng::Templates::Instantiate(*t, eng::Engine::Get().root());
    root->stretchToParent();
    std::vector<eng::Text*> texts;
    root->getInChildren(texts);
    for (eng::Text* tx : texts) {
      std::string path = tx->node()->path();
      if (tx->node()->get<LocalizedText>()) out.push_back({screen, path, tx->text, tx});
      for (auto& [suffix, keys] : set)
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
          for (auto& k : keys) out.push_back({screen, path, k, tx});
    }
    return out;
  }
  std::vector<Label> AllLabels() {
    std::vector<Label> all;
    for (auto& l : Labels("UIHomePageWindow", {})) all.push_back(l);
    for (auto& l : Labels("UISettingPageWindow", {{"tx_SettingTitle", {"Settings", "More Settings"}}}))
      all.push_back(l);
    for (auto& l : Labels("UIEvaluateDialog", {{"tx_Input", {"Tell us what we can do better"}}}))
      all.push_back(l);
    for (auto& l : Labels("GameContext", {{"tx_Toast", {"Coming soon", "Link copied"}}})) all.push_back(l);
    return all;
  }
};

TEST_F(PageTextsTest, EveryKeyTheScreensShowIsInEveryTable) {
  const fs::path langs = fs::path(TM_SOURCE_DATA_DIR) / "Langs";
  std::set<std::string> keys;
  for (auto& k : ReadJson(langs / "keys.json")) keys.insert(k["key"].get<std::string>());
  auto labels = AllLabels();
  std::set<std::string> shown;
  for (const Label& l : labels) shown.insert(l.key);
  for (const char* key : {"Sound", "More Settings", "Terms of Service", "Rate the game", "Coming soon"})
    EXPECT_TRUE(shown.count(key)) << key << " was not found on the screens";
  for (const auto& code : LanguageManager::SupportedCodes()) {
    auto table = ReadJson(langs / code / "content");
    for (const Label& l : labels) {
      EXPECT_TRUE(keys.count(l.key)) << l.key << " (" << l.path << ") is not in keys.json";
      EXPECT_TRUE(table.contains(l.key)) << code << " lacks " << l.key;
    }
  }
}

#ifdef TM_HAVE_SDL
TEST_F(PageTextsTest, EveryLabelFitsItsBoxInEveryLanguage) {
  const fs::path langs = fs::path(TM_SOURCE_DATA_DIR) / "Langs";
  auto labels = AllLabels();
  for (const auto& code : LanguageManager::SupportedCodes()) {
    auto table = ReadJson(langs / code / "content");
    eng::sdl::SetTextLanguage(code);
    for (const Label& l : labels) {
      std::string shown = table.value(l.key, l.key);
      eng::Rect box = l.text->node()->localRect();
      eng::sdl::LabelStyle st;
      st.px = static_cast<int>(l.text->fontSize);
      st.bold = l.text->bold;
      st.wrapWidth = l.text->wrap ? static_cast<int>(box.w) : 0;
      st.lineSpacing = l.text->lineSpacing;
      auto s = eng::sdl::RenderLabel(shown, st);
      ASSERT_TRUE(s) << code << " " << l.key;
      EXPECT_LE(s->w, box.w) << code << ": \"" << shown << "\" is wider than " << l.path;
      int ink = InkHeight(s.get());
      EXPECT_LE(ink, box.h) << code << ": \"" << shown << "\" is taller than " << l.path << " (" << ink
                            << " px)";
    }
  }
}

// The replay toast names its file short enough that the path is never cut: in every language the
// toast's text fits its label whole, breaking only at its spaces.
TEST_F(PageTextsTest, TheReplayToastsPathStandsWholeInEveryLanguage) {
  const fs::path langs = fs::path(TM_SOURCE_DATA_DIR) / "Langs";
  auto labels = Labels("GameContext", {{"tx_Toast", {"Replay saved to {0}"}}});
  ASSERT_EQ(labels.size(), 1u);
  const eng::Text& toast = *labels[0].text;
  const eng::Rect box = toast.node()->localRect();
  const char* const files[] = {
      "/home/player/.local/state/tilemerge/replays/replay-20250101-120000-12.json",
      "/home/player/.var/app/io.github.tilemerge.TileMerge/state/replays/replay-20270103-093329.json",
      "/tmp/tilemerge-profile-for-a-long-test-run/state/replays/replay-20270103-093329.json",
  };
  for (const auto& code : LanguageManager::SupportedCodes()) {
    auto table = ReadJson(langs / code / "content");
    eng::sdl::SetTextLanguage(code);
    for (const char* file : files) {
      const std::string shown = eng::Log::Format(table.value("Replay saved to {0}", "Replay saved to {0}"),
                                                 ShortPath(file, "/home/player"));
      const eng::sdl::FittedLabel f =
          eng::sdl::FitLabel(eng::sdl::LabelText(shown), eng::sdl::LabelStyleOf(toast, box.w, box.h, 1.f));
      EXPECT_EQ(f.fit, eng::sdl::LabelFit::Whole) << code << ": \"" << shown << "\" at " << f.px << " px";
    }
  }
}
#endif

}  // namespace
