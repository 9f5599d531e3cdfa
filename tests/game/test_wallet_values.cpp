// The wallet's values without its screen: amounts per mode, language and level, the texts, the model's
// counter and piggy bank, the daily figures and the goal lists, read back from the store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "engine/util/Random.h"
#include "wallet/WalletGoals.h"
#include "wallet/WalletModel.h"
#include "wallet/WalletStatistics.h"
#include "wallet/WalletValues.h"

namespace {

// Both the game and the language are reset before and after each test, so nothing one test stores
// or selects is read by the next. The fresh wallet test, for one, needs a store without
// "walletData".
class WalletValues : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    LanguageManager::ResetForTests();
    // A fixed seed makes draws from the shared generator repeat from run to run. The tests of the
    // daily figures still check ranges, not values, so they do not depend on this number.
    eng::Random::Shared().Seed(11);
  }
  void TearDown() override {
    LanguageManager::ResetForTests();
    gametest::ResetGame();
  }
};

// One row of the price check: what a single elimination pays for a mode, a language code and a
// stored level, which starts at 0.
struct AmountCase {
  GameMode mode;
  const char* language;
  int level;
  float amount;
};

// In Classic the amount follows the level and ends with the price list: English pays 0.17 at level
// 4 and nothing at level 5. In Mystery a high level still pays, as Korean does at level 9, and in
// None the amount is 0 whatever the language.
TEST_F(WalletValues, AnEliminationPaysByModeLanguageAndLevel) {
  const AmountCase cases[] = {
      {GameMode::Classic, "en", 2, 0.08f},
      {GameMode::Classic, "ko", 2, 106.4f},
      {GameMode::Classic, "en", 0, 0.02f},
      {GameMode::Classic, "en", 3, 0.1f},
      {GameMode::Classic, "en", 4, 0.17f},
      {GameMode::Classic, "en", 5, 0.f},
      {GameMode::Classic, "ja", 4, 25.09f},
      {GameMode::Classic, "ru", 1, 5.7f},
      {GameMode::Classic, "zh-Hant-HK", 3, 3.2f},
      {GameMode::Classic, "nl", 3, 0.1f},
      {GameMode::Classic, "ko", 7, 0.f},
      {GameMode::Mystery, "fr", 0, 0.08f},
      {GameMode::Mystery, "en", 4, 0.07f},
      {GameMode::Mystery, "ko", 9, 106.4f},
      {GameMode::None, "en", 2, 0.f},
      {GameMode::None, "ko", 2, 0.f},
  };
  const auto table = wallet::CountryMappingPrice();
  for (const AmountCase& c : cases)
    EXPECT_FLOAT_EQ(wallet::EliminationAmount(table, c.mode, c.language, c.level), c.amount)
        << c.language << " level " << c.level << " mode " << static_cast<int>(c.mode);
}

// Whole amounts are written without a decimal point ("143") and others without trailing zeros
// ("1.6"), unlike F2, which keeps two decimals.
TEST_F(WalletValues, TheBonusReadsInItsShortestForm) {
  const std::pair<const char*, const char*> cases[] = {{"en", "1.6"},  {"de", "1.6"}, {"ru", "143"},
                                                       {"ko", "2158"}, {"ja", "236"}, {"zh-Hant-HK", "51"},
                                                       {"ar", "1.6"}};
  const auto table = wallet::CountryMappingPrice();
  for (auto [language, text] : cases)
    EXPECT_EQ(wallet::Shortest(wallet::BonusAmount(table, language)), text) << language;
  EXPECT_EQ(wallet::F2(0.1f + 0.1f + 0.1f), "0.30");
  // Exact equality is right here: "87.45" parses to the float nearest to it, which is the same
  // value as the literal 87.45f.
  EXPECT_EQ(wallet::FigureValue(wallet::F2(87.45f)), 87.45f) << "the statistics' figure reads back";
  // A decimal comma makes the whole text unreadable and gives 0, not the 87 a parser stopping at
  // the comma would return.
  EXPECT_EQ(wallet::FigureValue("87,45"), 0.f);
}

