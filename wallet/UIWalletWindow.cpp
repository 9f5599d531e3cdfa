/*
 * Shows the cash and diamond balances and brings credits into them, either at once or with a burst
 * that flies to the currency icon. An elimination runs from OnTilesEliminated through Fly to
 * Landed, and there AddToWallet changes the model and ShowAdded updates the labels. The effect
 * lists hold all the bursts, while the model's two stacks hold the idle ones. When the app pauses
 * or the window closes, credits still on their way are added early and marked, so that a later
 * landing shows them without paying twice. OnOpen must come first, because it makes the model.
 */
#include "wallet/UIWalletWindow.h"

#include <algorithm>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/MoneyText.h"
#include "audio_text/SoundEffect.h"
#include "audio_text/SoundManager.h"
#include "engine/loop/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "ui/UIManager.h"
#include "wallet/FlyToWallet.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/UIRankWindow.h"
#include "wallet/WalletShared.h"

// Ties each view field to its node's path in the prefab. The prefixes end in a slash and are
// joined as they stand, so a node moved in the prefab needs its path changed here.
std::vector<UIFieldAttribute> UIWalletView::FieldAttributes() {
  const std::string head = "spr_Bg/go_Head/", left = head + "go_Left/", diamond = head + "go_Diamond/",
                    pig = head + "btn_PigReward/", records = head + "spr_RecordBg/";
  const std::string chest = "go_ChestMask/go_ChestPanel/", pass = "go_PassLevelPop/go_PassLevelPanel/",
                    clear = "go_Clear12Pop/go_Clear12Panel/",
                    bonus = "go_Congratulations/go_CongratulationsPanel/",
                    revive = "go_Revive/go_RevivePanel/", failed = "go_Failed/go_FailedPanel/";
  return {UI_FIELD(spr_Bg, "spr_Bg"),
          UI_FIELD(go_Head, "spr_Bg/go_Head"),
          UI_FIELD(go_Left, head + "go_Left"),
          UI_FIELD(spr_CashIcon, left + "spr_CashIcon"),
          UI_FIELD(tx_CurrentAmount, left + "tx_CurrentAmount"),
          UI_FIELD(tx_AddAmount, left + "tx_AddAmount"),
          UI_FIELD(btn_Withdrawal, left + "btn_Withdrawal"),
          UI_FIELD(spr_DiamondIcon, diamond + "spr_DiamondIcon"),
          UI_FIELD(tx_diamondAmount, diamond + "tx_diamondAmount"),
          UI_FIELD(tx_AddDiamondAmount, diamond + "tx_AddDiamondAmount"),
          UI_FIELD(btn_PigReward, head + "btn_PigReward"),
          UI_FIELD(spr_PigProgress, pig + "spr_PigProgress"),
          UI_FIELD(btn_Missions, head + "btn_Missions"),
          UI_FIELD(btn_Rank, head + "btn_Rank"),
          UI_FIELD(spr_RecordBg, head + "spr_RecordBg"),
          UI_FIELD(go_RecordRows, records + "go_RecordRows"),
          UI_FIELD(go_RecordRow, records + "go_RecordRows/go_RecordRow"),
          UI_FIELD(btn_down, records + "btn_down"),
          UI_FIELD(btn_up, records + "btn_up"),
          UI_FIELD(btn_LuckChest, head + "btn_LuckChest"),
          UI_FIELD(go_ChestMask, "go_ChestMask"),
          UI_FIELD(btn_GetReward, chest + "btn_GetReward"),
          UI_FIELD(btn_GiveUp, chest + "btn_GiveUp"),
          UI_FIELD(go_PassLevelPop, "go_PassLevelPop"),
          UI_FIELD(spr_PassLevelCashIcon, pass + "spr_PassLevelCashIcon"),
          UI_FIELD(tx_PassLevelAmount, pass + "tx_PassLevelAmount"),
          UI_FIELD(tx_TodayClearances, pass + "go_Stats/go_Clearances/tx_TodayClearances"),
          UI_FIELD(tx_AverageChallenge, pass + "go_Stats/go_Challenge/tx_AverageChallenge"),
          UI_FIELD(tx_AverageWithdrawal, pass + "go_Stats/go_Withdrawal/tx_AverageWithdrawal"),
          UI_FIELD(tx_PassLevelTip, pass + "tx_PassLevelTip"),
          UI_FIELD(tx_PassLevelDate, pass + "tx_PassLevelDate"),
          UI_FIELD(btn_ClosePassLevel, pass + "btn_ClosePassLevel"),
          UI_FIELD(go_Clear12Pop, "go_Clear12Pop"),
          UI_FIELD(spr_Clear12Diamond, clear + "spr_Clear12Diamond"),
          UI_FIELD(tx_Clear12Amount, clear + "tx_Clear12Amount"),
          UI_FIELD(btn_getOneClear, clear + "btn_getOneClear"),
          UI_FIELD(btn_getDoubleClear, clear + "btn_getDoubleClear"),
          UI_FIELD(go_Congratulations, "go_Congratulations"),
          UI_FIELD(spr_CongratulationsCashIcon, bonus + "spr_CongratulationsCashIcon"),
          UI_FIELD(tx_CongratulationsAmount, bonus + "tx_CongratulationsAmount"),
          UI_FIELD(tx_CongratulationsDiamond, bonus + "tx_CongratulationsDiamond"),
          UI_FIELD(btn_CongratulationsOfClaim, bonus + "btn_CongratulationsOfClaim"),
          UI_FIELD(btn_CongratulationsOfGiveUp, bonus + "btn_CongratulationsOfGiveUp"),
          UI_FIELD(go_Revive, "go_Revive"),
          UI_FIELD(tx_ReviveClearances, revive + "go_Stats/go_Clearances/tx_ReviveClearances"),
          UI_FIELD(tx_ReviveChallenge, revive + "go_Stats/go_Challenge/tx_ReviveChallenge"),
          UI_FIELD(tx_ReviveWithdrawal, revive + "go_Stats/go_Withdrawal/tx_ReviveWithdrawal"),
          UI_FIELD(btn_ReviveButton, revive + "btn_ReviveButton"),
          UI_FIELD(btn_ReviveClose, revive + "btn_ReviveClose"),
          UI_FIELD(go_Failed, "go_Failed"),
          UI_FIELD(tx_FailedAmount, failed + "tx_FailedAmount"),
          UI_FIELD(tx_FailedLevel, failed + "tx_FailedLevel"),
          UI_FIELD(btn_FailedContinue, failed + "btn_FailedContinue"),
          UI_FIELD(go_BeginnerGuideMask, "go_BeginnerGuideMask"),
          UI_FIELD(go_FlyCash, "go_FlyCash"),
          UI_FIELD(go_FlyDiamond, "go_FlyDiamond")};
}

