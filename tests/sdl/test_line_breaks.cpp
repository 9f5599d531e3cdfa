#include <gtest/gtest.h>

#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextRender.h"

using namespace eng::sdl;

namespace {

// The language and the unbroken words are process-wide: back to English and none after each test.
class LineBreakTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetUnbrokenWords("th", {});
    SetTextLanguage("en");
  }
};

// The pieces of a text between its breaks, joined with '|' (compared as strings and printed as they
// read: gtest escapes what it prints of a failed string comparison).
std::string Joined(const std::vector<std::u32string>& pieces) {
  std::string s;
  for (auto& p : pieces) s += (s.empty() ? "" : "|") + EncodeUtf8(p);
  return s;
}

std::string Pieces(std::u32string_view text, const std::vector<bool>& at) {
  std::vector<std::u32string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && at[i]) pieces.emplace_back();
    pieces.back().push_back(text[i]);
  }
  return Joined(pieces);
}

const std::vector<std::u32string> kThaiWords = {U"ความเป็นส่วนตัว", U"ส่วนตัว", U"ไอเทม"};

}  // namespace

// Lines break where a reader of the language expects: between words by the language's rules, never in the
// middle of one while a whole word fits the width.
TEST_F(LineBreakTest, WrappedLinesBreakBetweenWordsByTheLanguagesRules) {
  struct Case {
    const char* lang;
    const char* text;
    int width;
    const char* lines;
  } cases[] = {
      // Japanese by phrases: a particle stays on its word, "タップすると" is one phrase.
      {"ja", "ブロックをタップすると下に移動します。", 300, "ブロックを|タップすると|下に|移動します。"},
      {"ja", "利用規約とプライバシーポリシー", 420, "利用規約と|プライバシーポリシー"},
      // A phrase wider than the line breaks between its words, not inside "ポリシー".
      {"ja", "プライバシーポリシー", 300, "プライバシー|ポリシー"},
      // Thai between the dictionary's words, and a compound the language keeps whole stays whole.
      {"th", "สวัสดีครับยินดีต้อนรับ", 150, "สวัสดี|ครับยินดี|ต้อนรับ"},
      {"th", "นโยบายความเป็นส่วนตัว", 300, "นโยบาย|ความเป็นส่วนตัว"},
      // Chinese between words, not inside 神秘 or 玩家; punctuation stays on the line before.
      {"zh-Hans-CN", "恭喜神秘玩家！你已通过第6关", 200, "恭喜神秘|玩家！你已|通过第6关"},
      // Korean at its spaces, not between the syllables of a word.
      {"ko", "개인정보 처리방침에 동의합니다", 250, "개인정보|처리방침에|동의합니다"},
      {"de", "Guthaben einsammeln", 250, "Guthaben|einsammeln"},
      {"de", "Sackgassen-Hinweis", 250, "Sackgassen-|Hinweis"},
      // French keeps "!" with the word before it, space or not.
      {"fr", "Niveau 5 !", 150, "Niveau|5 !"},
      {"ar", "سياسة الخصوصية والموافقة", 200, "سياسة|الخصوصية|والموافقة"},
  };
  SetUnbrokenWords("th", kThaiWords);
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    LabelStyle st;
    st.px = 40;
    st.wrapWidth = c.width;
    WrappedText w = WrapText(DecodeUtf8(c.text), st);
    const std::string got = Joined(w.lines);
    EXPECT_TRUE(got == c.lines) << c.lang << " at " << c.width << " px: " << got << ", not " << c.lines;
    EXPECT_TRUE(w.cuts.empty()) << c.lang << ": " << c.text;
  }
}

// Where each language lets a line start, on its own: ICU's dictionaries, and what they do not know.
TEST_F(LineBreakTest, BreakPointsOfEachLanguage) {
  struct Case {
    const char* lang;
    const char* text;
    const char* pieces;
  } cases[] = {
      {"th", "สวัสดีครับ", "สวัสดี|ครับ"},
      {"th", "ยินดีต้อนรับ", "ยินดี|ต้อนรับ"},
      // The dictionary reads "ไอ|เท|มดู"; the language's word makes it "ไอเทม|ดู".
      {"th", "ลองใช้ไอเทมดู", "ลอง|ใช้|ไอเทม|ดู"},
      {"en", "Hello world", "Hello |world"},
      // A Japanese phrase keeps its kana endings and its run of kanji (冒険者, not 冒険|者).
      {"ja", "同意してからプレイしてください。", "同意してから|プレイしてください。"},
      {"ja", "古の冒険者", "古の|冒険者"},
      // A Burmese consonant killed by asat closes the syllable before it.
      {"my", "ဘောနပ်စ်", "ဘော|နပ်စ်"},
      {"zh-Hans-CN", "背景音乐", "背景|音乐"},
  };
  SetUnbrokenWords("th", kThaiWords);
  for (auto& c : cases) {
    std::u32string t = DecodeUtf8(c.text);
    BreakPoints b = BreakPointsOf(t, c.lang);
    const std::string got = Pieces(t, b.wrap);
    EXPECT_TRUE(got == c.pieces) << c.lang << ": " << got << ", not " << c.pieces;
    for (std::size_t i = 0; i < t.size(); ++i)
      if (b.wrap[i]) {
        EXPECT_TRUE(b.line[i] && b.word[i]) << c.lang << " at " << i;
      }
  }
  EXPECT_EQ(BreakLocaleOf("ja"), "ja@lw=phrase");
  EXPECT_EQ(BreakLocaleOf("zh-Hant-HK"), "zh_Hant_HK");
  EXPECT_EQ(BreakLocaleOf("fu"), "fi");
  EXPECT_EQ(BreakLocaleOf("Hindi"), "hi");
}

// A fitting label shrinks toward its minimum size before it breaks a word that a smaller size keeps whole.
TEST_F(LineBreakTest, FittingShrinksRatherThanBreakingAWord) {
  struct Case {
    const char* lang;
    const char* text;
    int w, h;
    const char* lines;
  } cases[] = {
      {"th", "นโยบายความเป็นส่วนตัว", 240, 120, "นโยบาย|ความเป็นส่วนตัว"},
      {"ja", "利用規約とプライバシーポリシー", 360, 120, "利用規約と|プライバシーポリシー"},
      {"de", "Datenschutzerklärung lesen", 320, 120, "Datenschutzerklärung|lesen"},
  };
  SetUnbrokenWords("th", kThaiWords);
  for (auto& c : cases) {
    SetTextLanguage(c.lang);
    LabelStyle st;
    st.px = 40;
    st.minPx = 24;
    st.boxWidth = st.wrapWidth = c.w;
    st.boxHeight = c.h;
    FittedLabel f = FitLabel(DecodeUtf8(c.text), st);
    const std::string got = Joined(f.lines);
    EXPECT_TRUE(got == c.lines) << c.lang << ": " << got << ", not " << c.lines;
    EXPECT_LT(f.px, 40) << c.lang << ": at its own size the word does not fit";
    EXPECT_EQ(f.fit, LabelFit::Whole) << c.lang;
  }
}
