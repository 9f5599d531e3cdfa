// The wallet window's pop-ups and panels: withdrawal, bonus, the ad pop-up, revive, failed, the lucky
// chest, the tutorial highlight, the records panel and the slide-in.
#include <algorithm>

#include "app/AdService.h"
#include "app/TrackerManager.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/MoneyText.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Mirror.h"
#include "engine/core/Modal.h"
#include "engine/core/Owner.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "ui/UIManager.h"
#include "ui/widgets/PopIn.h"
#include "wallet/FlyToWallet.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletShared.h"
#include "wallet/WalletValues.h"
#include "wallet/ticker/RecordsTicker.h"

namespace {

void HideNode(eng::Node* n) {
  if (n) n->setActive(false);
}

void SetText(eng::Text* t, const std::string& text) {
  if (t) t->text = text;
}

eng::Node* NodeOf(const eng::Component* c) { return c ? c->node() : nullptr; }

// A count of the statistics ("123") in the digits the amounts beside it are written in.
std::string CountText(const std::string& figure) {
  return money::Number(wallet::FigureValue(figure), {.digits = money::Digits::Whole});
}

}  // namespace

void UIWalletWindow::BindPopupButtons() {
  auto on = [](eng::Button* b, std::function<void()> fn) {
    if (b) b->onClick.Add(std::move(fn));
  };
  // The lucky chest: opened once per window, paid by a rewarded ad: 3 diamonds fly, 3 more follow.
  on(View->btn_LuckChest, [this] {
    PlaySound(GameAudio::ButtonClick);
    PopIn(View->go_ChestMask, eng::BackKey::Press({View->btn_GiveUp}));
    HideNode(NodeOf(View->btn_LuckChest));
  });
  on(View->btn_GetReward, [this] {
    PlaySound(GameAudio::ButtonClick);
    Rewarded("WalletLuckyChest", [this] {
      FlyDiamondsFrom(WorldOf(View->btn_GetReward), static_cast<float>(kChestDiamonds));
      HideNode(View->go_ChestMask);
      chestPending_ += kChestDiamonds;
      After(kChestSecondHalfDelay, [this] {
        const float half = static_cast<float>(kChestDiamonds);
        // A pause may have put it in the balance already.
        if (chestStored_ >= half) {
          chestStored_ -= half;
          ShowAdded(half, 0.f);
          return;
        }
        chestPending_ -= half;
        AddToWallet(half, 0.f);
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

// Runs paid only when the ad reports success; otherwise a toast appears. The ad can end after the
// window is gone, and paid captures the window, so the owner is tested before anything else.
// Without an ad service nothing happens, not even the toast.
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
  SetText(View->tx_Clear12Amount, money::Cash(amount, {.plus = true}));
  // It ends on its own, with an ad: the back key waits for it.
  PopIn(View->go_Clear12Pop, eng::BackKey::Swallow());
}

// Acts when no button was chosen, and adds a diamond that claiming by button does not. Clearing
// adTimer_ first keeps InterstitialThenCredit from cancelling it.
void UIWalletWindow::AdPopupAutomatic() {
  adTimer_ = 0;
  if (adPending_ && !adChosen_) InterstitialThenCredit(true);
}

void UIWalletWindow::AdPopupClaim() {
  // adPending_ holds while the pop-up still owes its payment, and adChosen_ once a way to get it
  // is picked, so a second tap cannot start another ad.
  if (!adPending_ || adChosen_) return;
  InterstitialThenCredit(false);
}

void UIWalletWindow::InterstitialThenCredit(bool withDiamond) {
  adChosen_ = true;
  adWithDiamond_ = withDiamond;
  if (adTimer_) eng::TimerUtility::Get().Cancel(adTimer_);
  adTimer_ = 0;
  ++repeatingAdCount;
  auto& store = eng::SettingsStore::Get();
  if (repeatingAdCount > 3) store.SetInt(kFinish4InterKey, 1);
  store.SetInt(kRepeatingAdCountKey, repeatingAdCount);
  auto* ads = AdService::GetOrCreate();
  auto finished = [this, owner = eng::Owner(UIGo()), withDiamond] {
    if (!owner.Alive() || !adPending_) return;
    const bool cashStored = adCashStored_, diamondStored = adDiamondStored_;
    CloseAdPopup();
    Fly(model->qianControllers, FlyToWallet::Cash, adPosition_, model->EarningsPerElimination(true, gameMode),
        cashStored);
    if (withDiamond)
      Fly(model->diamondControllers, FlyToWallet::Diamond, WorldOf(View->spr_Clear12Diamond), 1.f,
          diamondStored);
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
    const bool cashStored = adCashStored_;
    CloseAdPopup();
    // The same amount either way; only a watched ad starts the cadence over.
    Fly(model->qianControllers, FlyToWallet::Cash, adPosition_,
        model->EarningsPerElimination(watched, gameMode), cashStored);
  };
  if (auto* ads = AdService::GetOrCreate())
    ads->ShowBetterPayingAd("ClearPiece", credit);
  else
    credit(false);
}

void UIWalletWindow::CloseAdPopup() {
  adPending_ = false;
  adChosen_ = false;
  adWithDiamond_ = false;
  adCashStored_ = false;
  adDiamondStored_ = false;
  HideNode(View->go_Clear12Pop);
}

// --- Bonus, withdrawal, revive, failed. ---

void UIWalletWindow::ShowBonusPopup() {
  const float bonus = wallet::BonusAmount(model->countryMappingPrice, LanguageManager::CurrentLanguage);
  SetText(View->tx_CongratulationsAmount, money::Cash(bonus, {.digits = money::Digits::Shortest}));
  SetText(View->tx_CongratulationsDiamond, "1");
  PopIn(View->go_Congratulations, eng::BackKey::Press({View->btn_CongratulationsOfGiveUp}));
}

void UIWalletWindow::OpenWithdrawal() {
  // 1. The click and the statistics.
  PlaySound(GameAudio::ButtonClick);
  const auto figures = statistics.GetTodayClearancesChallengeWithdrawal();
  // 2. The amount and the figures.
  SetText(View->tx_PassLevelAmount,
          money::Cash(model && model->trueColorData ? model->trueColorData->cashBalance : 0.f));
  SetText(View->tx_TodayClearances, CountText(figures[0]));
  SetText(View->tx_AverageChallenge, CountText(figures[1]));
  SetText(View->tx_AverageWithdrawal, money::Cash(wallet::FigureValue(figures[2])));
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
  PopIn(View->go_PassLevelPop, eng::BackKey::Press({View->btn_ClosePassLevel}));
}

void UIWalletWindow::ShowRevivePanel(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  const auto figures = statistics.GetTodayClearancesChallengeWithdrawal();
  SetText(View->tx_ReviveClearances, CountText(figures[0]));
  SetText(View->tx_ReviveChallenge, CountText(figures[1]));
  SetText(View->tx_ReviveWithdrawal,
          money::CashIn(LanguageManager::CurrentLanguage, "$", wallet::FigureValue(figures[2])));
  PopIn(View->go_Revive, eng::BackKey::Press({View->btn_ReviveClose}));
}

void UIWalletWindow::ShowFailedPanel(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  HideNode(View->go_Revive);
  SetText(View->tx_FailedAmount,
          money::Cash(model && model->trueColorData ? model->trueColorData->cashBalance : 0.f));
  const int number = (tileWindow.levelIndex ? tileWindow.levelIndex() : 0) + 1;
  SetText(View->tx_FailedLevel, eng::Log::Format("{0} {1}", Localized("Level"), number));
  PopIn(View->go_Failed, eng::BackKey::Press({View->btn_FailedContinue}));
}

void UIWalletWindow::CloseLevelPopups() {
  if (!View) return;
  for (eng::Node* pop : {View->go_PassLevelPop, View->go_Congratulations, View->go_ChestMask, View->go_Revive,
                         View->go_Failed})
    HideNode(pop);
  if (!adPending_ || adChosen_) {
    HideNode(View->go_Clear12Pop);
    return;
  }
  if (adTimer_) eng::TimerUtility::Get().Cancel(adTimer_);
  adTimer_ = 0;
  CloseAdPopup();
  AddToWallet(0.f, model->EarningsPerElimination(true, gameMode));
}

// --- The tutorial highlight: the balance stands out above a dimmed screen until withdrawal. ---

void UIWalletWindow::ShowTutorialHighlight(const TileWindowCallbacks& window) {
  tileWindow = window;
  Show();
  if (!View->go_BeginnerGuideMask || !View->go_Left) return;
  // Part of the tutorial: it gives way to every pop-up and window, as the tutorial's caption does.
  eng::Modal::DeclareCoach(View->go_BeginnerGuideMask);
  View->go_BeginnerGuideMask->setActive(true);
  View->go_Left->setParent(View->go_BeginnerGuideMask, true);
  tutorialHighlight = true;
  eng::Node::markChanged();
}

void UIWalletWindow::EndTutorialHighlight() {
  // OpenWithdrawal calls this at each opening; the flag lets only the first one after a highlight
  // send the events and call finishTutorial.
  if (!tutorialHighlight) return;
  tutorialHighlight = false;
  TrackerManager::SendEvent("Tutorial3Imp");
  TrackerManager::SendEvent("TutorialComplete");
  HideNode(View->go_BeginnerGuideMask);
  if (View->go_Left && leftHome_) {
    View->go_Left->setParent(leftHome_, true);
    // The index is a place among the children of the current parent, so it is set after the move.
    View->go_Left->setSiblingIndex(leftIndex_);
  }
  if (tileWindow.finishTutorial) tileWindow.finishTutorial();
}

// --- The records panel and the slide-in. ---

void UIWalletWindow::SetRecordsHeight(float height, bool expanded) {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  if (!panel) return;
  recordsOpen_ = expanded;
  const float width = expanded ? kRecordsExpandedWidth : ClosedRecordsWidth();
  recordsTween_.Kill();
  recordsTween_ = eng::tween::Size(panel, {width, height}, kRecordsSeconds)
                      .SetEase(eng::EaseType::OutQuad)
                      .OnUpdate([this] { PlaceRecordRows(); })
                      .OnComplete([this, expanded] {
                        if (View->btn_down) View->btn_down->node()->setActive(!expanded);
                        if (View->btn_up) View->btn_up->node()->setActive(expanded);
                      });
}

void UIWalletWindow::PlaceRecordRows() {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  eng::Node* rows = View->go_RecordRows;
  if (!panel || !rows) return;
  // How far open the panel is, 0 closed to 1 open; the lines follow it from the pill's middle band
  // to the three bands below the head.
  const float open =
      std::clamp((panel->size().y - kRecordsCollapsed) / (kRecordsExpanded - kRecordsCollapsed), 0.f, 1.f);
  // Beside the piggy bank the closed pill is narrow, and its line takes the panel's icon's place too.
  const bool narrow = ClosedRecordsWidth() < kRecordsWideWidth;
  if (eng::Node* icon = panel->find("spr_RecordIcon")) icon->setActive(!narrow || open > 0.f);
  const float left = eng::Lerp(narrow ? kRecordsNarrowLeft : kRecordsClosedLeft, kRecordsOpenLeft, open);
  const float right = eng::Lerp(kRecordsClosedRight, kRecordsOpenRight, open);
  const float width = std::max(0.f, panel->size().x - left - right);
  rows->rt.anchoredPosition = {eng::LayoutX(rows, left), eng::Lerp(0.f, kRecordsOpenTop, open)};
  rows->rt.sizeDelta.x = width;
  // Closed, the rows' stars would stand over the panel's icon or the line; they show once the top
  // band has cleared the icon. The row template follows too, so the rows the ticker makes from it start in
  // place.
  const bool stars = open >= 0.75f;
  auto place = [&](eng::Node* row) {
    row->rt.sizeDelta.x = width;
    if (eng::Node* icon = row->find("payIcon")) icon->setActive(stars);
  };
  if (View->go_RecordRow) place(View->go_RecordRow);
  if (auto* ticker = panel->get<RecordsTicker>())
    for (RecordRow& r : ticker->extractRecords)
      if (r.rectTransform) place(r.rectTransform);
  eng::Node::markChanged();
}

void UIWalletWindow::StartRecordsTicker() {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  if (!panel || !View->go_RecordRows || !View->go_RecordRow) return;
  recordsWidth_ = panel->rt.sizeDelta.x;
  auto* ticker = panel->add<RecordsTicker>();
  ticker->recordFather = View->go_RecordRows;
  ticker->recordPrefab = View->go_RecordRow;
  FitClosedRecords();
}

float UIWalletWindow::ClosedRecordsWidth() const {
  const bool pig = View && View->btn_PigReward && View->btn_PigReward->node()->activeSelf();
  return pig ? recordsWidth_ : kRecordsWideWidth;
}

void UIWalletWindow::FitClosedRecords() {
  eng::Node* panel = NodeOf(View->spr_RecordBg);
  if (!panel || recordsWidth_ <= 0.f || recordsOpen_) return;
  // A panel on its way closed heads for the width it has now.
  if (recordsTween_.IsActive()) return SetRecordsHeight(kRecordsCollapsed, false);
  panel->rt.sizeDelta.x = ClosedRecordsWidth();
  PlaceRecordRows();
}

void UIWalletWindow::SlideIn() {
  eng::Node* bg = NodeOf(View->spr_Bg);
  if (!bg) return;
  // The starting offsets are set before Show(), so the panel does not appear for a moment in its
  // final place. Both edges then move to 0 over the same time and with the same easing, while x
  // stays as it was.
  bg->setOffsetMax({bg->offsetMax().x, kSlideTopOffset});
  bg->setOffsetMin({bg->offsetMin().x, kSlideBottomOffset});
  Show();
  eng::tween::OffsetMax(bg, {bg->offsetMax().x, 0.f}, kSlideInSeconds).SetEase(eng::EaseType::OutQuad);
  eng::tween::OffsetMin(bg, {bg->offsetMin().x, 0.f}, kSlideInSeconds).SetEase(eng::EaseType::OutQuad);
}

// These names go out in the driver's "popups" list, so renaming one changes that answer. A window
// without its view reports none, and a missing node is passed over.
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