TEST_F(WalletValues, NineLanguagesShowTheirOwnCurrencyAndTheRestTheDollar) {
  const std::pair<const char*, const char*> cases[] = {
      {"de", "eur"}, {"fr", "eur"}, {"it", "eur"},         {"nl", "eur"},
      {"pt", "eur"}, {"ru", "rub"}, {"zh-Hant-HK", "twd"}, {"ko", "krw"},
      {"ja", "jpy"}, {"en", "usd"}, {"es", "usd"},         {"zh-Hans-CN", "usd"}};
  for (auto [language, currency] : cases) {
    // The icon is a resource name without an extension, so the check on disk adds ".svg" under the
    // source data directory. A currency named here without its picture fails at that check.
    const std::string icon = wallet::CurrencyIcon(language);
    EXPECT_EQ(icon, std::string("Textures/wallet/currency_") + currency) << language;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TM_SOURCE_DATA_DIR) / (icon + ".svg"))) << icon;
    EXPECT_EQ(wallet::HasOwnCurrencyIcon(language), std::string(currency) != "usd") << language;
  }
}

// LoadWalletData returns true when it had to create the balances, and it stores the zeros at once.
// The first model lives in its own block, so the second can get the sums from the store alone, and
// its load returns false.
TEST_F(WalletValues, AFreshWalletStoresZeroAndKeepsWhatIsAdded) {
  {
    WalletModel model;
    EXPECT_TRUE(model.LoadWalletData());
    EXPECT_EQ(eng::SettingsStore::Get().GetString("walletData"),
              R"({"cashBalance":0.0,"diamondBalance":0.0})");
    // Diamonds are the first argument and cash the second. The two calls add 1 + 0 diamonds and
    // 0.25 + 0.5 cash, hence 0.75 and 1 below; swapped arguments would show there.
    model.AddBalances(1.f, 0.25f);
    model.AddBalances(0.f, 0.5f);
  }
  WalletModel again;
  EXPECT_FALSE(again.LoadWalletData());
  EXPECT_FLOAT_EQ(again.trueColorData->cashBalance, 0.75f);
  EXPECT_FLOAT_EQ(again.trueColorData->diamondBalance, 1.f);
}

TEST_F(WalletValues, TheCounterCountsEliminationsAndARewardStartsItOver) {
  WalletModel model;
  model.LoadWalletData();
  for (int i = 0; i < 5; ++i) model.EarningsPerElimination(false, GameMode::Classic);
  EXPECT_EQ(model.eliminationsSinceAd, 5);
  // A rewarded elimination sets the counter to 0 and is not counted itself, so the result is
  // neither 6 nor 1.
  model.EarningsPerElimination(true, GameMode::Classic);
  EXPECT_EQ(model.eliminationsSinceAd, 0);
}

// The bank opens when the sum goes above eight: 3 + 3 = 6 stays shut, and 6 + 3 = 9 opens it.
// Opening sets the progress to 0 and carries nothing over.
TEST_F(WalletValues, ThePiggyBankOpensPastEightAndEmpties) {
  WalletModel model;
  EXPECT_FALSE(model.AddPigProgress(3));
  EXPECT_FALSE(model.AddPigProgress(3));
  EXPECT_EQ(model.pigProgress, 6);
  EXPECT_TRUE(model.AddPigProgress(3));
  EXPECT_EQ(model.pigProgress, 0);
  EXPECT_FALSE(model.AddPigProgress(8)) << "eight is full, not past it";
}

// --- The daily figures. ---

