// The wallet window's pop-ups and panels: withdrawal, bonus, the ad pop-up, revive, failed, the lucky
// chest, the tutorial highlight, the records panel and the slide-in.
#include <algorithm>

#include "app/AdService.h"
#include "app/TrackerManager.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Owner.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "ui/UIManager.h"
#include "ui/widgets/PopIn.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletShared.h"
#include "wallet/ticker/RecordsTicker.h"

namespace {

void HideNode(eng::Node* n) {
  if (n) n->setActive(false);
}

void SetText(eng::Text* t, const std::string& text) {
  if (t) t->text = text;
}

eng::Node* NodeOf(const eng::Component* c) { return c ? c->node() : nullptr; }

}  // namespace

void UIWalletWindow::BindPopupButtons() {
  auto on = [](eng::Button* b, std::function<void()> fn) {
    if (b) b->onClick.Add(std::move(fn));
  };
  // The lucky chest: opened once per window, paid by a rewarded ad: 3 diamonds fly, 3 more follow.
  on(View->btn_LuckChest, [this] {
    PlaySound(GameAudio::ButtonClick);
    PopIn(View->go_ChestMask);
    HideNode(NodeOf(View->btn_LuckChest));
  });
  on(View->btn_GetReward, [this] {
    PlaySound(GameAudio::ButtonClick);
    Rewarded("WalletLuckyChest", [this] {
      FlyDiamondsFrom(WorldOf(View->btn_GetReward), static_cast<float>(kChestDiamonds));
      HideNode(View->go_ChestMask);
      chestPending_ += kChestDiamonds;
      After(kChestSecondHalfDelay, [this] {
        chestPending_ -= kChestDiamonds;
        AddToWallet(static_cast<float>(kChestDiamonds), 0.f);
      });
    });
  });
  on(View->btn_GiveUp, [this] {
    PlaySound(GameAudio::ButtonClick);
    HideNode(View->go_ChestMask);
  });
  // Withdrawal.
  on(View->btn_ClosePassLevel, [this] {
    PlaySound(GameAudio::ClosePop);
    HideNode(View->go_PassLevelPop);
  });
  // Bonus.
  on(View->btn_CongratulationsOfClaim, [this] {
    PlaySound(GameAudio::ButtonClick);
    Rewarded("WalletBonusClaim", [this] {
      HideNode(View->go_Congratulations);
      FlyDiamondsFrom(WorldOf(View->tx_CongratulationsDiamond), 1.f);
      FlyCashFrom(WorldOf(View->tx_CongratulationsAmount),
                  wallet::BonusAmount(model->countryMappingPrice, LanguageManager::CurrentLanguage));
    });
  });
  on(View->btn_CongratulationsOfGiveUp, [this] {
    PlaySound(GameAudio::ClosePop);
    HideNode(View->go_Congratulations);
  });
  // Revive and failed.
  on(View->btn_ReviveButton, [this] {
    PlaySound(GameAudio::ButtonClick);
    Rewarded("WalletRevive", [this] {
      HideNode(View->go_Revive);
      if (tileWindow.moveOutTiles) tileWindow.moveOutTiles(true);
    });
  });
  on(View->btn_ReviveClose, [this] {
    PlaySound(GameAudio::ClosePop);
    ShowFailedPanel(tileWindow);
  });
  on(View->btn_FailedContinue, [this] {
    PlaySound(GameAudio::ButtonClick);
    // Closing destroys this window: take what the restart needs first.
    auto restart = tileWindow.restartLevel;
    HideNode(View->go_Failed);
    UIManager::CloseUI<UIWalletWindow>();
    if (restart) restart();
  });
  // The ad pop-up.
  on(View->btn_getOneClear, [this] { AdPopupClaim(); });
  on(View->btn_getDoubleClear, [this] { AdPopupWatch(); });
}

void UIWalletWindow::Rewarded(const char* placement, std::function<void()> paid) {
  auto* ads = AdService::GetOrCreate();
  if (!ads) return;
  ads->ShowRewarded(placement, [owner = eng::Owner(UIGo()), paid = std::move(paid)](bool ok) {
    if (!owner.Alive()) return;
    if (ok)
      paid();
    else
      wallet::ShowAdFailedToast();
  });
}

// --- The ad pop-up of every twelfth elimination. ---