// --- Opening and closing. ---

void UIWalletWindow::OnOpen(const UIParams&) {
  if (!View) return;
  // 1. The model and the balances.
  model = std::make_unique<WalletModel>();
  // While freshRecord is true, BalanceText shows a plain zero instead of the stored cash. The
  // first credit clears it.
  freshRecord = model->LoadWalletData();
  RefreshBalances();
  // 2. The currency icons of the language.
  for (const char* code : {"de", "fr", "it", "ru", "zh-Hant-HK", "ko", "pt", "ja", "nl"})
    languageMapCurrency[code] = wallet::CurrencyIcon(code);
  // The bursts must be collected before PutCurrencyIcons, which also changes the icons inside
  // them, and the language map must be filled by then because the icon is looked up in it.
  BindEffects();
  PutCurrencyIcons();
  // 3. The bursts wait on their stacks.
  model->qianControllers = cashEffects_;
  // At the start all bursts are idle, so the stacks begin as full copies of the lists. From here
  // on, the difference in size is the number in the air.
  model->diamondControllers = diamondEffects_;
  // 4. The goal lists.
  model->onlyGoalsClears = WalletGoals::CreateClearGoals();
  model->onlyGoalsPassLevels = WalletGoals::CreateLevelGoals();
  // 5. Buttons, the hidden pop-ups, the empty piggy bank, the ads shown so far.
  BindButtons();
  for (eng::Node* pop : {View->go_Clear12Pop, View->go_PassLevelPop, View->go_Congratulations,
                         View->go_Revive, View->go_Failed, View->go_ChestMask, View->go_BeginnerGuideMask})
    if (pop) pop->setActive(false);
  if (View->spr_PigProgress) View->spr_PigProgress->fillAmount = 0.f;
  if (View->btn_up) View->btn_up->node()->setActive(false);
  repeatingAdCount = eng::SettingsStore::Get().GetInt(kRepeatingAdCountKey, 0);
  if (View->tx_AddAmount) {
    // The resting place is taken before the first FloatUp moves the label; each later rise starts
    // from it and returns to it.
    addLabelHome_ = View->tx_AddAmount->node()->rt.anchoredPosition;
    View->tx_AddAmount->node()->setActive(false);
  }
  if (View->tx_AddDiamondAmount) {
    addDiamondLabelHome_ = View->tx_AddDiamondAmount->node()->rt.anchoredPosition;
    View->tx_AddDiamondAmount->node()->setActive(false);
  }
  if (View->go_Left) {
    leftHome_ = View->go_Left->parent();
    leftIndex_ = View->go_Left->siblingIndex();
  }
  // The piggy bank shows once a triple-tile window says it is there.
  SetGameMode(gameMode);
  StartRecordsTicker();
  // The app may be ended while in the background, and quitting gives the same notice.
  eng::Engine::Get().onApplicationPause.Add(
      [this](bool paused) {
        // Coming back needs no step of its own: a burst that was marked here flies on and only
        // shows its label when it lands.
        if (paused) StoreCreditsOnTheirWay("paused");
      },
      UIGo());
}

