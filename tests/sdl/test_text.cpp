#include <gtest/gtest.h>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextFit.h"
#include "engine/sdl/TextRender.h"
#include "engine/sdl/TextWrap.h"

using namespace eng;
using namespace eng::sdl;

namespace {

// Language back to English after each test: the font choice is process-wide.
class TextTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTextLanguage("en"); }
};

// Pixel counts and the inclusive bounds of the ink. The bounds start inverted, so the first inked
// pixel sets all four; with no ink, x1 stays below x0 and y1 below y0.
struct Ink {
  int pixels = 0, colored = 0;
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

Ink InkOf(SDL_Surface* s) {
  Ink ink;
  for (int y = 0; y < s->h; ++y) {
    // The pitch is in bytes and may include padding, so the row is found through a byte pointer
    // before it is read as 32-bit pixels with alpha in the top byte.
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = row[x];
      if ((p >> 24) < 128) continue;
      ++ink.pixels;
      int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      // White or grey ink has nearly equal channels even when antialiased, so a wide spread marks
      // real colour: (250, 180, 40) spreads 210 and counts, (200, 200, 200) spreads 0.
      if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++ink.colored;
      ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
    }
  }
  return ink;
}

LabelStyle Style(int px = 48, int wrap = 0) {
  LabelStyle st;
  st.px = px;
  st.color = {255, 255, 255, 255};
  st.wrapWidth = wrap;
  return st;
}

}  // namespace

// Every script the game ships: the runs' fonts have every glyph, the direction is right and the label
// has ink. A missing font package shows up here as a glyph nobody provides.
TEST_F(TextTest, EveryLanguageShapesWithoutMissingGlyphs) {
  struct Case {
    const char* lang;
    const char* text;
    const char* script;
    bool rtl;
  } cases[] = {
      {"en", "Level complete!", "Latn", false}, {"ar", "مرحبا بالعالم", "Arab", true},
      {"fa", "سلام دنیا", "Arab", true},        {"ur", "خوش آمدید", "Arab", true},
      {"he", "שלום עולם", "Hebr", true},        {"th", "สวัสดีครับ ยินดีต้อนรับ", "Thai", false},
      {"hi", "नमस्ते दुनिया", "Deva", false},      {"bn", "হ্যালো বিশ্ব", "Beng", false},
      {"my", "မင်္ဂလာပါ", "Mymr", false},         {"zh-CN", "恭喜过关", "Hani", false},
      {"zh-TW", "恭喜過關", "Hani", false},     {"ja", "ステージクリア", "Kana", false},
      {"ko", "축하합니다", "Hang", false},      {"ru", "Уровень пройден", "Cyrl", false},
      {"el", "Συγχαρητήρια", "Grek", false},
  };
  Fonts& fonts = Fonts::Get();
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    auto runs = SplitRuns(DecodeUtf8(c.text), false);
    ASSERT_FALSE(runs.empty()) << c.lang;
    bool sawScript = false;
    for (auto& r : runs) {
      EXPECT_EQ(r.rtl, c.rtl) << c.lang;
      // Direction must hold for every run, but one run of the expected script is enough.
      sawScript |= r.script == c.script;
      for (char32_t cp : r.text)
        EXPECT_TRUE(fonts.Provides(r.face, cp)) << c.lang << ": U+" << std::hex << static_cast<unsigned>(cp)
                                                << " not in " << fonts.face(r.face).family;
    }
    EXPECT_TRUE(sawScript) << c.lang;
    auto s = RenderLabel(c.text, Style());
    ASSERT_TRUE(s) << c.lang;
    EXPECT_GT(InkOf(s.get()).pixels, 200) << c.lang;
  }
}

// The same ideograph exists in several CJK families, so the language has to decide between them.
// The Arabic letter reaches the Arabic family under English too, which shows the fallback to a
// font that has the glyph.
TEST_F(TextTest, LanguagePicksItsOwnFamilyFirst) {
  struct Case {
    const char* lang;
    char32_t cp;
    const char* family;
  } cases[] = {
      {"ja", U'直', "Noto Sans CJK JP"}, {"zh-CN", U'直', "Noto Sans CJK SC"},
      {"ko", U'直', "Noto Sans CJK KR"}, {"ar", U'ب', "Noto Sans Arabic"},
      {"en", U'ب', "Noto Sans Arabic"},  {"en", U'a', "Noto Sans"},
  };
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    int f = Fonts::Get().FaceFor(c.cp, false, -1);
    ASSERT_GE(f, 0) << c.lang;
    EXPECT_EQ(Fonts::Get().face(f).family, c.family) << c.lang;
  }
}