void UIWalletWindow::ShowAdPopup() {
  const float amount = wallet::EliminationAmount(model->countryMappingPrice, gameMode,
                                                 LanguageManager::CurrentLanguage, UserData::ClassicLevel());
  // Appended rather than "+" + s: GCC 12 warns falsely (-Wrestrict) on the insert that form inlines.
  SetText(View->tx_Clear12Amount, std::string("+").append(wallet::CashText(Symbol(), amount)));
  PopIn(View->go_Clear12Pop);
}

void UIWalletWindow::AdPopupAutomatic() {
  adTimer_ = 0;
  if (adPending_ && !adChosen_) InterstitialThenCredit(true);
}

void UIWalletWindow::AdPopupClaim() {
  if (!adPending_ || adChosen_) return;
  InterstitialThenCredit(false);
}

void UIWalletWindow::InterstitialThenCredit(bool withDiamond) {
  adChosen_ = true;
  if (adTimer_) eng::TimerUtility::Get().Cancel(adTimer_);
  adTimer_ = 0;
  ++repeatingAdCount;
  auto& store = eng::SettingsStore::Get();
  if (repeatingAdCount > 3) store.SetInt(kFinish4InterKey, 1);
  store.SetInt(kRepeatingAdCountKey, repeatingAdCount);
  auto* ads = AdService::GetOrCreate();
  auto finished = [this, owner = eng::Owner(UIGo()), withDiamond] {
    if (!owner.Alive() || !adPending_) return;
    CloseAdPopup();
    FlyCashFrom(adPosition_, model->EarningsPerElimination(true, gameMode));
    if (withDiamond) FlyDiamondsFrom(WorldOf(View->spr_Clear12Diamond), 1.f);
  };
  if (ads)
    ads->ShowInterstitial("ClearPiece", finished);
  else
    finished();
}

void UIWalletWindow::AdPopupWatch() {
  if (!adPending_ || adChosen_) return;
  adChosen_ = true;
  if (adTimer_) eng::TimerUtility::Get().Cancel(adTimer_);
  adTimer_ = 0;
  auto credit = [this, owner = eng::Owner(UIGo())](bool watched) {
    if (!owner.Alive() || !adPending_) return;
    CloseAdPopup();
    // The same amount either way; only a watched ad starts the cadence over.
    FlyCashFrom(adPosition_, model->EarningsPerElimination(watched, gameMode));
  };
  if (auto* ads = AdService::GetOrCreate())
    ads->ShowBetterPayingAd("ClearPiece", credit);
  else
    credit(false);
}

void UIWalletWindow::CloseAdPopup() {
  adPending_ = false;
  adChosen_ = false;
  HideNode(View->go_Clear12Pop);
}

// --- Bonus, withdrawal, revive, failed. ---

void UIWalletWindow::ShowBonusPopup() {
  const float bonus = wallet::BonusAmount(model->countryMappingPrice, LanguageManager::CurrentLanguage);
  SetText(View->tx_CongratulationsAmount, Symbol() + wallet::Shortest(bonus));
  SetText(View->tx_CongratulationsDiamond, "1");
  PopIn(View->go_Congratulations);
}

void UIWalletWindow::OpenWithdrawal() {
  // 1. The click and the statistics.
  PlaySound(GameAudio::ButtonClick);
  const auto figures = statistics.GetTodayClearancesChallengeWithdrawal();
  // 2. The amount and the figures.
  SetText(
      View->tx_PassLevelAmount,
      wallet::CashText(Symbol(), model && model->trueColorData ? model->trueColorData->cashBalance : 0.f));
  SetText(View->tx_TodayClearances, figures[0]);
  SetText(View->tx_AverageChallenge, figures[1]);
  SetText(View->tx_AverageWithdrawal, Symbol() + figures[2]);
  // 3. The tip; the merge mode's levels run fifty where the triple-tile mode's run five.
  std::string tip = Localized("After level 5, withdraw your full balance.");
  if (gameMode == GameMode::Mystery) {
    std::string out;
    for (char c : tip) out += c == '5' ? std::string("50") : std::string(1, c);
    tip = out;
  }
  SetText(View->tx_PassLevelTip, tip);
  // 4. Today's date.
  const eng::LocalDateTime now = eng::DateTime::NowLocal();
  SetText(View->tx_PassLevelDate, eng::Log::Format("{0}/{1}/{2}", now.year, now.month, now.day));
  // 5. The tutorial ends here, then the pop-up shows.
  EndTutorialHighlight();
  PopIn(View->go_PassLevelPop);
}