// Whatever is still on its way is the player's already: add it before the window goes.
void UIWalletWindow::OnClose(const UIParams&) { StoreCreditsOnTheirWay("closed"); }

// Gathers what is owed from bursts, the ad pop-up and the chest into one change of the balances.
// Each source is marked or emptied as it is counted, so a pause followed by closing pays once:
// with bursts of 0.5 and 0.25 in the air, the first call adds 0.75 cash and the second finds
// nothing.
void UIWalletWindow::StoreCreditsOnTheirWay(const char* why) {
  if (!model) return;
  float cash = 0.f, diamonds = 0.f;
  for (FlyToWallet* e : cashEffects_)
    if (e->Flying() && !e->stored()) {
      cash += e->amount();
      e->MarkStored();
    }
  for (FlyToWallet* e : diamondEffects_)
    if (e->Flying() && !e->stored()) {
      diamonds += e->amount();
      e->MarkStored();
    }
  // The pop-up's credit, at the amount its way out will pay; the cadence counter is its way out's.
  if (adPending_ && !adCashStored_) {
    cash += wallet::EliminationAmount(model->countryMappingPrice, gameMode, LanguageManager::CurrentLanguage,
                                      UserData::ClassicLevel());
    // The flag tells that the pop-up's cash is already in the balance while the pop-up itself
    // stays pending. The diamond has its own flag because it is owed only when adWithDiamond_ is
    // set.
    adCashStored_ = true;
  }
  if (adPending_ && adWithDiamond_ && !adDiamondStored_) {
    diamonds += 1.f;
    adDiamondStored_ = true;
  }
  // The pending chest amount moves over to chestStored_, which keeps count of how much was added
  // ahead of time, and is then cleared so that another call cannot add it again.
  diamonds += chestPending_;
  chestStored_ += chestPending_;
  chestPending_ = 0.f;
  // With nothing owed, the model is left alone and freshRecord keeps its value, so pausing an
  // untouched wallet does not change the balance shown.
  if (cash <= 0.f && diamonds <= 0.f) return;
  model->AddBalances(diamonds, cash);
  freshRecord = false;
  RefreshBalances();
  eng::Log::Infof("wallet: {0} with {1} cash and {2} diamonds on their way, added", why, wallet::F2(cash),
                  wallet::F2(diamonds));
}

