// The triple-tile level with the wallet, its revive and withdrawal pop-ups, in languages of both
// reading directions, on the virtual clock: what stands where, and what does not move.
#include <map>

#include "test_triple_support.h"
#include "wallet/WalletBridge.h"

namespace triple {
namespace {

std::vector<eng::Node*> Children(const eng::Node* n) {
  std::vector<eng::Node*> out;
  for (auto& c : n->children()) out.push_back(c.get());
  return out;
}

float CentreX(const eng::Node* n) {
  eng::Rect r = n->canvasBounds();
  return r.x + r.w / 2;
}

class MirrorScreensTest : public TripleTest {
 public:
  void SetUp() override {
    TripleTest::SetUp();
    eng::DateTime::SetOverride(1718000000);
  }
  // A fresh game in the language, as a launch in it would give.
  void Relaunch(const std::string& lang) {
    TearDown();
    SetUp();
    UseLanguage(lang);
  }
  // A level of eight tiles with the wallet over it; the withdrawal pop-up opened and closed, and the
  // revive pop-up up.
  std::shared_ptr<UIWalletWindow> Level() {
    WriteLayout(3,
                FlatLayout({"Tile01", "Tile02", "Tile03", "Tile04", "Tile05", "Tile06", "Tile07", "Tile08"}));
    Open(3);
    auto w = Wallet();
    EXPECT_TRUE(w);
    if (!w) return w;
    gametest::Frame();  // the records ticker starts
    TapButton(w->View->btn_Withdrawal);
    EXPECT_TRUE(PopupShows("withdrawal"));
    TapButton(w->View->btn_ClosePassLevel);
    TileWindowCallbacks window;
    window.levelIndex = [] { return 3; };
    WalletBridge::Get().ShowRevivePanel(window);
    EXPECT_TRUE(PopupShows("revive"));
    return w;
  }
  // Every stats row of both pop-ups as its label and its number, and the amounts beside their coins.
  static std::vector<std::pair<const eng::Node*, const eng::Node*>> StatsRows(const UIWalletWindow& w) {
    std::vector<std::pair<const eng::Node*, const eng::Node*>> rows;
    for (eng::Node* stats : {w.View->go_Revive->find("go_RevivePanel/go_Stats"),
                             w.View->go_PassLevelPop->find("go_PassLevelPanel/go_Stats")})
      for (auto& row : stats->children()) rows.push_back({row->find("tx_Label"), row->child(1)});
    return rows;
  }
  static std::vector<std::pair<const eng::Node*, const eng::Node*>> CoinsAndAmounts(const UIWalletWindow& w) {
    return {{w.View->spr_CashIcon->node(), w.View->tx_CurrentAmount->node()},
            {w.View->spr_PassLevelCashIcon->node(), w.View->tx_PassLevelAmount->node()}};
  }
  // Where the board's tiles and the collection row's slots are, by path.
  static std::map<std::string, eng::Rect> BoardPlaces() {
    std::map<std::string, eng::Rect> out;
    for (TripleTile* t : Board()->allTripleTileOfPiece) out[t->node()->path()] = t->node()->canvasBounds();
    for (eng::Node* s : Board()->collectionSlotsList) out[s->path()] = s->canvasBounds();
    out["board"] = Board()->boardArea->canvasBounds();
    return out;
  }
  // Where each row's label and number and each coin and amount are.
  static std::vector<eng::Rect> RowPlaces(const UIWalletWindow& w) {
    std::vector<eng::Rect> out;
    for (auto [a, b] : StatsRows(w)) out.insert(out.end(), {a->canvasBounds(), b->canvasBounds()});
    for (auto [a, b] : CoinsAndAmounts(w)) out.insert(out.end(), {a->canvasBounds(), b->canvasBounds()});
    return out;
  }
};

// In Arabic and Hebrew a stats row reads from the right: its label on the right aligned to the right,
// its number on the left; each coin stands right of its amount, which ends next to it. English keeps
// the label on the left. The board and the collection row stand where they do in English.
TEST_F(MirrorScreensTest, RowsReadFromTheReadingSideAndTheBoardStays) {
  std::map<std::string, eng::Rect> englishBoard;
  for (const char* lang : {"en", "ar", "he"}) {
    SCOPED_TRACE(lang);
    Relaunch(lang);
    const bool rtl = std::string(lang) != "en";
    auto w = Level();
    ASSERT_TRUE(w);
    for (auto [label, number] : StatsRows(*w)) {
      SCOPED_TRACE(label->parent()->name());
      EXPECT_EQ(CentreX(label) > CentreX(number), rtl);
      EXPECT_EQ(label->get<eng::Text>()->alignment, rtl ? eng::TextAlign::Right : eng::TextAlign::Left);
      EXPECT_EQ(number->get<eng::Text>()->alignment, rtl ? eng::TextAlign::Left : eng::TextAlign::Right);
    }
    for (auto [coin, amount] : CoinsAndAmounts(*w)) {
      SCOPED_TRACE(amount->name());
      const eng::Rect c = coin->canvasBounds(), a = amount->canvasBounds();
      EXPECT_EQ(amount->get<eng::Text>()->alignment, rtl ? eng::TextAlign::Right : eng::TextAlign::Left);
      // The amount's text starts (or, right to left, ends) at the box's edge by the coin.
      const float gap = rtl ? c.x - a.xMax() : a.x - c.xMax();
      EXPECT_GE(gap, 0.f);
      EXPECT_LT(gap, 30.f);
    }
    // The closed records pill's line stands between its icon's place and its arrow, on either side.
    const eng::Rect arrow = w->View->btn_down->node()->canvasBounds();
    const eng::Rect pill = w->View->spr_RecordBg->node()->canvasBounds();
    int lines = 0;
    for (eng::Node* row : Children(w->View->go_RecordRows)) {
      eng::Node* line = row->find("messageText");
      if (!line || !line->activeInHierarchy()) continue;
      const eng::Rect band = line->canvasBounds();
      if (band.y + band.h / 2 < pill.y || band.y + band.h / 2 > pill.yMax()) continue;
      ++lines;
      const eng::Rect r = line->canvasBounds();
      EXPECT_TRUE(r.xMax() <= arrow.x || r.x >= arrow.xMax()) << "the line runs under the arrow";
      EXPECT_GE(r.x, pill.x);
      EXPECT_LE(r.xMax(), pill.xMax());
      EXPECT_EQ(CentreX(line) > CentreX(w->View->btn_down->node()), rtl);
    }
    EXPECT_GT(lines, 0);
    auto board = BoardPlaces();
    if (englishBoard.empty())
      englishBoard = board;
    else
      EXPECT_EQ(board, englishBoard);
  }
}

// The language changing under open screens mirrors them, and changing back gives every row its
// English place again, exactly; the board never moves.
TEST_F(MirrorScreensTest, SwitchingToArabicAndBackRestoresThePlaces) {
  auto w = Level();
  ASSERT_TRUE(w);
  const auto rows = RowPlaces(*w);
  const auto board = BoardPlaces();
  UseLanguage("ar");
  const auto arabic = RowPlaces(*w);
  ASSERT_EQ(arabic.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(arabic[i].x, -rows[i].xMax(), 1e-2f) << i;
    EXPECT_NEAR(arabic[i].y, rows[i].y, 1e-2f) << i;
  }
  EXPECT_EQ(BoardPlaces(), board);
  UseLanguage("en");
  EXPECT_EQ(RowPlaces(*w), rows);
  EXPECT_EQ(BoardPlaces(), board);
}

// The table of right-to-left codes is what the direction says of the supported ones.
TEST(LanguageDirection, TheRightToLeftTablesAreTheCodesThatReadRightToLeft) {
  std::vector<std::string> rtl;
  for (const std::string& code : LanguageManager::SupportedCodes())
    if (LanguageManager::IsRightToLeft(code)) rtl.push_back(code);
  std::vector<std::string> listed = LanguageManager::RightToLeftCodes();
  std::sort(rtl.begin(), rtl.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(rtl, listed);
}

}  // namespace
}  // namespace triple
