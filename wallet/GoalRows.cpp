/*
 * Fills goal rows from goal data, pays a reward out when its button is tapped, and switches the
 * look of tabs. Bind finds a row's parts, ShowRow of the two row kinds passes its goal to the
 * shared Show, and a tap runs OnClaim. OnClaim judges by the text Show wrote in the progress
 * label, and reaches the right goal list through MarkClaimed, which each row kind overrides. Most
 * parts may be missing; the code then skips them.
 */
#include "wallet/GoalRows.h"

#include <algorithm>
#include <charconv>

#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/MoneyText.h"
#include "audio_text/SoundEffect.h"
#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletShared.h"

namespace {

// Accepts a string only if all of it is a number: "12" passes, while "12a", " 12" and an empty
// string fail.
bool ParseInt(std::string_view s, int& out) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// A claimed button stays on the row as a flat grey plate.
constexpr const char* kClaimedSprite = "Textures/ui/panel";
constexpr eng::Color kClaimedTint{0.71f, 0.67f, 0.6f, 1.f};

}  // namespace

// The order matters, as callers use fixed indexes: 0 for a tab at rest, 1 for the selected tab, 2
// for the background of a hard level row.
const std::vector<std::string>& GoalRow::SelectedAndNoSelectedSprites() {
  static const std::vector<std::string> sprites = {"Textures/wallet/tab_off", "Textures/wallet/tab_on",
                                                   "Textures/wallet/goal_row_hard"};
  return sprites;
}

void GoalRow::Bind() {
  eng::Node* row = node();
  title = wallet::Part<eng::Text>(row, "tx_Title");
  text = wallet::Part<eng::Text>(row, "tx_Text");
  progressTitle = wallet::Part<eng::Text>(row, "tx_Progress");
  progressInner = wallet::Part<eng::Image>(row, "spr_ProgressInner");
  reward = wallet::Part<eng::Text>(row, "tx_Reward");
  GetAwardOfClear = wallet::Part<eng::Button>(row, "GetAwardOfClear");
  claimLabel = GetAwardOfClear ? wallet::Part<eng::Text>(GetAwardOfClear->node(), "tx_Caption") : nullptr;
  InProgress = row->findDeep("InProgress");
  background = row->get<eng::Image>();
  // Each Bind adds another listener, so bind a row once.
  if (GetAwardOfClear) GetAwardOfClear->onClick.Add([this] { OnClaim(); }, row);
}

// first and second only make the label; progress and target drive the bar and the button. The bar
// is clamped: 3 of 5 fills 0.6 and 7 of 5 fills 1. A target of 0 or less leaves it empty, which
// avoids dividing by zero.
void GoalRow::Show(int id, const std::string& rowText, int first, int second, int progress, int target,
                   int diamonds, bool claimed) {
  // 1.
  if (text) text->text = rowText;
  goalId = id;
  rewardAmount = diamonds;
  if (reward)
    reward->text =
        money::Number(static_cast<float>(diamonds), {.digits = money::Digits::Whole, .plus = true});
  // 2.
  if (progressTitle) progressTitle->text = std::to_string(first) + "/" + std::to_string(second);
  // 3.
  if (progressInner)
    progressInner->fillAmount =
        target > 0 ? std::clamp(static_cast<float>(progress) / static_cast<float>(target), 0.f, 1.f) : 0.f;
  // 4.
  const bool done = progress >= target;
  if (GetAwardOfClear) GetAwardOfClear->node()->setActive(done);
  if (InProgress) InProgress->setActive(!done);
  if (done && claimed) {
    ShowClaimed();
  } else if (done && GetAwardOfClear) {
    // Set again here because ShowClaimed turns it off, and a row can be shown more than once.
    GetAwardOfClear->interactable = true;
    if (claimLabel) claimLabel->text = Localized("Claim");
  }
  eng::Node::markChanged();
}