TEST_F(WalletValues, TheDaysFiguresRiseThroughTheDayAndStayFixedForIt) {
  // Each group maps the hours 0 to 23 to running totals. An hour adds 10 to 30 to a whole figure
  // and 3 to 5.5 to a decimal one, and hour 0 is measured from zero. By hour 23 a whole figure
  // therefore lies between 240 and 720.
  const auto ints = WalletStatistics::GenerateIntGroup();
  const auto floats = WalletStatistics::GenerateFloatGroup();
  ASSERT_EQ(ints.size(), 24u);
  ASSERT_EQ(floats.size(), 24u);
  int lastInt = 0;
  float lastFloat = 0.f;
  for (int h = 0; h < 24; ++h) {
    EXPECT_GE(ints.at(h) - lastInt, 10) << h;
    EXPECT_LE(ints.at(h) - lastInt, 30) << h;
    EXPECT_GE(floats.at(h) - lastFloat, 3.f) << h;
    EXPECT_LE(floats.at(h) - lastFloat, 5.5f) << h;
    lastInt = ints.at(h), lastFloat = floats.at(h);
  }

  eng::DateTime::SetOverride(1718000000);  // 2024-06-10, mid-day UTC
  const std::string today = eng::DateTime::TodayString();
  // Two separate objects ask on the same day. The second has to find what the first stored; if it
  // drew its own figures, the two answers would differ.
  WalletStatistics first, second;
  const auto a = first.GetTodayClearancesChallengeWithdrawal();
  const auto b = second.GetTodayClearancesChallengeWithdrawal();
  EXPECT_EQ(a, b);
  // The stored object is keyed by the local hour written as text, so the figure shown now is the
  // entry under that key.
  const int hour = eng::DateTime::NowLocal().hour;
  const auto stored = nlohmann::json::parse(eng::SettingsStore::Get().GetString(today + "_TodayClearances"));
  EXPECT_EQ(a[0], std::to_string(stored[std::to_string(hour)].get<int>()));
  // From the point to the end there must be three characters: "87.45" has 5, the point is at index
  // 2, and 5 - 2 = 3.
  EXPECT_EQ(a[2].size() - a[2].find('.'), 3u) << "two decimals: " << a[2];

  // The first call of the next day drops the day before.
  eng::DateTime::SetOverride(1718000000 + 86400);
  const std::string tomorrow = eng::DateTime::TodayString();
  WalletStatistics third;
  third.GetTodayClearancesChallengeWithdrawal();
  auto& store = eng::SettingsStore::Get();
  for (const char* suffix : {"_TodayClearances", "_Challenge", "_Withdrawal"}) {
    EXPECT_FALSE(store.HasKey(today + suffix)) << suffix;
    EXPECT_TRUE(store.HasKey(tomorrow + suffix)) << suffix;
  }
  // The list of dates is what lets old days be found and dropped, so it must shrink along with the
  // keys.
  EXPECT_EQ(WalletStatistics::GetDateList(), std::vector<std::string>{tomorrow});
}

// Found by fuzzing, the numbers no figure can hold: read into an int they were undefined.
TEST_F(WalletValues, DamagedFiguresAreMadeAgain) {
  eng::DateTime::SetOverride(1718000000);
  const std::string today = eng::DateTime::TodayString();
  struct Case {
    const char *suffix, *stored;
  };
  // One case is not JSON at all. In the others the number is outside its type: 1.1e24 and -3e10 do
  // not fit an int, and 1e39 is above the largest float, about 3.4e38.
  for (const Case& c : {Case{"_Challenge", "{not json"}, Case{"_Challenge", R"({"0":1.1e24,"1":20})"},
                        Case{"_TodayClearances", R"({"0":-3e10})"}, Case{"_Withdrawal", R"({"0":1e39})"}}) {
    SCOPED_TRACE(c.stored);
    eng::SettingsStore::Get().SetString(today + c.suffix, c.stored);
    // The list of dates is damaged as well, with a wrong element type and no closing bracket, so
    // the clean-up of old days must cope with it in the same call.
    eng::SettingsStore::Get().SetString("DateList", "[3, \"x\"");
    WalletStatistics stats;
    const auto figures = stats.GetTodayClearancesChallengeWithdrawal();
    // Hour 0 already holds at least 10, or 3.0 for the decimal figure, and the totals rise from
    // there. These bounds therefore hold in whatever time zone the test runs.
    EXPECT_GE(std::stoi(figures[0]), 10);
    EXPECT_GE(std::stoi(figures[1]), 10);
    EXPECT_GE(std::stod(figures[2]), 3.0);
    auto made = nlohmann::json::parse(eng::SettingsStore::Get().GetString(today + c.suffix));
    EXPECT_TRUE(made.is_object());
    EXPECT_EQ(made.size(), 24u) << "made again, every hour";
  }
}

// --- The goal lists. ---