void UIWalletWindow::BindEffects() {
  cashEffects_.clear();
  diamondEffects_.clear();
  // Each child of the holder is one burst, so the number of children in the prefab limits how many
  // credits can fly at the same time. getOrAdd reuses a component that is already on the child.
  auto take = [](eng::Node* holder, std::vector<FlyToWallet*>& out) {
    if (!holder) return;
    for (auto& c : holder->children()) {
      auto* e = c->getOrAdd<FlyToWallet>();
      e->Bind();
      out.push_back(e);
    }
  };
  take(View->go_FlyCash, cashEffects_);
  take(View->go_FlyDiamond, diamondEffects_);
}

void UIWalletWindow::PutCurrencyIcons() {
  // A language without an entry in the map keeps the icons that the view came with.
  auto it = languageMapCurrency.find(LanguageManager::CurrentLanguage);
  if (it == languageMapCurrency.end()) return;
  const std::string& icon = it->second;
  for (eng::Image* img : {View->spr_CashIcon, View->spr_PassLevelCashIcon, View->spr_CongratulationsCashIcon})
    if (img) img->sprite = icon;
  if (eng::Node* failedIcon =
          View->go_Failed ? View->go_Failed->find("go_FailedPanel/spr_FailedCashIcon") : nullptr)
    if (auto* img = failedIcon->get<eng::Image>()) img->sprite = icon;
  for (FlyToWallet* e : cashEffects_)
    for (eng::Node* q : e->qianList)
      if (auto* img = q->get<eng::Image>()) img->sprite = icon;
}

void UIWalletWindow::BindButtons() {
  auto on = [](eng::Button* b, std::function<void()> fn) {
    // A button missing from the view is passed over, so the callers need no check of their own.
    if (b) b->onClick.Add(std::move(fn));
  };
  on(View->btn_Withdrawal, [this] { OpenWithdrawal(); });
  on(View->btn_down, [this] { SetRecordsHeight(kRecordsExpanded, true); });
  on(View->btn_up, [this] { SetRecordsHeight(kRecordsCollapsed, false); });
  // The whole panel opens and closes it too, so a tap beside the small arrow is not lost.
  if (View->spr_RecordBg)
    on(View->spr_RecordBg->node()->getOrAdd<eng::Button>(), [this] {
      if (recordsOpen_)
        SetRecordsHeight(kRecordsCollapsed, false);
      else
        SetRecordsHeight(kRecordsExpanded, true);
    });
  on(View->btn_Rank, [] {
    PlaySound(GameAudio::ButtonClick);
    UIManager::OpenUI<UIRankWindow>();
  });
  on(View->btn_Missions, [] {
    PlaySound(GameAudio::ButtonClick);
    UIManager::OpenUI<UIGoalsWindow>();
  });
  BindPopupButtons();
  // The piggy bank only shows its progress.
  if (View->btn_PigReward) View->btn_PigReward->interactable = false;
}

// --- Credits. ---

void UIWalletWindow::OnTilesEliminated(eng::Vec3 position) {
  // OnOpen makes no model when the view is missing, so this one check covers both cases.
  if (!model) return;
  // 1. Remember where, and log the cadence.
  lastEliminationPosition = position;
  eng::Log::Infof("PlayRepeatingAd~:{0},{1},{2},{3}", model->eliminationsSinceAd, kAdInterval - 1,
                  UserData::ClassicLevel(), kAdMinLevel);
  // 2. Credited directly, or 3. through the ad pop-up. An elimination that ends while the pop-up
  // still holds one is credited directly: the pop-up pays once, for the elimination that opened it.
  const bool direct = model->eliminationsSinceAd < kAdInterval - 1 || UserData::ClassicLevel() < kAdMinLevel;
  // If kAdInterval were 5, counts 0 to 3 would be credited directly and a count of 4 would open
  // the pop-up. Below kAdMinLevel the credit is direct whatever the count. adPending_ is set
  // before the pop-up is shown and holds off a second one.
  if (direct || adPending_) {
    FlyCashFrom(position, model->EarningsPerElimination(false, gameMode));
  } else {
    eng::Log::Info("PlayRepeatingAd~");
    adPending_ = true;
    adPosition_ = position;
    ShowAdPopup();
    After(
        kAdPopupDelay, [this] { AdPopupAutomatic(); }, &adTimer_);
  }
  // 4. The elimination goals.
  WalletGoals::AddClearProgress(model->onlyGoalsClears);
}

