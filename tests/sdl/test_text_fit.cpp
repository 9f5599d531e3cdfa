#include <gtest/gtest.h>

#include "engine/core/Canvas.h"
#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextRender.h"

using namespace eng;
using namespace eng::sdl;

namespace {

// The font choice is process-wide: back to English after each test.
class TextFitTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTextLanguage("en"); }
};

LabelStyle Box(int w, int h, int px, int minPx, bool wrap) {
  LabelStyle st;
  st.px = px;
  st.minPx = minPx;
  st.boxWidth = w;
  st.boxHeight = h;
  st.wrapWidth = wrap ? w : 0;
  st.color = {255, 255, 255, 255};
  return st;
}

// Columns with ink, as [first, last]; {-1, -1} when there is none.
std::pair<int, int> InkColumns(SDL_Surface* s) {
  int x0 = -1, x1 = -1;
  for (int x = 0; x < s->w; ++x)
    for (int y = 0; y < s->h; ++y) {
      Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
      if ((p >> 24) > 128) {
        if (x0 < 0) x0 = x;
        x1 = x;
        break;
      }
    }
  return {x0, x1};
}

}  // namespace

// What a player sees of a text too long for its label: the largest size that shows it whole, then at the
// minimum size a word cut where no size helps, and only then an ellipsis.
TEST_F(TextFitTest, LabelsShrinkThenCutWordsThenEllipsize) {
  struct Case {
    const char* lang;
    const char* text;
    int w, h, px, minPx;
    bool wrap;
    LabelFit fit;
    enum { Kept, Shrunk, Minimum } size;
    int lines;  // 0: any
  } cases[] = {
      {"en", "Play", 400, 100, 48, 28, true, LabelFit::Whole, Case::Kept, 1},
      {"en", "Collect three matching tiles", 300, 70, 48, 20, false, LabelFit::Whole, Case::Shrunk, 1},
      // A wrapping label takes two lines at its own size before it shrinks.
      {"en", "Collect three matching tiles", 360, 140, 48, 20, true, LabelFit::Whole, Case::Kept, 2},
      // A long compound word shrinks rather than breaks.
      {"de", "Datenschutzerklärung", 320, 90, 34, 20, true, LabelFit::Whole, Case::Shrunk, 1},
      {"en", "Supercalifragilisticexpialidocious", 200, 200, 40, 30, true, LabelFit::CutWords, Case::Minimum,
       0},
      {"en", "Every day is a new chance to chase your dreams!", 300, 60, 40, 30, false, LabelFit::Ellipsized,
       Case::Minimum, 1},
      {"en", "Every day is a new chance to chase your dreams, and every match is progress!", 300, 90, 40, 30,
       true, LabelFit::Ellipsized, Case::Minimum, 2},
      // Arabic and Burmese fonts reserve tall line boxes; a word whose ink fits keeps its size.
      {"ar", "كلاسيكي", 230, 50, 36, 20, true, LabelFit::Whole, Case::Kept, 1},
      {"my", "ဆန်းကြယ်", 300, 80, 48, 20, true, LabelFit::Whole, Case::Kept, 1},
      // Thai is written without spaces: it wraps between its words, not inside them.
      {"th", "ความคืบหน้าของคุณจะถูกเก็บไว้ที่นี่", 300, 200, 40, 24, true, LabelFit::Whole, Case::Kept, 0},
      {"ja", "ブロックをタップすると下に移動します。", 300, 260, 44, 26, true, LabelFit::Whole, Case::Kept,
       0},
      // No fitting without a minimum: the label keeps its size and overflows.
      {"en", "Collect three matching tiles", 100, 40, 48, 0, false, LabelFit::Whole, Case::Kept, 1},
  };
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    SCOPED_TRACE(std::string(c.lang) + ": " + c.text);
    LabelStyle st = Box(c.w, c.h, c.px, c.minPx, c.wrap);
    FittedLabel f = FitLabel(DecodeUtf8(c.text), st);
    EXPECT_EQ(f.fit, c.fit);
    switch (c.size) {
      case Case::Kept:
        EXPECT_EQ(f.px, c.px);
        break;
      case Case::Shrunk:
        EXPECT_LT(f.px, c.px);
        EXPECT_GT(f.px, c.minPx);
        break;
      case Case::Minimum:
        EXPECT_EQ(f.px, c.minPx);
        break;
    }
    if (c.lines) {
      EXPECT_EQ(f.lines.size(), static_cast<std::size_t>(c.lines));
    }
    if (c.minPx == 0) continue;
    EXPECT_LE(f.width, c.w);
    EXPECT_LE(f.inkHeight ? f.inkHeight : f.height, c.h);
    EXPECT_EQ(f.fit == LabelFit::CutWords, !f.cuts.empty());
    if (c.fit == LabelFit::Ellipsized) {
      EXPECT_EQ(f.lines.back().back(), U'\u2026');
    }
    for (auto& l : f.lines) EXPECT_NE(l.back(), U' ');
  }
}