TEST_F(WalletValues, TheGoalListsAreMadeOnceAndAdvanceUpToTheirTargets) {
  auto clears = WalletGoals::CreateClearGoals();
  auto levels = WalletGoals::CreateLevelGoals();
  ASSERT_EQ(clears.size(), 14u);
  ASSERT_EQ(levels.size(), 10u);
  EXPECT_EQ(clears.front().goalId, 11);
  EXPECT_EQ(clears.back().text, "Eliminate 9999 times total");
  EXPECT_EQ(clears.back().target, 1000);
  EXPECT_EQ(clears.back().reward, 99);
  EXPECT_EQ(levels[5].title, "Hard");
  EXPECT_EQ(levels[3].text, "Level 20");
  // Each call adds one to the goals still below their target and stores the list. After eight
  // calls the first goal is full at 8, while the second goes on.
  for (int i = 0; i < 8; ++i) WalletGoals::AddClearProgress(clears);
  WalletGoals::AddLevelProgress(levels);
  WalletGoals::AddLevelProgress(levels);
  // Read back as the goals window will.
  auto stored = WalletGoals::CreateClearGoals();
  EXPECT_EQ(stored[0].progress, 8);
  EXPECT_EQ(stored[1].progress, 8);
  // The ninth elimination leaves the full first goal at 8.
  WalletGoals::AddClearProgress(stored);
  EXPECT_EQ(stored[0].progress, 8) << "never above its target";
  const auto storedLevels = WalletGoals::CreateLevelGoals();
  EXPECT_EQ(storedLevels[0].progress, 1);
  EXPECT_EQ(storedLevels[1].progress, 2) << "the Level 2 goal completes on the second cleared board";
  // The goal is found by its id, 11, which is the first goal's, and not by its index. The claim is
  // stored, so a list read afresh shows it.
  WalletGoals::MarkClearGoalClaimed(stored, 11);
  EXPECT_TRUE(WalletGoals::CreateClearGoals()[0].claimed);
}

TEST_F(WalletValues, GoalTextsKeepTheLanguageTheyWereMadeIn) {
  LanguageManager::m_LangDict = {{"Hard", "Schwer"}, {"Level", "Level"}, {"Easy Stage", "Leicht"}};
  WalletGoals::CreateLevelGoals();
  // Changing the dictionary now must have no effect: the second call reads the stored list with
  // its German titles instead of building one in the new language.
  LanguageManager::m_LangDict = {{"Hard", "Difficile"}};
  EXPECT_EQ(WalletGoals::CreateLevelGoals()[6].title, "Schwer");
}

// Goals are stored without the JSON library; what is stored must be what the library writes, for
// every text a translation may hold.
TEST_F(WalletValues, StoredGoalListsAreTheLibrarysTextForAnyTranslation) {
  // These cover quotes, backslashes, short and numeric control escapes, and UTF-8 characters of
  // two, three and four bytes. The slash must stay unescaped, as the library leaves it.
  const char* texts[] = {"Eliminate 8 times total", "say \"hi\" \\ back/slash",
                         "tab\there\nline\r\b\f\x01\x1f end",
                         "Schwer \xc3\xbc \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 \xef\xbf\xbf", ""};
  for (const char* text : texts) {
    // The negative and extreme numbers test how integers are written. The list is advanced in
    // place before the comparison, so the expected text is made from the new progress: 7 of 8 is
    // stored as 8.
    std::vector<ClearGoal> clears = {{11, text, 7, 8, 1, false},
                                     {-2, text, -5, 2147483647, -2147483647, true}};
    WalletGoals::AddClearProgress(clears);
    EXPECT_EQ(eng::SettingsStore::Get().GetString(WalletGoals::kClearGoalsKey),
              nlohmann::ordered_json(clears).dump())
        << text;
    std::vector<LevelGoal> levels = {{3, text, std::string("Level ") + text, 0, 5, 5, false}};
    WalletGoals::AddLevelProgress(levels);
    EXPECT_EQ(eng::SettingsStore::Get().GetString(WalletGoals::kLevelGoalsKey),
              nlohmann::ordered_json(levels).dump())
        << text;
  }
  // Text that is not UTF-8 (a lone byte, an overlong form, a surrogate, past U+10FFFF, cut short)
  // fails as the library fails on it.
  for (const char* bad : {"a\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8"}) {
    std::vector<ClearGoal> clears = {{1, bad, 0, 8, 1, false}};
    // The library's dump throws type_error for invalid UTF-8 by default, and the exception must
    // leave AddClearProgress in the same way.
    EXPECT_THROW(WalletGoals::AddClearProgress(clears), nlohmann::json::type_error) << bad;
  }
}

TEST_F(WalletValues, AStoredGoalListThatCannotBeReadIsMadeAfresh) {
  // This is valid JSON of the wrong shape, an object where a list belongs, so a check for syntax
  // errors would let it through. The new list must also replace it in the store.
  eng::SettingsStore::Get().SetString(WalletGoals::kClearGoalsKey, R"({"goalId": 1})");
  EXPECT_EQ(WalletGoals::CreateClearGoals().size(), 14u);
  EXPECT_TRUE(
      nlohmann::json::parse(eng::SettingsStore::Get().GetString(WalletGoals::kClearGoalsKey)).is_array());
}

}  // namespace
