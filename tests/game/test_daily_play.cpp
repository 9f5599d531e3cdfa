// The daily board in play and its record: the first finished attempt counts and later ones do not,
// the streak over won, lost and missed dates and across clock jumps, the calendar, the share text in
// three languages, and the board in the triple-tile window (free props, no wallet, the hint kept on).
#include <set>

#include "engine/core/Input.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "test_triple_support.h"
#include "tiles/DailyPlay.h"
#include "tiles/DailyRecord.h"
#include "tiles/DeadEndHint.h"
#include "tiles/UIDailyWindow.h"

namespace triple {
namespace {

using daily::DailyRecord;
using daily::DailyResult;
using daily::DayMark;
using game::CivilDate;

CivilDate Jan(int day) { return game::CivilFromDays(game::DaysFromCivil({2027, 1, 1}) + day - 1); }
const DailyResult kWin{true, 151, 114}, kLoss{false, 80, 40};

// Noon of the date, UTC; the tests run in UTC (TZ is set for the process below).
std::int64_t Noon(CivilDate d) { return game::DaysFromCivil(d) * 86400 + 12 * 3600; }

class DailyRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    eng::SettingsStore::Get().DeleteAll();
  }
  void TearDown() override {
    eng::SettingsStore::Get().DeleteAll();
    eng::DateTime::ClearOverride();
  }
};

TEST_F(DailyRecordTest, TheFirstFinishedAttemptOfADateCountsAndLaterOnesDoNot) {
  EXPECT_TRUE(DailyRecord::Finish(Jan(3), kLoss));
  EXPECT_FALSE(DailyRecord::Finish(Jan(3), kWin)) << "a win after the loss is practice";
  EXPECT_EQ(DailyRecord::ResultOf(Jan(3)), kLoss);
  EXPECT_TRUE(DailyRecord::Finish(Jan(4), kWin));
  EXPECT_FALSE(DailyRecord::Finish(Jan(4), kLoss));
  EXPECT_EQ(DailyRecord::ResultOf(Jan(4)), kWin);
  EXPECT_EQ(DailyRecord::Load().size(), 2u);
}

// Each case: the results by day of January, the day it is, the streak shown.
TEST_F(DailyRecordTest, TheStreakCountsWonDatesOneAfterTheOther) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> results;
    int today, streak;
  };
  const Case cases[] = {
      {"none", {}, 5, 0},
      {"three won, today the third", {{1, true}, {2, true}, {3, true}}, 3, 3},
      {"three won, today not played yet", {{1, true}, {2, true}, {3, true}}, 4, 3},
      {"three won, yesterday missed", {{1, true}, {2, true}, {3, true}}, 5, 0},
      {"a loss breaks it", {{1, true}, {2, false}, {3, true}}, 3, 1},
      {"lost today", {{1, true}, {2, true}, {3, false}}, 3, 0},
      {"a missed date breaks it", {{1, true}, {3, true}, {4, true}}, 4, 2},
      {"the clock moved back below the latest", {{1, true}, {2, true}, {3, true}}, 1, 3},
  };
  for (const Case& c : cases) {
    daily::Results results;
    for (auto [day, won] : c.results) results[Jan(day)] = {won, 60, 40};
    EXPECT_EQ(daily::StreakOf(results, Jan(c.today)), c.streak) << c.what;
  }
}

// The clock moved back gives no result to a date already played nor to one missed; moved forward
// and back it builds no streak; a far date is a date, and leaves the days before it behind.
TEST_F(DailyRecordTest, ClockJumpsNeverGiveASecondResultOrAStreak) {
  ASSERT_TRUE(DailyRecord::Finish(Jan(10), kWin));
  EXPECT_FALSE(DailyRecord::Finish(Jan(10), kWin)) << "the same date again";
  EXPECT_FALSE(DailyRecord::Finish(Jan(9), kWin)) << "a missed date, the clock moved back";
  EXPECT_FALSE(DailyRecord::Finish(Jan(1), kWin));
  EXPECT_EQ(DailyRecord::Streak(Jan(10)), 1);
  // Forward a day, back, forward: each date once, so the run is the real one.
  EXPECT_TRUE(DailyRecord::Finish(Jan(11), kWin));
  EXPECT_FALSE(DailyRecord::Finish(Jan(10), kWin));
  EXPECT_FALSE(DailyRecord::Finish(Jan(11), kWin));
  EXPECT_EQ(DailyRecord::Streak(Jan(11)), 2);
  // Far ahead, then back to the real date: the real dates up to it no longer count.
  const CivilDate far{2031, 6, 1};
  EXPECT_TRUE(DailyRecord::Finish(far, kWin));
  EXPECT_FALSE(DailyRecord::Finish(Jan(12), kWin));
  EXPECT_EQ(DailyRecord::Streak(Jan(12)), 1) << "the far date's run, read from before it";
  EXPECT_EQ(DailyRecord::Streak({2031, 6, 3}), 0);
}