// Needs the model and the view, which Fly uses without checking; OnTilesEliminated checks the
// model before it calls this.
void UIWalletWindow::FlyCashFrom(eng::Vec3 start, float amount) {
  Fly(model->qianControllers, 1, start, amount);
}

void UIWalletWindow::FlyDiamondsFrom(eng::Vec3 start, float amount) {
  Fly(model->diamondControllers, 2, start, amount);
}

// Sends one idle burst to the wallet with its amount. With stored set, the amount is already in
// the balance, so both ways out, with or without a burst, show the label and leave the model
// alone.
void UIWalletWindow::Fly(std::vector<FlyToWallet*>& stack, int kind, eng::Vec3 start, float amount,
                         bool stored) {
  const float diamonds = kind == FlyToWallet::Cash ? 0.f : amount;
  const float cash = kind == FlyToWallet::Cash ? amount : 0.f;
  if (stack.empty()) {
    // Every burst of the kind is in the air: the credit goes in at once, with its label and no burst.
    if (stored)
      ShowAdded(diamonds, cash);
    else
      AddToWallet(diamonds, cash);
    return;
  }
  // The burst leaves the stack for the whole flight and returns in Landed, so no other credit can
  // take it over while it still carries an amount.
  FlyToWallet* effect = stack.back();
  stack.pop_back();
  effect->walletTarget = WorldOf(kind == FlyToWallet::Cash ? static_cast<eng::Component*>(View->spr_CashIcon)
                                                           : View->spr_DiamondIcon);
  effect->Fly(start, kind, amount, [this, effect](int k, float a) { Landed(effect, k, a); });
  // The mark is set once the flight has begun; Landed and StoreCreditsOnTheirWay both read it to
  // leave this amount out.
  if (stored) effect->MarkStored();
}

// Runs at the end of a flight. The stored mark is read now and not at the start, because a pause
// may have added the amount while the burst was in the air.
void UIWalletWindow::Landed(FlyToWallet* effect, int kind, float amount) {
  PlaySound(GameAudio::addAmount);
  const float diamonds = kind == FlyToWallet::Cash ? 0.f : amount;
  const float cash = kind == FlyToWallet::Cash ? amount : 0.f;
  if (effect->stored())
    ShowAdded(diamonds, cash);
  else
    AddToWallet(diamonds, cash);
  auto& stack = kind == FlyToWallet::Cash ? model->qianControllers : model->diamondControllers;
  // A burst may be on the stack only once. Listed twice, it could be handed to two credits at a
  // time, and the in-flight counts would come out too low.
  if (std::find(stack.begin(), stack.end(), effect) == stack.end()) stack.push_back(effect);
}

// Diamonds come first here and in AddBalances. Both are floats, so swapped arguments would compile
// and pay into the wrong balance. The model changes before ShowAdded, which reads the new balance
// from it.
void UIWalletWindow::AddToWallet(float diamonds, float cash) {
  if (!model) return;
  model->AddBalances(diamonds, cash);
  freshRecord = false;
  ShowAdded(diamonds, cash);
}

void UIWalletWindow::ShowAdded(float diamonds, float cash) {
  RefreshBalances();
  // A zero amount floats no label: a goal reward paid as AddToWallet(reward, 0) raises the diamond
  // label alone.
  if (cash > 0.f) FloatUp(View->tx_AddAmount, addLabelHome_, addLabel_, money::Cash(cash, {.plus = true}));
  if (diamonds > 0.f)
    FloatUp(View->tx_AddDiamondAmount, addDiamondLabelHome_, addDiamondLabel_,
            money::Number(diamonds, {.plus = true}));
}

void UIWalletWindow::RefreshBalances() {
  if (View->tx_CurrentAmount) View->tx_CurrentAmount->text = BalanceText();
  if (View->tx_diamondAmount && model && model->trueColorData)
    View->tx_diamondAmount->text = money::Number(model->trueColorData->diamondBalance);
  eng::Node::markChanged();
}

