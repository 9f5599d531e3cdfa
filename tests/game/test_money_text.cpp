// Amounts as each language writes money: the symbol of its table on the locale's side, its spacing,
// separators, digits and direction marks; the design's two decimals and values unchanged. Then the
// wallet's balance through the driver after a credit, in German, Russian and English.
#include <cmath>

#include "audio_text/MoneyText.h"
#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "test_triple_support.h"
#include "wallet/WalletBridge.h"

namespace {

// The characters ICU puts between the parts, written out so a case shows what it expects.
#define NBSP "\u00a0"   // no-break space
#define NNBSP "\u202f"  // narrow no-break space (French groups)
#define RLM "\u200f"    // right-to-left mark
#define ALM "\u061c"    // Arabic letter mark

class MoneyTextTest : public ::testing::Test {
 protected:
  void SetUp() override { LanguageManager::ResetForTests(); }
  void TearDown() override { LanguageManager::ResetForTests(); }
};

struct CashCase {
  const char* language;
  float amount;
  const char* text;
};

// Each language with the symbol of its shipped table: the nine with a currency of their own, and "$"
// languages, whose number still follows their locale.
TEST_F(MoneyTextTest, EachLanguageWritesItsTablesSymbolTheWayItsLocaleWritesMoney) {
  const CashCase cases[] = {
      {"en", 0.f, "$0.00"},
      {"en", 0.06f, "$0.06"},
      {"en", 123456.78f, "$123,456.78"},
      {"de", 0.06f, "0,06" NBSP "€"},
      {"de", 1234.5f, "1.234,50" NBSP "€"},
      {"fr", 1234.5f, "1" NNBSP "234,50" NBSP "€"},
      {"it", 1234.5f, "1.234,50" NBSP "€"},
      {"nl", 1234.5f, "€" NBSP "1.234,50"},
      {"pt", 1234.5f, "€" NBSP "1.234,50"},
      {"ru", 0.06f, "0,06" NBSP "₽"},
      {"ru", 1234.5f, "1" NBSP "234,50" NBSP "₽"},
      {"ja", 1234.5f, "¥1,234.50"},  // two decimals, though the yen has none
      {"ko", 2158.f, "₩2,158.00"},
      {"zh-Hant-HK", 1234.5f, "NT$1,234.50"},
      {"es", 1234.5f, "1234,50" NBSP "$"},  // Spanish groups from five digits on
      {"es", 123456.78f, "123.456,78" NBSP "$"},
      {"fu", 1234.5f, "1" NBSP "234,50" NBSP "$"},
      {"tr", 1234.5f, "$1.234,50"},
      {"sw", 0.06f, "$" NBSP "0.06"},
      {"Hindi", 123456.78f, "$1,23,456.78"},
      {"ar", 0.06f, RLM "٠٫٠٦" NBSP "$"},
      {"ar", 1234.5f, RLM "١٬٢٣٤٫٥٠" NBSP "$"},
      {"he", 0.06f, RLM "0.06" NBSP RLM "$"},
      {"fa", 0.06f, "\u200e$۰٫۰۶"},
      // A stored balance below zero or not a number shows as nothing earned, never as a debt.
      {"en", -1.6f, "$0.00"},
      {"de", -1.6f, "0,00" NBSP "€"},
      {"ar", -0.004f, RLM "٠٫٠٠" NBSP "$"},
      {"ru", NAN, "0,00" NBSP "₽"},
      {"de", INFINITY, "0,00" NBSP "€"},
  };
  for (const CashCase& c : cases) {
    gametest::UseLanguage(c.language);
    EXPECT_EQ(money::Cash(c.amount), c.text) << c.language << " " << c.amount;
  }
}

struct StyleCase {
  const char* language;
  float value;
  money::Style style;
  bool symbol;
  const char* text;
};

TEST_F(MoneyTextTest, TheFreshBalanceTheBonusACreditAndTheDiamondsKeepTheirDigits) {
  using money::Digits;
  const StyleCase cases[] = {
      // The fresh balance: the symbol and a bare 0.
      {"en", 0.f, {Digits::Whole}, true, "$0"},
      {"de", 0.f, {Digits::Whole}, true, "0" NBSP "€"},
      {"ar", 0.f, {Digits::Whole}, true, RLM "٠" NBSP "$"},
      // The bonus in its shortest form.
      {"de", 1.6f, {Digits::Shortest}, true, "1,6" NBSP "€"},
      {"ru", 143.f, {Digits::Shortest}, true, "143" NBSP "₽"},
      {"ko", 2158.f, {Digits::Shortest}, true, "₩2,158"},
      {"ja", 236.f, {Digits::Shortest}, true, "¥236"},
      // A credit, its sign where the locale puts it.
      {"en", 0.1f, {Digits::Two, true}, true, "+$0.10"},
      {"de", 0.1f, {Digits::Two, true}, true, "+0,10" NBSP "€"},
      {"nl", 0.1f, {Digits::Two, true}, true, "€" NBSP "+0,10"},
      {"ar", 0.1f, {Digits::Two, true}, true, ALM "+" RLM "٠٫١٠" NBSP "$"},
      // Diamonds and counts: the locale's number without a symbol.
      {"en", 3.f, {}, false, "3.00"},
      {"de", 3.f, {}, false, "3,00"},
      {"ar", 3.f, {}, false, "٣٫٠٠"},
      {"de", 2990.f, {Digits::Whole}, false, "2.990"},
      {"fr", 2990.f, {Digits::Whole}, false, "2" NNBSP "990"},
      {"en", 5.f, {Digits::Whole, true}, false, "+5"},
      {"de", -2.f, {}, false, "0,00"},
  };
  for (const StyleCase& c : cases) {
    gametest::UseLanguage(c.language);
    EXPECT_EQ(c.symbol ? money::Cash(c.value, c.style) : money::Number(c.value, c.style), c.text)
        << c.language << " " << c.value;
  }
}

// The revive panel's plain "$" in German and Korean writing; a code ICU has no data for gets its root
// writing rather than no text.
TEST_F(MoneyTextTest, AnotherSymbolTakesTheLanguagesWritingAndAnUnknownCodeTheRootOne) {
  EXPECT_EQ(money::CashIn("de", "$", 87.45f), "87,45" NBSP "$");
  EXPECT_EQ(money::CashIn("ko", "$", 87.45f), "$87.45");
  EXPECT_EQ(money::CashIn("qq", "$", 1234.5f), "$" NBSP "1234.50");
  EXPECT_EQ(money::LocaleTag("fu"), "fi");
  EXPECT_EQ(money::LocaleTag("Hindi"), "hi");
  EXPECT_EQ(money::LocaleTag("ur_PK"), "ur-PK");
  EXPECT_EQ(money::LocaleTag("zh-Hant-HK"), "zh-Hant-HK");
}

}  // namespace