TEST_F(DailyRecordTest, TheCalendarShowsFiveWeeksEndingToday) {
  ASSERT_TRUE(DailyRecord::Finish(Jan(1), kWin));
  ASSERT_TRUE(DailyRecord::Finish(Jan(2), kLoss));
  ASSERT_TRUE(DailyRecord::Finish(Jan(4), kWin));
  const auto days = DailyRecord::Calendar(Jan(5));
  ASSERT_EQ(days.size(), 35u);
  EXPECT_EQ(days.front().date, (CivilDate{2026, 12, 2}));
  EXPECT_EQ(days.back().date, Jan(5));
  const DayMark expected[] = {DayMark::Won, DayMark::Lost, DayMark::Missed, DayMark::Won, DayMark::Open};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(days[30 + i].mark, expected[i]) << "January " << i + 1;
  EXPECT_EQ(days[0].mark, DayMark::Missed);
}

TEST_F(DailyRecordTest, DamagedStoredEntriesAreLeftOutAndTheRestRead) {
  eng::SettingsStore::Get().SetString(
      DailyRecord::kResultsKey,
      R"({"2027-01-03":{"won":true,"seconds":151,"taps":114},"2027-02-30":{"won":true,"seconds":1,"taps":1},
          "2027-01-04":{"won":"yes","seconds":1,"taps":1},"2027-01-05":{"won":false,"seconds":-4,"taps":1},
          "2027-01-06":[1,2,3],"2027-01-07":{"won":false,"seconds":20,"taps":9}})");
  const auto results = DailyRecord::Load();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(Jan(3)), kWin);
  EXPECT_EQ(results.at(Jan(7)), (DailyResult{false, 20, 9}));
  eng::SettingsStore::Get().SetString(DailyRecord::kResultsKey, "[not json");
  EXPECT_TRUE(DailyRecord::Load().empty());
  EXPECT_TRUE(DailyRecord::Finish(Jan(8), kWin)) << "a damaged record still takes the next day";
}

// The share line in three languages, each with its own digits and punctuation, and nothing else.
TEST_F(DailyRecordTest, TheShareTextIsWrittenInThePlayersLanguage) {
  struct Case {
    const char* language;
    const char* won;
    const char* lost;
  };
  const Case cases[] = {
      {"en", "TileMerge daily 2027-01-03: cleared in 2:31, 114 taps, streak 5",
       "TileMerge daily 2027-01-03: not cleared, 1,234 taps, streak 0"},
      {"ar", "TileMerge اليومي ٢٠٢٧/٠١/٠٣: اكتمل في ٢:٣١، ١١٤ نقرة، السلسلة ٥",
       "TileMerge اليومي ٢٠٢٧/٠١/٠٣: لم يكتمل، ١٬٢٣٤ نقرة، السلسلة ٠"},
      {"ja", "TileMerge デイリー 2027-01-03：2:31でクリア、114タップ、5日連続",
       "TileMerge デイリー 2027-01-03：クリアならず、1,234タップ、0日連続"},
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    EXPECT_EQ(daily::ShareText(Jan(3), kWin, 5), c.won) << c.language;
    EXPECT_EQ(daily::ShareText(Jan(3), {false, 61, 1234}, 0), c.lost) << c.language;
  }
  UseLanguage("en");
  EXPECT_EQ(daily::Duration(3671), "61:11");
  LanguageManager::ResetForTests();
}

// --- In the window. ---

class DailyWindowTest : public TripleTest {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    TripleTest::SetUp();
    eng::DateTime::SetOverride(Noon(Jan(4)));
  }

 public:
  std::shared_ptr<UITripleTileWindow> OpenDaily() {
    auto w = UIManager::OpenUI<UITripleTileWindow>(UIParams(UITripleTileWindow::DailyParams{}), true);
    EXPECT_TRUE(w && w->Board() && w->IsDaily());
    Seconds(0.1);
    return w;
  }
  static void CloseTiles() {
    UIManager::CloseUI<UIDailyWindow>();
    UIManager::CloseUI<UITripleTileWindow>();
    Seconds(0.1);
  }
  static std::shared_ptr<UIDailyWindow> Panel() {
    return std::static_pointer_cast<UIDailyWindow>(UIManager::Find(typeid(UIDailyWindow)));
  }
  static std::vector<std::string> Types() {
    std::vector<std::string> t;
    for (TripleTile* tile : Board()->allTripleTileOfPiece) t.push_back(tile->tileType);
    return t;
  }
  // Fills the row without ever making a triple: each tap takes an open tile whose type the row holds
  // fewer than two of.
  static void LoseByTaps() {
    for (int step = 0; step < 8; ++step) {
      std::map<std::string, int> inRow;
      for (TripleTile* t : Board()->currentCollectionSlots) ++inRow[t->tileType];
      TripleTile* pick = nullptr;
      for (TripleTile* t : Board()->allTripleTileOfPiece)
        if (!t->isCovered && t->node()->activeInHierarchy() && !Board()->InRow(t) && inRow[t->tileType] < 2) {
          pick = t;
          break;
        }
      ASSERT_TRUE(pick) << "step " << step;
      TapAndSettle(pick->index);
    }
    Seconds(1.5);
  }
};