// Used both for a goal that was claimed earlier and right after a claim, so the two look the same.
void GoalRow::ShowClaimed() {
  if (GetAwardOfClear) {
    GetAwardOfClear->interactable = false;
    if (auto* img = GetAwardOfClear->node()->get<eng::Image>()) {
      img->sprite = kClaimedSprite;
      img->color = kClaimedTint;
    }
  }
  if (claimLabel) claimLabel->text = Localized("Claimed");
  if (InProgress) InProgress->setActive(false);
  eng::Node::markChanged();
}

void GoalRow::OnClaim() {
  // ShowClaimed clears this flag, so a row already claimed pays nothing more.
  if (GetAwardOfClear && !GetAwardOfClear->interactable) return;
  // 1. The row's own label decides.
  const std::string label = progressTitle ? progressTitle->text : "";
  const std::size_t slash = label.find('/');
  int a = 0, b = 0;
  const bool parsed = slash != std::string::npos && ParseInt(std::string_view(label).substr(0, slash), a) &&
                      ParseInt(std::string_view(label).substr(slash + 1), b);
  // "5/5" goes on, while "3/5" or a label without a slash is only logged. Testing for equality
  // lets one check serve both row kinds, which write the two numbers in opposite order.
  if (!parsed || a != b) {
    // 3.
    eng::Log::Infof("goals: goal {0} is not complete yet ({1})", goalId, label);
    return;
  }
  // 2.
  PlaySound(GameAudio::ButtonClick);
  eng::Log::Info("领取成功");
  auto w = UIManager::GetUI<UIWalletWindow>();
  // Without the wallet window nothing is marked or paid, and the button stays as it was.
  if (!w) return;
  // Marked before the reward is added, so the goal already counts as claimed when AddToWallet
  // runs.
  MarkClaimed(*w);
  ShowClaimed();
  w->AddToWallet(static_cast<float>(rewardAmount), 0.f);
}

void ClearGoalRow::ShowRow(const ClearGoal& goal) {
  // Clear goals use no title here, so its node is hidden.
  if (title) title->node()->setActive(false);
  Show(goal.goalId, goal.text, goal.progress, goal.target, goal.progress, goal.target, goal.reward,
       goal.claimed);
}

void ClearGoalRow::MarkClaimed(UIWalletWindow& wallet) { wallet.MarkClearGoalClaimed(goalId); }

void LevelGoalRow::ShowRow(const LevelGoal& goal) {
  if (title) title->text = goal.title;
  // The label puts the target first here, unlike a clear goal's: progress 3 of 5 reads "5/3",
  // while the bar still gets 3 of 5.
  Show(goal.goalId, goal.text, goal.target, goal.progress, goal.progress, goal.target, goal.reward,
       goal.claimed);
  // 5. The title is stored in the language the list was made in; "Hard" in the player's language counts too.
  if (background && (goal.title == "Hard" || goal.title == Localized("Hard")))
    background->sprite = SelectedAndNoSelectedSprites()[2];
}

void LevelGoalRow::MarkClaimed(UIWalletWindow& wallet) { wallet.MarkLevelGoalClaimed(goalId); }

void GoalTab::Bind(eng::Node* tabButton) {
  // With a null button the parts stay unset, and SetSelected then skips each of them.
  if (!tabButton) return;
  image = tabButton->get<eng::Image>();
  tabTitleSelected = tabButton->findDeep("tabTitleSelected");
  tabTitleNoSelected = tabButton->findDeep("tabTitleNoSelected");
}

// Exactly one of the two captions is active after this when both exist.
void GoalTab::SetSelected(bool selected) {
  if (image) image->sprite = GoalRow::SelectedAndNoSelectedSprites()[selected ? 1 : 0];
  if (tabTitleSelected) tabTitleSelected->setActive(selected);
  if (tabTitleNoSelected) tabTitleNoSelected->setActive(!selected);
  eng::Node::markChanged();
}
