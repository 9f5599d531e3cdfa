/*
 * Shows the day's rank list, one cloned row for each entry. OnOpen first brings the login day up
 * to date, then reads the day number and uses it as the key of the stored list, and either
 * generates a list or loads the one it finds. Both ways end in ShowRows, which clones a row per
 * entry, fills it through InitText and keeps the returned records and the scores. The list itself
 * is made and stored by RankList; the window displays it.
 */
#include "wallet/UIRankWindow.h"

#include <charconv>
#include <cstdlib>

#include "audio_text/LocalizedString.h"
#include "audio_text/MoneyText.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/WalletShared.h"

namespace {

// The stored amount, a whole number of diamonds, as the language writes numbers; any other text as it is.
std::string AmountShown(const std::string& stored) {
  // The number must use up the whole text: "1200" is formatted, while "12.5" stops at the point
  // and comes back unchanged. An empty text or one too large for an int fails in from_chars and is
  // returned as it is too.
  int value = 0;
  auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (ec != std::errc() || end != stored.data() + stored.size()) return stored;
  return money::Number(static_cast<float>(value), {.digits = money::Digits::Whole});
}

}  // namespace

void RankElement::Bind() {
  eng::Node* row = node();
  rankText = wallet::Part<eng::Text>(row, "tx_Rank");
  rankingImage = wallet::Part<eng::Image>(row, "spr_Ranking");
  displayName = wallet::Part<eng::Text>(row, "tx_Name");
  scoreText = wallet::Part<eng::Text>(row, "tx_Score");
  amountText = wallet::Part<eng::Text>(row, "tx_Amount");
}

RankEntry RankElement::InitText(const std::string& rank, const std::string& name, const std::string& score,
                                const std::string& amount) {
  // 1. Ranks 1 to 3 wear their medal instead of the number.
  const int medal = rank == "1" ? 0 : rank == "2" ? 1 : rank == "3" ? 2 : -1;
  if (rankText) {
    rankText->text = rank;
    rankText->node()->setActive(medal < 0);
  }
  if (rankingImage) {
    rankingImage->node()->setActive(medal >= 0);
    // The medal index is checked against the icon list, so with fewer than three icons the row
    // keeps the sprite of its template.
    if (medal >= 0 && static_cast<std::size_t>(medal) < rankingIcons.size())
      rankingImage->sprite = rankingIcons[static_cast<std::size_t>(medal)];
  }
  // 2.
  if (displayName) displayName->text = Localized(name);
  if (scoreText) scoreText->text = score;
  if (amountText) amountText->text = AmountShown(amount);
  eng::Node::markChanged();
  // 3.
  return {rank, name, score, amount};
}

std::vector<UIFieldAttribute> UIRankView::FieldAttributes() {
  const std::string panel = "go_RankPanel/", rowsAt = panel + "go_RankScrollView/go_RankElements";
  return {UI_FIELD(btn_Close, panel + "btn_Close"), UI_FIELD(tx_Date, panel + "tx_Date"),
          UI_FIELD(go_RankElements, rowsAt), UI_FIELD(go_RankElement, rowsAt + "/go_RankElement")};
}

void UIRankWindow::OnOpen(const UIParams&) {
  if (!View) return;
  if (View->go_RankElement) View->go_RankElement->setActive(false);
  // 1. and 2.
  UpdateLoginDay();
  // Read after UpdateLoginDay, which may start a new day. Read earlier, the key below could still
  // name the previous day's list.
  rankOpenDay = RankList::RankOpenDay();
  const eng::LocalDateTime today = eng::DateTime::NowLocal();
  if (View->tx_Date)
    View->tx_Date->text = eng::Log::Format("{0}/{1}/{2}", today.year, today.month, today.day);
  // 3. The day's stored list, else a new one.
  const std::string stored = eng::SettingsStore::Get().GetString(RankList::ListKey(rankOpenDay), "");
  // An empty text stands for a day without a list, since it is also the default that GetString
  // gets here.
  if (stored.empty())
    GenerateRankList();
  else
    ShowRows(RankList::LoadOrGenerate(rankOpenDay));
  // 4.
  if (View->btn_Close)
    View->btn_Close->onClick.Add([] {
      PlaySound(GameAudio::ClosePop);
      UIManager::CloseUI<UIRankWindow>();
    });
  eng::Modal::Declare(UIGo(), eng::BackKey::Press({View->btn_Close}));
}

void UIRankWindow::UpdateLoginDay() { RankList::UpdateLoginDay(); }

void UIRankWindow::AdvanceRankDay() { RankList::AdvanceRankDay(); }

void UIRankWindow::GenerateRankList() { ShowRows(RankList::GenerateRankList(rankOpenDay)); }

// Entries follow the list's order, and each row is named and filled by its index. A view without
// the row template or its container leaves both entries and rows empty.
void UIRankWindow::ShowRows(const std::vector<RankEntry>& list) {
  entries.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RankEntry& e = list[i];
    RankElement* row = AddRow(i);
    // AddRow fails for want of a template or container, which would be just as absent for the next
    // entry, so the loop ends.
    if (!row) break;
    entries.push_back(row->InitText(e.rankText, e.displayName, e.scoreText, e.amountText));
    // Scores are kept in reverse: with 30 slots, entry 0 (rank 1) goes to slot 29 and entry 29 to
    // slot 0. The check keeps a longer list from wrapping the unsigned index. A score that does
    // not start with a number counts as 0.
    if (i < randomNumbers.size())
      randomNumbers[randomNumbers.size() - 1 - i] = std::atoi(e.scoreText.c_str());
  }
}

RankElement* UIRankWindow::AddRow(std::size_t index) {
  if (!View->go_RankElement || !View->go_RankElements) return nullptr;
  eng::Node* n = eng::Templates::Clone(View->go_RankElement, View->go_RankElements);
  n->setName("RankElement_" + std::to_string(index));
  n->setActive(true);
  auto* row = n->add<RankElement>();
  row->Bind();
  rows.push_back(row);
  return row;
}