// The screen a player sees: a label of any script stays inside its rect, whatever the translation's length.
TEST_F(TextFitTest, EveryScriptStaysInsideItsRect) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  struct Case {
    const char* lang;
    const char* text;
    int w, h, size;
    bool wrap, bold;
  } cases[] = {
      {"de", "Datenschutzerklärung", 320, 90, 34, true, true},
      {"ar", "سياسة الخصوصية والموافقة عليهما", 230, 50, 36, true, true},
      {"my", "ဆန်းကြယ် ပဟေဠိ ကစားနည်း", 300, 60, 48, true, false},
      {"th", "ความคืบหน้าของคุณจะถูกเก็บไว้ที่นี่", 300, 120, 40, true, false},
      {"ja", "ブロックをタップすると下に移動します。", 300, 100, 44, true, true},
      {"hu", "Kiküszöbölések", 180, 60, 44, false, true},
      {"Hindi", "ऐप के बारे में सभी जानकारी यहाँ है", 260, 60, 40, true, false},
      {"en", "Every day is a new chance to chase your dreams!", 400, 60, 40, false, false},
  };
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    SCOPED_TRACE(std::string(c.lang) + ": " + c.text);
    Node root("Canvas");
    root.rt.sizeDelta = {1080, 1920};
    root.add<Canvas>();
    Node* n = root.createChild("label");
    n->rt.sizeDelta = {static_cast<float>(c.w), static_cast<float>(c.h)};
    auto* t = n->add<Text>();
    t->text = c.text;
    t->fontSize = static_cast<float>(c.size);
    t->wrap = c.wrap;
    t->bold = c.bold;
    t->color = Color::White();
    t->bestFit = true;
    SurfacePtr s = RenderOffscreen(&root);
    ASSERT_TRUE(s);
    int inside = 0, outside = 0;
    const int x0 = 540 - c.w / 2, x1 = 540 + c.w / 2, y0 = 960 - c.h / 2, y1 = 960 + c.h / 2;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
        if (((p >> 8) & 0xFF) < 128) continue;  // the text is white on the black clear colour
        (x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1 ? inside : outside)++;
      }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
  }
}

// Readers of right-to-left scripts start on the right: left and right alignment swap for their
// paragraphs, and the label fills its box so the painter's placement keeps the swap.
TEST_F(TextFitTest, RightToLeftTextMirrorsSideAlignment) {
  struct Case {
    const char* lang;
    const char* text;
    HAlign align;
    bool inkRight;
  } cases[] = {
      {"ar", "مرحبا", HAlign::Left, true},    {"ar", "مرحبا", HAlign::Right, false},
      {"he", "שלום", HAlign::Left, true},     {"fa", "سلام", HAlign::Left, true},
      {"ar", "Level 3", HAlign::Left, false},  // Latin text in an Arabic game keeps its own side
      {"en", "Hello", HAlign::Right, true},
  };
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    SCOPED_TRACE(std::string(c.lang) + ": " + c.text);
    LabelStyle st = Box(400, 100, 40, 0, false);
    st.align = c.align;
    SurfacePtr s = RenderLabel(c.text, st);
    ASSERT_TRUE(s);
    // Where the surface goes in a 400 px rect, as the painter places it.
    int offset = c.align == HAlign::Left ? 0 : 400 - s->w;
    auto [a, b] = InkColumns(s.get());
    ASSERT_GE(a, 0);
    if (c.inkRight)
      EXPECT_GT(offset + a, 200);
    else
      EXPECT_LT(offset + b, 200);
  }
  // Centred labels do not change.
  SetTextLanguage("ar");
  LabelStyle st = Box(400, 100, 40, 0, false);
  SurfacePtr centred = RenderLabel("مرحبا", st);
  ASSERT_TRUE(centred);
  EXPECT_LT(centred->w, 400);
}

TEST(TextFitTemplate, TemplateLabelsFitUnlessTheySayNot) {
  auto t = Templates::FromJson("fit", nlohmann::json::parse(R"({"name": "s", "children": [
      {"name": "a", "text": {"text": "x", "size": 50}},
      {"name": "b", "text": {"text": "x", "size": 50, "bestFit": false}},
      {"name": "c", "text": {"text": "x", "size": 50, "minSize": 20}},
      {"name": "d", "text": {"text": "x", "size": 36}},
      {"name": "e", "text": {"text": "x", "size": 20}}]})"));
  Node root("root");
  Node* s = Templates::Instantiate(*t, &root);
  auto text = [&](const char* n) { return s->find(n)->get<Text>(); };
  EXPECT_TRUE(text("a")->bestFit);
  EXPECT_FLOAT_EQ(MinFontSize(*text("a")), 30.f);
  EXPECT_FALSE(text("b")->bestFit);
  EXPECT_FLOAT_EQ(MinFontSize(*text("c")), 20.f);
  EXPECT_FLOAT_EQ(MinFontSize(*text("d")), 28.f) << "small labels stay readable";
  EXPECT_FLOAT_EQ(MinFontSize(*text("e")), 20.f) << "a label never grows";
  EXPECT_FALSE(Text().bestFit) << "labels made by code keep their size unless asked";
}
