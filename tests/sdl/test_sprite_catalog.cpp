/*
 * Checks that damaged sprite catalogues and oversized SVGs are refused entry by entry while their
 * good neighbours still load. The fixture points the process-wide Resources at a temporary folder,
 * and each case writes its files there before it calls Reload or Find. Results are read back from
 * SpriteCatalog, ImageStore and the log. Teardown restores the shared state so that later tests
 * see the earlier data folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/res/Resources.h"
#include "engine/sdl/Sprites.h"
#include "engine/util/Log.h"

using namespace eng;
using namespace eng::sdl;

namespace {

// A data folder with only the files a case writes.
class SpriteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the six trailing X's and overwrites them in place, so t holds the real folder
    // name afterwards.
    std::string t = (std::filesystem::temp_directory_path() / "tm_sprites_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    std::filesystem::create_directories(dir_ / "Textures");
    std::ofstream(dir_ / "tilemerge.data") << "";
    before_ = Resources::Get().DataDir();
    Resources::Get().SetDataDir(dir_);
    // Drops lines logged earlier, so a match comes from the case itself.
    Log::TakeLines();
  }
  void TearDown() override {
    // The old folder goes back before Reload, which would otherwise read the temporary one again.
    Resources::Get().SetDataDir(before_);
    ImageStore::Get().Clear();
    SpriteCatalog::Get().Reload();
    std::filesystem::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it.
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file) << text; }
  bool Logged(const std::string& part) {
    for (auto& l : Log::TakeLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_, before_;
};

}  // namespace

// Valid JSON with fields of the wrong type: the catalogue loads, every good entry is there, the bad
// field is logged with the file and entry and keeps its default.
TEST_F(SpriteFiles, FieldsOfTheWrongTypeKeepTheirDefaultAndTheRestLoads) {
  Write("Textures/sprites.json", R"({
    "good": {"glyph": "A", "font": "emoji", "scale": 0.5},
    "badFont": {"glyph": "B", "font": 7, "color": ["red", 0, 0], "scale": "big"},
    "badTexture": {"texture": 12, "border": [1, "x", 3, 4]},
    "hugeScale": {"glyph": "C", "scale": 1e300},
    "notAnObject": 5
  })");
  Write("Textures/more.sprites.json", R"({"later": {"texture": "Textures/x", "border": 1e300}})");
  auto& cat = SpriteCatalog::Get();
  ASSERT_NO_THROW(cat.Reload());
  // Four entries from the first file plus "later" from the second; "notAnObject" is not counted.
  EXPECT_EQ(cat.size(), 5u);
  ASSERT_NE(cat.Find("good"), nullptr);
  EXPECT_EQ(cat.Find("good")->scale, 0.5f);
  const SpriteDef* b = cat.Find("badFont");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->font, "sans");
  EXPECT_EQ(b->color, Color::Black());
  EXPECT_EQ(b->scale, 0.8f);
  // Without a usable texture the entry's own name is taken.
  EXPECT_EQ(cat.Find("badTexture")->texture, "badTexture");
  // One bad element, the "x", drops all four border values.
  EXPECT_FALSE(cat.Find("badTexture")->sliced());
  EXPECT_EQ(cat.Find("hugeScale")->scale, 0.8f);
  EXPECT_EQ(cat.Find("notAnObject"), nullptr);
  EXPECT_FALSE(cat.Find("later")->sliced());
  EXPECT_TRUE(Logged("Textures/sprites: \"badFont\".font"));
}

// A border no image can have (negative, or beyond 100000 px) is refused whole: the sprite draws unsliced
// and the line names the file and entry.
TEST_F(SpriteFiles, BordersOutOfRangeAreRefusedWhole) {
  // 3e38 still fits a float, so a test for infinity alone would let "huger" through; the range has
  // to catch it.
  Write("Textures/sprites.json", R"({
    "kept": {"texture": "Textures/x", "border": [1, 2, 3, 4]},
    "negative": {"texture": "Textures/x", "border": [1, -2, 3, 4]},
    "huge": {"texture": "Textures/x", "border": 2e5},
    "huger": {"texture": "Textures/x", "border": [0, 0, 3e38, 0]}
  })");
  auto& cat = SpriteCatalog::Get();
  ASSERT_NO_THROW(cat.Reload());
  ASSERT_NE(cat.Find("kept"), nullptr);
  EXPECT_TRUE(cat.Find("kept")->sliced());
  EXPECT_EQ(cat.Find("kept")->border[3], 4.f);
  // Taken once and kept, because the loop searches the same lines for three names.
  auto lines = Log::TakeLines();
  for (const char* name : {"negative", "huge", "huger"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(cat.Find(name), nullptr);
    EXPECT_FALSE(cat.Find(name)->sliced());
    const std::string said = std::string("Textures/sprites: \"") + name + "\".border";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(said) != std::string::npos; }));
  }
}

// The size an SVG declares is read before it is drawn: a huge one is refused, not rasterised.
TEST_F(SpriteFiles, AnSvgOfHugeDeclaredSizeIsRefused) {
  Write(
      "Textures/huge.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"><rect width="1" height="1"/></svg>)");
  // With no width or height, the size has to come from the viewBox, and one long side is enough to
  // refuse it.
  Write(
      "Textures/wide.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 90000 10"><rect width="1" height="1"/></svg>)");
  // At 96 px per inch 20000mm is about 75590 px, while the viewBox alone would suggest a harmless
  // 8 x 8.
  Write("Textures/metric.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000mm" height="5mm" viewBox="0 0 8 8"></svg>)");
  Write(
      "Textures/fine.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" height="32"/></svg>)");
  auto& store = ImageStore::Get();
  store.Clear();
  EXPECT_EQ(store.Find("Textures/huge"), nullptr);
  EXPECT_TRUE(Logged("declares 20000 x 20000"));
  EXPECT_EQ(store.Find("Textures/wide"), nullptr);
  EXPECT_EQ(store.Find("Textures/metric"), nullptr) << "huge in any unit";
  const ImageStore::Info* fine = store.Find("Textures/fine");
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->w, 64);
  EXPECT_EQ(fine->h, 32);
}