TEST_F(DailyWindowTest, TheDaysBoardIsTheDateBoardAndTheSameOnEveryOpening) {
  const game::DailyBoard* board = daily::BoardOf(Jan(4));
  ASSERT_TRUE(board);
  OpenDaily();
  const auto first = Types();
  ASSERT_EQ(first.size(), board->records.size());
  EXPECT_EQ(Board()->NameMapName().at("Tile03"), "Tile03") << "every player sees the same pictures";
  CloseTiles();
  eng::Random::Shared().Seed(99);
  OpenDaily();
  EXPECT_EQ(Types(), first);
  CloseTiles();
  eng::DateTime::SetOverride(Noon(Jan(5)));
  OpenDaily();
  EXPECT_NE(Types(), first) << "the next day, the next board";
}

TEST_F(DailyWindowTest, AWinBySolverTapsCountsThenAReplayIsPractice) {
  const game::DailyBoard* board = daily::BoardOf(Jan(4));
  ASSERT_TRUE(board);
  OpenDaily();
  eng::Log::TakeLines();
  for (int t : board->taps) TapAndSettle(t);
  Seconds(2);
  EXPECT_EQ(Count("INFO: wallet: OnTilesEliminated"), 0) << "nothing credited";
  EXPECT_EQ(Count("INFO: wallet: OnTileLevelPassed"), 0);
  auto panel = Panel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->outcome.counted);
  const DailyResult won{true, static_cast<int>(board->taps.size()) / 2, static_cast<int>(board->taps.size())};
  EXPECT_EQ(DailyRecord::ResultOf(Jan(4))->taps, won.taps);
  EXPECT_TRUE(DailyRecord::ResultOf(Jan(4))->won);
  EXPECT_FALSE(panel->View->tx_Note->node()->activeSelf());
  EXPECT_EQ(panel->View->tx_Streak->text, "Streak: 1");
  TapButton(panel->View->btn_Share);
  EXPECT_EQ(eng::Clipboard::Text().rfind("TileMerge daily 2027-01-04: cleared in ", 0), 0u)
      << eng::Clipboard::Text();
  // Replay: the same board; lost this time, which changes nothing of the day's.
  TapButton(panel->View->btn_Replay);
  Seconds(0.5);
  ASSERT_TRUE(Current() && Current()->IsDaily());
  const auto stored = DailyRecord::ResultOf(Jan(4));
  LoseByTaps();
  panel = Panel();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->outcome.counted);
  EXPECT_FALSE(panel->outcome.attempt.won);
  EXPECT_TRUE(panel->View->tx_Note->node()->activeSelf());
  EXPECT_EQ(DailyRecord::ResultOf(Jan(4)), stored);
  EXPECT_FALSE(PopupShows("revive")) << "no revive: it would take an ad";
}

TEST_F(DailyWindowTest, PropsAreFreeOnceEachAndTheHintStaysOn) {
  UserData::SetDeadEndHintOn(false);
  auto w = OpenDaily();
  EXPECT_TRUE(w->deadEndHint && w->deadEndHint->alwaysOn);
  const game::DailyBoard* board = daily::BoardOf(Jan(4));
  for (int i = 0; i < 3; ++i) TapAndSettle(board->taps[static_cast<std::size_t>(i) * 3]);
  const auto row = Row();
  eng::Log::TakeLines();
  TapButton(w->View->btn_MoveUp);
  Seconds(0.5);
  EXPECT_FALSE(w->View->go_PropPop->activeSelf()) << "no pop-up: nothing to pay";
  EXPECT_EQ(Count("INFO: ads: rewarded"), 0);
  EXPECT_TRUE(w->model->moveOutUsed);
  EXPECT_FALSE(w->View->btn_MoveUp->interactable);
  EXPECT_EQ(static_cast<int>(Temporary().size()), static_cast<int>(std::min<std::size_t>(row.size(), 3)));
  TapButton(w->View->btn_Shuffle);
  Seconds(2);
  EXPECT_TRUE(w->model->shuffleUsed);
  EXPECT_EQ(Count("INFO: ads: rewarded"), 0);
}

}  // namespace
}  // namespace triple