std::string UIWalletWindow::BalanceText() const {
  // A wallet with no model, no data or a fresh record reads as zero without decimals; after the
  // first credit the true balance is shown.
  if (!model || !model->trueColorData || freshRecord)
    return money::Cash(0.f, {.digits = money::Digits::Whole});
  return money::Cash(model->trueColorData->cashBalance);
}

void UIWalletWindow::FloatUp(eng::Text* label, eng::Vec2 home, eng::TweenHandle& tween,
                             const std::string& text) {
  if (!label) return;
  eng::Node* n = label->node();
  // The running rise is stopped first and the label put back home. Otherwise two credits in quick
  // succession would have two tweens moving one label, and the second would start from halfway up.
  tween.Kill();
  label->text = text;
  n->rt.anchoredPosition = home;
  n->setActive(true);
  tween = eng::tween::AnchorPosY(n, home.y + kLabelRise, kLabelSeconds)
              .SetEase(eng::EaseType::OutQuad)
              .OnComplete([n, home] {
                n->setActive(false);
                n->rt.anchoredPosition = home;
              });
}

// Adds to the piggy bank and lets the bar follow. When the model reports it full, the bonus pop-up
// opens and the bar drops to empty, so that the tween then grows from zero to the progress the
// model holds at that point.
void UIWalletWindow::AddPigProgress(int count) {
  if (!model) return;
  const bool full = model->AddPigProgress(count);
  eng::Image* bar = View->spr_PigProgress;
  if (full) {
    ShowBonusPopup();
    if (bar) bar->fillAmount = 0.f;
  }
  // Both sides are cast because whole-number division would give 0 for a partly filled bank. The
  // divisor is one more than kPigFull: if that were 9, a progress of 9 would fill 0.9 of the bar.
  if (bar)
    eng::tween::Fill(bar,
                     static_cast<float>(model->pigProgress) / static_cast<float>(WalletModel::kPigFull + 1),
                     kPigFillSeconds)
        .SetEase(eng::EaseType::OutQuad);
}

// The level number is not used: any passed level counts as one step for the pass-level goals.
void UIWalletWindow::OnTileLevelPassed(int) {
  if (model) WalletGoals::AddLevelProgress(model->onlyGoalsPassLevels);
}

// The claim goes into the same list that OnTilesEliminated adds progress to, so later progress
// works on a list that already knows of it.
void UIWalletWindow::MarkClearGoalClaimed(int goalId) {
  if (model) WalletGoals::MarkClearGoalClaimed(model->onlyGoalsClears, goalId);
}

void UIWalletWindow::MarkLevelGoalClaimed(int goalId) {
  if (model) WalletGoals::MarkLevelGoalClaimed(model->onlyGoalsPassLevels, goalId);
}

// The mode is kept even when there is no view yet; OnOpen calls this again with the kept value,
// and so the piggy bank button matches it.
void UIWalletWindow::SetGameMode(GameMode mode) {
  gameMode = mode;
  if (View && View->btn_PigReward) View->btn_PigReward->node()->setActive(mode == GameMode::Classic);
  FitClosedRecords();
}

// --- Small helpers. ---

int UIWalletWindow::CashInFlight() const {
  return model ? static_cast<int>(cashEffects_.size() - model->qianControllers.size()) : 0;
}

int UIWalletWindow::DiamondsInFlight() const {
  return model ? static_cast<int>(diamondEffects_.size() - model->diamondControllers.size()) : 0;
}

// The timer is registered with the window's root node. Without a root nothing is scheduled, fn
// does not run and the caller's id keeps its old value.
void UIWalletWindow::After(float seconds, std::function<void()> fn, int* id) {
  eng::Node* root = UIGo();
  if (!root) return;
  const int timer = eng::TimerUtility::Get().Register(seconds, std::move(fn), root);
  if (id) *id = timer;
}

// A missing component or node gives a default position, so a view without the currency icon still
// gives Fly a target.
eng::Vec3 UIWalletWindow::WorldOf(const eng::Component* c) const {
  return c && c->node() ? c->node()->worldPosition() : eng::Vec3{};
}