void UIWalletWindow::ShowRevivePanel(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  const auto figures = statistics.GetTodayClearancesChallengeWithdrawal();
  SetText(View->tx_ReviveClearances, figures[0]);
  SetText(View->tx_ReviveChallenge, figures[1]);
  SetText(View->tx_ReviveWithdrawal, "$" + figures[2]);
  PopIn(View->go_Revive);
}

void UIWalletWindow::ShowFailedPanel(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  HideNode(View->go_Revive);
  SetText(
      View->tx_FailedAmount,
      wallet::CashText(Symbol(), model && model->trueColorData ? model->trueColorData->cashBalance : 0.f));
  const int number = (tileWindow.levelIndex ? tileWindow.levelIndex() : 0) + 1;
  SetText(View->tx_FailedLevel, eng::Log::Format("{0} {1}", Localized("Level"), number));
  PopIn(View->go_Failed);
}

// --- The tutorial highlight: the balance stands out above a dimmed screen until withdrawal. ---

void UIWalletWindow::ShowTutorialHighlight(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  if (!View->go_BeginnerGuideMask || !View->go_Left) return;
  View->go_BeginnerGuideMask->setActive(true);
  View->go_Left->setParent(View->go_BeginnerGuideMask, true);
  tutorialHighlight = true;
  eng::Node::markChanged();
}

void UIWalletWindow::EndTutorialHighlight() {
  if (!tutorialHighlight) return;
  tutorialHighlight = false;
  TrackerManager::SendEvent("Tutorial3Imp");
  TrackerManager::SendEvent("TutorialComplete");
  HideNode(View->go_BeginnerGuideMask);
  if (View->go_Left && leftHome_) {
    View->go_Left->setParent(leftHome_, true);
    View->go_Left->setSiblingIndex(leftIndex_);
  }
  if (tileWindow.finishTutorial) tileWindow.finishTutorial();
}

// --- The records panel and the slide-in. ---

void UIWalletWindow::SetRecordsHeight(float height, bool expanded) {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  if (!panel) return;
  // The lines show while the panel is open; closed, it is the small button of the head again.
  recordsOpen_ = expanded;
  if (expanded && View->go_RecordRows) View->go_RecordRows->setActive(true);
  const float width = expanded ? kRecordsExpandedWidth : recordsWidth_;
  recordsTween_.Kill();
  recordsTween_ = eng::tween::Size(panel, {width, height}, kRecordsSeconds)
                      .SetEase(eng::EaseType::OutQuad)
                      .OnComplete([this, expanded] {
                        if (View->btn_down) View->btn_down->node()->setActive(!expanded);
                        if (View->btn_up) View->btn_up->node()->setActive(expanded);
                        if (!expanded && View->go_RecordRows) View->go_RecordRows->setActive(false);
                      });
}

void UIWalletWindow::StartRecordsTicker() {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  if (!panel || !View->go_RecordRows || !View->go_RecordRow) return;
  recordsWidth_ = panel->rt.sizeDelta.x;
  View->go_RecordRows->setActive(false);
  auto* ticker = panel->add<RecordsTicker>();
  ticker->recordFather = View->go_RecordRows;
  ticker->recordPrefab = View->go_RecordRow;
}

void UIWalletWindow::SlideIn() {
  eng::Node* bg = NodeOf(View->spr_Bg);
  if (!bg) return;
  bg->setOffsetMax({bg->offsetMax().x, kSlideTopOffset});
  bg->setOffsetMin({bg->offsetMin().x, kSlideBottomOffset});
  Show();
  eng::tween::OffsetMax(bg, {bg->offsetMax().x, 0.f}, kSlideInSeconds).SetEase(eng::EaseType::OutQuad);
  eng::tween::OffsetMin(bg, {bg->offsetMin().x, 0.f}, kSlideInSeconds).SetEase(eng::EaseType::OutQuad);
}

std::vector<std::string> UIWalletWindow::VisiblePopups() const {
  std::vector<std::string> out;
  if (!View) return out;
  const std::pair<const char*, eng::Node*> popups[] = {
      {"withdrawal", View->go_PassLevelPop}, {"bonus", View->go_Congratulations},
      {"ad", View->go_Clear12Pop},           {"revive", View->go_Revive},
      {"failed", View->go_Failed},           {"chest", View->go_ChestMask}};
  for (auto [name, node] : popups)
    if (node && node->activeSelf()) out.push_back(name);
  return out;
}
