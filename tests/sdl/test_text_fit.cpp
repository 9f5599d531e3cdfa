#include <gtest/gtest.h>

#include "engine/core/Canvas.h"
#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextFit.h"
#include "engine/sdl/TextRender.h"
#include "engine/util/Log.h"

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

// Readers of right-to-left scripts start on the right: in Arabic a pop-up's row shows its label on the
// right, ending at the row's right edge, and its number on the left, because the screen mirrored when it
// was made. The painter itself puts every label on its alignment's side, whatever the script, so an
// Arabic word in a left-aligned label that does not mirror stays on the left.
TEST_F(TextFitTest, RightToLeftScreensPutLabelsOnTheReadingSide) {
  Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
  auto row = Templates::FromJson("row", nlohmann::json::parse(R"({"name": "go_Row", "size": [700, 100],
      "children": [
        {"name": "tx_Label", "anchor": [0, 0.5], "pivot": [0, 0.5], "pos": [24, 0], "size": [470, 96],
         "text": {"text": "إنجازات اليوم", "size": 44, "color": "#FF0000", "align": "left"}},
        {"name": "tx_Number", "anchor": [1, 0.5], "pivot": [1, 0.5], "pos": [-24, 0], "size": [190, 90],
         "text": {"text": "133", "size": 44, "color": "#00FF00", "align": "right"}},
        {"name": "tx_Kept", "mirror": false, "anchor": [0.5, 0], "pivot": [0.5, 1], "size": [700, 80],
         "text": {"text": "مرحبا", "size": 44, "color": "#0000FF", "align": "left"}}]})"));
  struct Case {
    const char* lang;
    bool labelRight;
  } cases[] = {{"en", false}, {"ar", true}, {"he", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.lang);
    TextSettings::SetLanguage(c.lang);
    SetTextLanguage(c.lang);
    Node root("Canvas");
    root.rt.sizeDelta = {1080, 1920};
    root.add<Canvas>();
    Templates::Instantiate(*row, &root);
    SurfacePtr s = RenderOffscreen(&root);
    ASSERT_TRUE(s);
    // Ink columns of each label's colour; the row spans 190..890 of the 1080 px canvas.
    int lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-1, -1, -1};
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
        const int ch[3] = {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                           static_cast<int>(p & 255)};
        for (int k = 0; k < 3; ++k)
          if (ch[k] > 160 && ch[(k + 1) % 3] < 90 && ch[(k + 2) % 3] < 90) {
            lo[k] = std::min(lo[k], x);
            hi[k] = std::max(hi[k], x);
          }
      }
    ASSERT_GE(hi[0], 0);
    ASSERT_GE(hi[1], 0);
    ASSERT_GE(hi[2], 0);
    if (c.labelRight) {
      EXPECT_GT(lo[0], hi[1]) << "the label right of its number";
      EXPECT_GT(hi[0], 890 - 24 - 12) << "the label ends at the row's right edge";
    } else {
      EXPECT_LT(hi[0], lo[1]);
      EXPECT_LT(lo[0], 190 + 24 + 12) << "the label starts at the row's left edge";
    }
    EXPECT_LT(lo[2], 190 + 12) << "a label that keeps its direction stays on its alignment's side";
  }
  TextSettings::SetLanguage("en");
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

// A text far longer than any label (a damaged table, a pasted page) is cut before it is laid out, ends
// in an ellipsis and is logged once however often and however it is drawn.
TEST_F(TextFitTest, AVeryLongTextIsCutWithAnEllipsisAndLoggedOnce) {
  std::u32string text;
  while (text.size() < 200000) text += U"lorem ipsum";
  Log::TakeLines();
  for (const LabelStyle& st : {Box(900, 400, 40, 28, true), Box(0, 0, 40, 0, false)}) {
    SCOPED_TRACE(st.boxWidth);
    FittedLabel f = FitLabel(text, st);
    FitLabel(text, st);
    ASSERT_FALSE(f.lines.empty());
    std::size_t shown = 0;
    for (auto& l : f.lines) shown += l.size();
    EXPECT_LE(shown, kMaxLabelChars + 1);
    EXPECT_EQ(f.lines.back().back(), U'\u2026');
  }
  int said = 0;
  for (auto& l : Log::TakeLines()) said += l.find("200002 characters is cut to 1000") != std::string::npos;
  EXPECT_EQ(said, 1);
  const std::u32string cut = CapLabelText(text);
  ASSERT_EQ(cut.size(), kMaxLabelChars + 1);
  EXPECT_EQ(cut.substr(0, kMaxLabelChars), text.substr(0, kMaxLabelChars));
  EXPECT_EQ(CapLabelText(U"short"), U"short");
}
