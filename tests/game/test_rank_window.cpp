// The rank window over the wallet: the day's rows as shown (medals, localized titles, figures), the
// same list on a second opening of the day, a later day's doubled list, and rows that scroll.
#include <set>

#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "test_rank_support.h"
#include "test_triple_support.h"
#include "wallet/UIRankWindow.h"
#include "wallet/WalletBridge.h"

namespace triple {
namespace {

using ranktest::kDay;
using ranktest::kDec23Noon;

// Every test starts at noon on 23 December 2026, set after the base SetUp has run. A test that
// needs another day overrides the clock again before it opens the window.
class RankWindowTest : public TripleTest {
 public:
  void SetUp() override {
    TripleTest::SetUp();
    eng::DateTime::SetOverride(kDec23Noon);
    WalletBridge::Get().SetGameMode(GameMode::Classic);
  }
  // As a member, this lives as long as the fixture object, which gtest builds anew for each test.
  // The zone is therefore UTC before SetUp runs and is put back after TearDown.
  ranktest::UtcZone utc;

  // The check on the window is an EXPECT because gtest's fatal ASSERT macros cannot be used in a
  // function that returns a value.
  static std::shared_ptr<UIRankWindow> OpenRank() {
    TapButton(Wallet()->View->btn_Rank);
    auto r = std::static_pointer_cast<UIRankWindow>(UIManager::Find(typeid(UIRankWindow)));
    EXPECT_TRUE(r);
    gametest::Frame();
    return r;
  }
  static void CloseRank(const std::shared_ptr<UIRankWindow>& r) { TapButton(r->View->btn_Close); }
  // What the rows show, rank 1 first.
  static std::vector<RankEntry> Shown(const UIRankWindow& r) {
    // Taken from the row labels and not from the window's entries, so comparing two results
    // compares what the player sees. The result holds its own copies and can still be compared
    // after the window closes.
    std::vector<RankEntry> out;
    for (const RankElement* e : r.rows)
      out.push_back({e->rankText->text, e->displayName->text, e->scoreText->text, e->amountText->text});
    return out;
  }
};

// One walk over the rows checks rank, medal, title and figures together. The loop index counts
// from rank 1, so i = 0, 1 and 2 are the medal rows, where the rank's number is hidden and the
// image takes its place.
TEST_F(RankWindowTest, TheFirstDaysListShowsMedalsForTheTopThreeAndUniqueTitles) {
  auto r = OpenRank();
  EXPECT_EQ(r->rankOpenDay, 1);
  EXPECT_EQ(eng::SettingsStore::Get().GetInt("RankOpenDay"), 1);
  EXPECT_EQ(eng::SettingsStore::Get().GetString("LastLoginDate"), "2026-12-23");
  EXPECT_EQ(r->View->tx_Date->text, "2026/12/23");
  ASSERT_EQ(r->rows.size(), 30u);
  EXPECT_EQ(r->View->go_RankElements->childCount(), 31u) << "the template and 30 rows";
  std::set<std::string> titles;
  // Starting at the largest int lets rank 1 pass the strict comparison below. Strict also means
  // that no two ranks share a score.
  int previous = INT_MAX;
  for (std::size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i + 1);
    const RankElement* e = r->rows[i];
    EXPECT_EQ(e->rankText->text, std::to_string(i + 1));
    const bool medal = i < 3;
    EXPECT_EQ(e->rankingImage->node()->activeSelf(), medal);
    EXPECT_EQ(e->rankText->node()->activeSelf(), !medal);
    if (medal) {
      EXPECT_EQ(e->rankingImage->sprite, "Textures/wallet/medal_" + std::to_string(i + 1));
    }
    EXPECT_TRUE(titles.insert(e->displayName->text).second);
    const int score = std::stoi(e->scoreText->text), amount = std::stoi(e->amountText->text);
    EXPECT_LT(score, previous);
    EXPECT_GE(score, 39);
    EXPECT_LE(score, 1421);
    EXPECT_GE(amount, 200);
    EXPECT_LE(amount, 299);
    // The numbers run opposite to the rows: rank 1 (i = 0) matches randomNumbers[29], and rank 30
    // (i = 29) matches randomNumbers[0].
    EXPECT_EQ(r->randomNumbers[29 - i], score) << "scores by row index, rank 30 first";
    previous = score;
  }
  // Compared as text, so the order of the fields counts as well as their values. The key ends in
  // the day's number, here 1.
  EXPECT_EQ(nlohmann::ordered_json(r->entries).dump(), eng::SettingsStore::Get().GetString("RankList_1"));
}

TEST_F(RankWindowTest, TheSameDayShowsTheSameListAndThreeDaysLaterADoubledOne) {
  auto r = OpenRank();
  const auto first = Shown(*r);
  CloseRank(r);
  // Eleven hours after noon stays on the 23rd only because local time is UTC; in a zone even one
  // hour ahead this would already be the next date.
  eng::DateTime::SetOverride(kDec23Noon + 11 * 3600);  // 23:00 the same day
  r = OpenRank();
  EXPECT_EQ(Shown(*r), first);
  EXPECT_EQ(r->rankOpenDay, 1);
  CloseRank(r);

  eng::DateTime::SetOverride(kDec23Noon + 3 * kDay);
  r = OpenRank();
  EXPECT_EQ(r->rankOpenDay, 2) << "one more day, however many dates lay between";
  const auto second = Shown(*r);
  EXPECT_NE(second, first);
  // Each figure is twice one from the first day's range: scores of 39 to 1421 become 78 to 2842,
  // and amounts of 200 to 299 become 400 to 598. Doubling is also why every figure must be even.
  for (const RankEntry& e : second) {
    const int score = std::stoi(e.scoreText), amount = std::stoi(e.amountText);
    EXPECT_EQ(score % 2, 0);
    EXPECT_GE(score, 2 * 39);
    EXPECT_LE(score, 2 * 1421);
    EXPECT_EQ(amount % 2, 0);
    EXPECT_GE(amount, 400);
    EXPECT_LE(amount, 598);
  }
  EXPECT_FALSE(eng::SettingsStore::Get().GetString("RankList_2").empty());
  EXPECT_FALSE(eng::SettingsStore::Get().GetString("RankList_1").empty()) << "earlier days stay";
}

// A clock set back is no new day: the day's number and its list stay, however far back it goes.
TEST_F(RankWindowTest, MovingTheClockBackKeepsTheDayAndItsList) {
  auto r = OpenRank();
  const auto first = Shown(*r);
  CloseRank(r);
  struct Case {
    const char* name;
    std::int64_t at;
  };
  // 23 December is day 357 of 2026, so going back 357 days lands on 31 December 2025. Its month
  // and day come after the stored 12-23 although the date is earlier, so a comparison that left
  // out the year would count a new day here.
  for (const Case& c : {Case{"a day back", kDec23Noon - kDay},
                        Case{"into the year before, a later month-day", kDec23Noon - 357 * kDay}}) {
    SCOPED_TRACE(c.name);
    eng::DateTime::SetOverride(c.at);
    r = OpenRank();
    EXPECT_EQ(r->rankOpenDay, 1);
    EXPECT_EQ(eng::SettingsStore::Get().GetInt("RankOpenDay"), 1);
    EXPECT_EQ(Shown(*r), first);
    CloseRank(r);
  }
}

TEST_F(RankWindowTest, TitlesShowInThePlayersLanguageAndAreStoredInEnglish) {
  UseLanguage("de");
  // The language file maps each English title to its German text, so the stored title serves as
  // the key to the one shown.
  auto de = nlohmann::json::parse(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Langs" / "de" / "content"));
  auto r = OpenRank();
  for (std::size_t i = 0; i < r->rows.size(); ++i) {
    const std::string& english = r->entries[i].displayName;
    EXPECT_NE(std::find(RankList::Titles().begin(), RankList::Titles().end(), english),
              RankList::Titles().end());
    // A title with no entry in the file yields a null here, and get<std::string> throws on it, so
    // a missing translation fails the test.
    EXPECT_EQ(r->rows[i]->displayName->text, de[english].get<std::string>());
  }
}

// The fifth day's amounts run past a thousand: German groups them, Arabic writes its own digits; the
// stored list keeps plain digits either way.
TEST_F(RankWindowTest, AmountsShowAsTheLanguageWritesNumbersAndAreStoredInPlainDigits) {
  auto& store = eng::SettingsStore::Get();
  for (const char* code : {"de", "ar"}) {
    SCOPED_TRACE(code);
    UseLanguage(code);
    // Day 5 is stored together with today's date, so opening the window finds no new day and the
    // number stays at 5 instead of going on to 6.
    store.SetInt("RankOpenDay", 5);
    store.SetString("LastLoginDate", "2026-12-23");
    auto r = OpenRank();
    ASSERT_EQ(r->rankOpenDay, 5);
    for (std::size_t i = 0; i < r->rows.size(); ++i) {
      const std::string stored = r->entries[i].amountText, shown = r->rows[i]->amountText->text;
      ASSERT_EQ(stored.size(), 4u) << "1000 to 1495 on the fifth day";
      if (std::string(code) == "de") {
        // German sets a point before the last three digits: a stored 1235 shows as 1.235.
        EXPECT_EQ(shown, stored.substr(0, 1) + "." + stored.substr(1));
      } else {
        std::string western;  // the Arabic-Indic digits U+0660..U+0669 read back
        // In UTF-8 these digits take two bytes, 0xD9 and then 0xA0 to 0xA9, so 0xD9 0xA3 reads
        // back as 3. Other bytes, such as those of a grouping mark, are passed over. The bound k +
        // 1 keeps the look ahead inside the string and copes with an empty one.
        for (std::size_t k = 0; k + 1 < shown.size(); ++k)
          if (static_cast<unsigned char>(shown[k]) == 0xD9 &&
              static_cast<unsigned char>(shown[k + 1]) >= 0xA0 &&
              static_cast<unsigned char>(shown[k + 1]) <= 0xA9)
            western += static_cast<char>('0' + (static_cast<unsigned char>(shown[k + 1]) - 0xA0));
        EXPECT_EQ(western, stored) << shown;
      }
    }
    CloseRank(r);
    // Without this the second language would find the list left by the first instead of starting
    // without one.
    store.DeleteKey("RankList_5");
  }
}

TEST_F(RankWindowTest, TheListScrollsToRankThirty) {
  auto r = OpenRank();
  const eng::Node* last = r->rows.back()->node();
  const eng::Rect view = r->View->go_RankElements->parent()->canvasBounds();
  // Canvas y grows upwards, so a row whose top edge lies under the view's lower edge is wholly out
  // of sight.
  EXPECT_LT(last->canvasBounds().yMax(), view.y) << "rank 30 starts below the view";
  for (int i = 0; i < 4; ++i)
    eng::Driver::Get().HandleLine(R"({"cmd":"drag","from":[540,1600],"to":[540,600],"seconds":0.25})");
  // Gives the list time to come to rest before the row is measured; after that the whole of rank
  // 30 must lie within the view.
  Seconds(4);
  const eng::Rect b = last->canvasBounds();
  EXPECT_GE(b.y, view.y);
  EXPECT_LE(b.yMax(), view.yMax());
  auto s = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"rank"})"));
  EXPECT_EQ(s["open"], true);
  EXPECT_EQ(s["day"], 1);
  EXPECT_EQ(s["rows"].size(), 30u);
  EXPECT_EQ(s["rows"][29]["rank"], "30");
  // The close button still answers after the drags.
  CloseRank(r);
  EXPECT_FALSE(UIManager::Find(typeid(UIRankWindow)));
}

}  // namespace
}  // namespace triple