TEST_F(TextTest, RightToLeftPutsTheFirstLogicalCharacterOnTheRight) {
  // Alef is a tall stroke and the dots sit on the baseline; in a right-to-left line the alef comes
  // last visually, at the right end.
  auto s = RenderLabel("ا.....", Style(64));
  ASSERT_TRUE(s);
  Ink all = InkOf(s.get());
  int tallLeft = 0, tallRight = 0;
  // Only the top third of the ink is scanned, above the dots: with ink from row 10 to row 55, midY
  // is 25 and rows 10 to 24 are read. Any ink there belongs to the alef.
  int midY = all.y0 + (all.y1 - all.y0) / 3;
  for (int y = all.y0; y < midY; ++y)
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
      if ((p >> 24) < 128) continue;
      (x > s->w / 2 ? tallRight : tallLeft)++;
    }
  EXPECT_GT(tallRight, 20);
  EXPECT_EQ(tallLeft, 0);

  // Mixed scripts: an English sentence with a Hebrew and an Arabic word reads left to right, the two
  // right-to-left words swap places.
  auto runs = SplitRuns(DecodeUtf8("Hi שלום مرحبا"), false);
  // Runs come back in visual order from left to right, not in reading order: the text has Hebrew
  // before Arabic, the result Arabic before Hebrew.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].script, "Latn");
  EXPECT_EQ(runs[1].script, "Arab");
  EXPECT_EQ(runs[2].script, "Hebr");
  EXPECT_FALSE(runs[0].rtl);
  EXPECT_TRUE(runs[1].rtl && runs[2].rtl);

  // Numbers inside Arabic stay left to right and sit left of the word before them.
  auto num = SplitRuns(DecodeUtf8("السعر 150"), false);
  ASSERT_GE(num.size(), 2u);
  EXPECT_EQ(EncodeUtf8(num.front().text), "150");
  EXPECT_FALSE(num.front().rtl);
  EXPECT_TRUE(num.back().rtl);
}

// A label's paragraphs run in its language's direction, not its first word's: a Hebrew sentence that
// starts with the game's name reads from the right with the name at the right end, a number first
// stays at the right too, and an Arabic label's closing mark goes to the left of the name. An English
// label that starts with a Hebrew word still reads from the left.
TEST_F(TextTest, ALabelsParagraphsTakeItsLanguagesDirection) {
  struct Case {
    const char* lang;
    const char* text;
    int dir;
    const char* left;   // the leftmost run
    const char* right;  // the rightmost run
  } cases[] = {
      {"he", "TileMerge הוא משחק", 1, "הוא משחק", "TileMerge"},
      {"he", "3 שלבים", 1, "שלבים", "3"},
      {"ar", "TileMerge!", 1, "!", "TileMerge"},
      {"en", "שלום friends", 0, "שלום", "friends"},
      {"en", "TileMerge!", 0, "TileMerge!", "TileMerge!"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + ": " + c.text);
    SetTextLanguage(c.lang);
    Text t;
    t.text = c.text;
    LabelStyle st = LabelStyleOf(t, 800, 100, 1.f);
    EXPECT_EQ(st.baseRtl, c.dir);
    WrappedText w = WrapText(LabelText(t.text), st);
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(w.dirs[0], c.dir);
    auto runs = SplitRuns(w.lines[0], false, w.dirs[0]);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(EncodeUtf8(runs.front().text), c.left);
    EXPECT_EQ(EncodeUtf8(runs.back().text), c.right);
  }
}

TEST_F(TextTest, EmojiAndCjkRenderWithTheirFonts) {
  auto emoji = RenderLabel("🐷🎉", Style(64));
  ASSERT_TRUE(emoji);
  Ink e = InkOf(emoji.get());
  EXPECT_GT(e.colored, 500) << "colour emoji keep their colours";
  EXPECT_LT(e.y1 - e.y0, 64 * 2) << "the 109 px strike is scaled to the label's size";
  auto runs = SplitRuns(DecodeUtf8("Go 🐷!"), false);
  // "Go ", the pig and "!" are separate runs because the emoji needs another face than the text
  // around it.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(Fonts::Get().face(runs[1].face).color);
  EXPECT_FALSE(Fonts::Get().face(runs[0].face).color);
  // A keycap sequence stays one cluster in the emoji font.
  auto keycap = SplitRuns(DecodeUtf8("1\uFE0F\u20E3"), false);
  ASSERT_EQ(keycap.size(), 1u);
  EXPECT_TRUE(Fonts::Get().face(keycap[0].face).color);

  auto cjk = RenderLabel("你好世界", Style(48));
  ASSERT_TRUE(cjk);
  EXPECT_GT(InkOf(cjk.get()).pixels, 300);
  EXPECT_FALSE(RenderLabel("   ", Style())) << "blank labels draw nothing";
}