namespace triple {
namespace {

constexpr const char* A = "Tile01";
constexpr const char* B = "Tile02";

class MoneyInTheWalletTest : public TripleTest {
 protected:
  static nlohmann::json Drive(const std::string& line) {
    return nlohmann::json::parse(eng::Driver::Get().HandleLine(line));
  }
  // Taps tile i by its path, as the driver's player would.
  static void TapTile(int i) {
    const auto found = Drive(R"({"cmd":"find","name":"Tile_)" + std::to_string(i) + R"("})");
    ASSERT_EQ(found["paths"].size(), 1u);
    EXPECT_TRUE(Drive(nlohmann::json{{"cmd", "tap"}, {"path", found["paths"][0]}}.dump())["ok"]);
    Drive(R"({"cmd":"advance","seconds":0.5})");
  }
};

struct BalanceCase {
  const char* language;
  const char* balance;
  const char* floatUp;
};

// Level 1 pays 0.06 (5.7 in roubles): one triple, then the driver's balance text and the labels.
TEST_F(MoneyInTheWalletTest, TheDriverReadsTheBalanceAfterACreditAsTheLanguageWritesMoney) {
  const BalanceCase cases[] = {{"de", "0,06" NBSP "€", "+0,06" NBSP "€"},
                               {"ru", "5,70" NBSP "₽", "+5,70" NBSP "₽"},
                               {"en", "$0.06", "+$0.06"}};
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.language);
    WalletBridge::Get().CloseWallet();
    eng::SettingsStore::Get().DeleteKey("walletData");
    UseLanguage(c.language);
    WriteLayout(1, FlatLayout({A, A, B, A}));
    Open(1);
    WalletBridge::Get().SetGameMode(GameMode::Classic);
    for (int i : {0, 1, 3}) TapTile(i);
    Drive(R"({"cmd":"advance","seconds":2})");
    const auto s = Drive(R"({"cmd":"state","of":"wallet"})");
    EXPECT_EQ(s["balanceText"], c.balance);
    EXPECT_EQ(Wallet()->View->tx_CurrentAmount->text, c.balance);
    EXPECT_EQ(Wallet()->View->tx_AddAmount->text, c.floatUp);
    UIManager::CloseUI<UITripleTileWindow>();
  }
}

// A damaged record below zero shows as nothing earned and stays as it was stored.
TEST_F(MoneyInTheWalletTest, ANegativeStoredBalanceShowsAsZeroAndIsKept) {
  UseLanguage("de");
  const std::string record = R"({"cashBalance":-3.5,"diamondBalance":-1.0})";
  eng::SettingsStore::Get().SetString("walletData", record);
  WalletBridge::Get().SetGameMode(GameMode::Classic);
  auto w = Wallet();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->View->tx_CurrentAmount->text, "0,00" NBSP "€");
  EXPECT_EQ(w->View->tx_diamondAmount->text, "0,00");
  TapButton(w->View->btn_Withdrawal);
  EXPECT_EQ(w->View->tx_PassLevelAmount->text, "0,00" NBSP "€");
  EXPECT_FLOAT_EQ(w->model->trueColorData->cashBalance, -3.5f);
  EXPECT_EQ(nlohmann::json::parse(eng::SettingsStore::Get().GetString("walletData"))["cashBalance"], -3.5);
}

}  // namespace
}  // namespace triple
