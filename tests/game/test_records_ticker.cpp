// The wallet's records panel on the virtual clock.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/core/Template.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "wallet/ticker/RecordsTicker.h"

namespace {

// Builds a small panel from JSON, adds RecordsTicker to it and moves the engine's clock by hand to
// follow the rows through a full climb and the turn after it. The panel holds a single
// recordPrefab, from which the ticker's 30 rows come. Positions are compared with snapshots from
// Ys, so the checks do not depend on where the layout puts the first row.
class TickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    eng::TweenManager::Get().KillAll();
    // A fixed seed makes the draws from the shared generator the same in every run.
    eng::Random::Shared().Seed(3);
    auto t = eng::Templates::FromJson("ticker", nlohmann::json::parse(R"({
      "name": "go_Records", "size": [900, 1400], "children": [
        {"name": "recordFather", "stretch": true, "vlayout": {"spacing": 0},
         "children": [{"name": "recordPrefab", "size": [900, 140], "children": [
           {"name": "payIcon", "image": {}}, {"name": "messageText", "text": {"text": "?"}}]}]}
      ]})"));
    panel = eng::Templates::Instantiate(*t, eng::Engine::Get().root());
    ticker = panel->add<RecordsTicker>();
    gametest::Frame();
  }
  void TearDown() override { gametest::ResetGame(); }
  std::vector<float> Ys() const {
    std::vector<float> y;
    for (auto& r : ticker->extractRecords) y.push_back(r.rectTransform->rt.anchoredPosition.y);
    return y;
  }
  eng::Node* panel = nullptr;
  RecordsTicker* ticker = nullptr;
};

TEST_F(TickerTest, ThirtyRowsInOrderStepUpEveryTenSecondsAndTurnAtTheThirtiethStep) {
  ASSERT_EQ(ticker->extractRecords.size(), 30u);
  EXPECT_EQ(ticker->extractRecords[0].messageText->text, "Small moves lead to big wins—just keep playing!");
  // The texts start over after row 15, so row 16 repeats row 0.
  EXPECT_EQ(ticker->extractRecords[16].messageText->text, ticker->extractRecords[0].messageText->text);
  EXPECT_EQ(ticker->extractRecords[15].messageText->text, "Success starts with the courage to try.");
  gametest::Frame();  // the layout has placed the rows
  const auto start = Ys();
  eng::Engine::Get().Advance(9.9);
  EXPECT_EQ(Ys(), start) << "nothing moves before 10 s";
  eng::Engine::Get().Advance(1.1);  // 11 s: half way through the 2 s move
  // More than 70 of the 140 units are done at half time, so the move is fast at first and slows
  // down; an even pace would give exactly 70 and fail.
  EXPECT_GT(Ys()[0], start[0] + 70);
  EXPECT_LT(Ys()[0], start[0] + 140);
  eng::Engine::Get().Advance(1.0);
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(Ys()[i], start[i] + 140, 1e-3) << i;
  for (auto& r : ticker->extractRecords)
    EXPECT_EQ(r.rectTransform->activeSelf(), RecordsTicker::Visible(r.rectTransform->rt.anchoredPosition.y));

  // Steps 2 to 29 climb, the 30th (300 s) turns down and reshuffles.
  eng::Engine::Get().Advance(292.5 - 12);  // the 29th step (290 s) has landed
  // The 29th step starts at 290 s and lands at 292 s; the clock is at 292.5 s.
  EXPECT_EQ(ticker->countRepeating, 29);
  const auto before = Ys();
  // Now 302.5 s: the 30th step started at 300 s and has landed too.
  eng::Engine::Get().Advance(10);
  EXPECT_EQ(ticker->countRepeating, 0);
  EXPECT_EQ(ticker->height, -140);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(Ys()[i], before[i] - 140, 1e-3) << i;
  // Counts the rows that no longer hold their first text. A shuffle may leave some in place, so
  // the test asks for more than 10, not for all 30.
  int changed = 0;
  for (std::size_t i = 0; i < 30; ++i)
    changed += ticker->extractRecords[i].messageText->text != RecordsTicker::Lines()[i];
  EXPECT_GT(changed, 10);
}

TEST(Ticker, TheBandsAreOpenAtTheirEdges) {
  // The bands lie around -210, -70 and 70, one row height of 140 apart, and reach 10 to each side.
  // A row at -70 shows, while one at exactly -60 or -80 does not.
  const std::pair<float, bool> cases[] = {{-70, true},   {-60, false}, {-80, false}, {70, true},
                                          {60, false},   {80, false},  {-210, true}, {-200, false},
                                          {-220, false}, {0, false},   {-140, false}};
  for (auto [y, shown] : cases) EXPECT_EQ(RecordsTicker::Visible(y), shown) << y;
}

}  // namespace