TEST_F(TextTest, WrappingBreaksAtSpacesBetweenIdeographsAndInsideLongWords) {
  LabelStyle st = Style(40, 300);
  // Measures each line with the style that wrapped it, so the limit is checked against the same
  // font size.
  auto fitAll = [&](const std::vector<std::u32string>& lines) {
    for (auto& l : lines) EXPECT_LE(MeasureLine(l, st), st.wrapWidth) << EncodeUtf8(l);
  };
  auto words = WrapLines(DecodeUtf8("Collect three matching tiles to clear them from the board"), st);
  EXPECT_GE(words.size(), 3u);
  fitAll(words);
  for (auto& l : words) {
    EXPECT_NE(l.front(), U' ');
    EXPECT_NE(l.back(), U' ');
  }
  auto cjk = WrapLines(DecodeUtf8("收集三个相同的方块就能把它们从棋盘上消除。"), st);
  EXPECT_GE(cjk.size(), 2u);
  fitAll(cjk);
  for (auto& l : cjk) EXPECT_NE(l.front(), U'。') << "closing punctuation never starts a line";
  auto thai = WrapLines(DecodeUtf8("สวัสดีครับยินดีต้อนรับสู่เกมของเรา"), st);
  EXPECT_GE(thai.size(), 2u);
  fitAll(thai);
  for (auto& l : thai)
    EXPECT_FALSE(l.front() == U'\u0E31' || (l.front() >= U'\u0E34' && l.front() <= U'\u0E3A') ||
                 (l.front() >= U'\u0E47' && l.front() <= U'\u0E4E'))
        << "a Thai mark never starts a line";
  std::vector<int> dirs;
  // At 140 px the paragraph has to break, and a line may then begin with "Level". dirs receives
  // one entry per line, 1 meaning right to left.
  auto ar = WrapLines(DecodeUtf8("مرحبا Level ten في اللعبة"), Style(40, 140), &dirs);
  ASSERT_GE(ar.size(), 2u);
  ASSERT_EQ(dirs.size(), ar.size());
  for (int d : dirs)
    EXPECT_EQ(d, 1) << "a line starting with a Latin word stays in its Arabic paragraph's direction";
  EXPECT_EQ(WrapLines(DecodeUtf8("a\n\nb"), Style()).size(), 3u) << "explicit breaks, empty lines kept";
  auto two = RenderLabel("one\ntwo", Style(40));
  auto one = RenderLabel("one", Style(40));
  ASSERT_TRUE(two && one);
  // Two lines must be more than one and a half times as high as one, which leaves room for padding
  // that does not double.
  EXPECT_GT(two->h, one->h * 3 / 2);
}

TEST_F(TextTest, LabelCacheReturnsTheSameTextureForAnUnchangedLabel) {
  // The software renderer draws into this surface, so the surface has to outlive it; it is
  // released only when the test returns, after the renderer is destroyed.
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.get());
  ASSERT_NE(r, nullptr);
  {
    // The painter lives in an inner scope so that it and the texture references are gone before
    // the renderer that owns the textures is destroyed.
    Painter painter(r);
    View view = View::Fit(1080, 1920);
    Text t;
    t.text = "Score 120";
    t.fontSize = 50;
    TextureRef a = painter.Label(t, 400, view);
    ASSERT_TRUE(a);
    // The count is taken after the first call, so the comparison below sees only what the second
    // call shapes.
    auto shaped = LabelRenderCount();
    TextureRef b = painter.Label(t, 400, view);
    EXPECT_EQ(a.tex, b.tex);
    EXPECT_EQ(LabelRenderCount(), shaped) << "a hit shapes nothing";
    t.color = {1, 0, 0, 1};
    EXPECT_NE(painter.Label(t, 400, view).tex, a.tex) << "colour is part of the key";
    t.color.a = 0.3f;
    TextureRef faded = painter.Label(t, 400, view);
    t.color.a = 1;
    EXPECT_EQ(painter.Label(t, 400, view).tex, faded.tex) << "alpha is applied when drawing, not baked in";
    EXPECT_NE(painter.Label(t, 400, View::Fit(540, 960)).tex, a.tex) << "pixel scale is part of the key";
    SetTextLanguage("ja");
    // Compared with faded, not a: faded has the current red colour and the same view, so only the
    // language differs.
    EXPECT_NE(painter.Label(t, 400, view).tex, faded.tex) << "language is part of the key";

    // Whole frames: an unchanged screen shapes no label at all.
    Node root("Canvas");
    root.rt.sizeDelta = {1080, 1920};
    for (int i = 0; i < 10; ++i) {
      Node* n = root.createChild("t");
      n->rt.sizeDelta = {400, 60};
      n->add<Text>()->text = "Label " + std::to_string(i);
    }
    painter.Draw(&root, view);
    // The first frame may shape the ten new labels, so the count is read again after it; the
    // second frame must add nothing.
    shaped = LabelRenderCount();
    painter.Draw(&root, view);
    EXPECT_EQ(LabelRenderCount(), shaped);
  }
  SDL_DestroyRenderer(r);
}
