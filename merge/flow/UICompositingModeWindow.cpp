// The merge window's lifecycle, buttons, button states, leaving and the driver's view of it.
#include "merge/flow/UICompositingModeWindow.h"

#include <algorithm>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "app/TrackerManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Modal.h"
#include "engine/device/Device.h"
#include "engine/timer/Timer.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "merge/board/GameEvents.h"
#include "merge/flow/ComboEffect.h"
#include "merge/flow/GameProgressManager.h"
#include "merge/flow/MergeSettings.h"
#include "pages/UISettingPageWindow.h"
#include "ui/BuildSettings.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "wallet/WalletBridge.h"

namespace {

// An empty address opens nothing, so a page that is not configured makes its button a no-op.
void OpenPage(const char* key) {
  std::string url = BuildSettings::WebAddress(key);
  if (!url.empty()) eng::WebOpener::Open(url);
}

// Gives the first effect found, or null both for a missing node and for a node without effects, so
// the particle fields of the model may be null.
eng::ParticleEffect* ParticleIn(eng::Node* n) {
  if (!n) return nullptr;
  std::vector<eng::ParticleEffect*> found;
  n->getInChildren(found);
  return found.empty() ? nullptr : found.front();
}

}  // namespace

// Each path is put together from the region prefixes, so a region that moves in the prefab is
// changed in one string here. For example, btn_Send comes out as
// spr_Bg/Feet/GameObject/GameObject/btn_Send. Paths have to match the prefab's node names exactly,
// odd spellings included.
std::vector<UIFieldAttribute> UICompositingModeView::FieldAttributes() {
  const std::string head = "spr_Bg/Head/", body = "spr_Bg/Body/", feet = "spr_Bg/Feet/";
  const std::string buttons = feet + "GameObject/GameObject/";
  const std::string won = feet + "go_Congratulations/";
  const std::string privacy = "go_PrivacyPolicy/go_PrivacyPanel/";
  return {UI_FIELD(spr_Bg, "spr_Bg"),
          UI_FIELD(tmp_Score1, head + "go_Score/tmp_Score1"),
          UI_FIELD(tmp_Score2, head + "go_Score/tmp_Score2"),
          UI_FIELD(tmp_Score3, head + "go_Score/tmp_Score3"),
          UI_FIELD(btn_setting, head + "btn_setting"),
          UI_FIELD(btn_backHome, head + "btn_backHome"),
          UI_FIELD(go_targetScoreTip, head + "go_targetScoreTip"),
          UI_FIELD(tx_tipTargetText, head + "go_targetScoreTip/tx_tipTargetText"),
          UI_FIELD(go_TargetProgressManager, head + "go_TargetProgressManager"),
          UI_FIELD(btn_passCurrentLevel, head + "btn_passCurrentLevel"),
          UI_FIELD(btn_chonglai, head + "btn_chonglai"),
          UI_FIELD(btn_SwitchTX, head + "btn_SwitchTX"),
          UI_FIELD(go_Chessboard, body + "go_Chessboard"),
          UI_FIELD(go_BatterEffect, body + "go_BatterEffect"),
          UI_FIELD(go_Good, body + "go_Good"),
          UI_FIELD(go_Cool, body + "go_Cool"),
          UI_FIELD(go_Amazing, body + "go_Amazing"),
          UI_FIELD(go_Excellen, body + "go_Excellen"),
          UI_FIELD(btn_Send, buttons + "btn_Send"),
          UI_FIELD(go_ParticleSendBtn, buttons + "btn_Send/go_ParticleSendBtn"),
          UI_FIELD(btn_Composition, buttons + "btn_Composition"),
          UI_FIELD(go_ParticleComposition, buttons + "btn_Composition/go_ParticleComposition"),
          UI_FIELD(btn_OrganizeBoard, buttons + "btn_OrganizeBoard"),
          UI_FIELD(go_Finger, feet + "go_Finger"),
          UI_FIELD(ex_1BeginnerGuide, feet + "ex_1BeginnerGuide"),
          UI_FIELD(ex_2BeginnerGuide, feet + "ex_2BeginnerGuide"),
          UI_FIELD(ex_3BeginnerGuide, feet + "ex_3BeginnerGuide"),
          UI_FIELD(ex_4BeginnerGuide, feet + "ex_4BeginnerGuide"),
          UI_FIELD(ex_5BeginnerGuide, feet + "ex_5BeginnerGuide"),
          UI_FIELD(go_guideTip, feet + "go_guideTip"),
          UI_FIELD(tx_guideTip, feet + "go_guideTip/tx_guideTip"),
          UI_FIELD(go_StuckBanner, feet + "go_StuckBanner"),
          UI_FIELD(go_Congratulations, won),
          UI_FIELD(go_CongratulationsBg, won + "go_CongratulationsBg"),
          UI_FIELD(tx_passCurrentLevel, won + "go_CongratulationsPanel/spr_Badge/tx_passCurrentLevel"),
          UI_FIELD(btn_OkButton, won + "go_CongratulationsPanel/btn_OkButton"),
          UI_FIELD(spr_Mask, "spr_Mask"),
          UI_FIELD(go_PrivacyPolicy, "go_PrivacyPolicy"),
          UI_FIELD(btn_AcceptPrivacy, privacy + "btn_AcceptPrivacy"),
          UI_FIELD(btn_ClosePrivacy, privacy + "btn_ClosePrivacy"),
          UI_FIELD(btn_Terms, privacy + "btn_Terms"),
          UI_FIELD(btn_Privacy, privacy + "btn_Privacy")};
}

int UICompositingModeWindow::After(float seconds, std::function<void()> fn) {
  return eng::TimerUtility::Get().Register(seconds, std::move(fn), life_);
}

// --- A. Opening ---

void UICompositingModeWindow::OnOpen(const UIParams&) {
  // 1.
  model = std::make_unique<CompositingModeModel>();
  // The model is made before this test, so the accessors that read it work even for a window
  // without a view; nothing further is set up in that case.
  if (!View) return;
  if (View->go_Chessboard) model->compositingChessboard = Chessboard::Create(View->go_Chessboard, this);
  if (View->go_TargetProgressManager)
    model->gameProgressManager = View->go_TargetProgressManager->getOrAdd<GameProgressManager>();
  if (View->go_BatterEffect) {
    model->_batterEffect = View->go_BatterEffect->getOrAdd<ComboEffect>();
    View->go_BatterEffect->setActive(false);
  }
  model->particleSendBtn = ParticleIn(View->go_ParticleSendBtn);
  model->particleComposition = ParticleIn(View->go_ParticleComposition);
  // These targets stand for a first game. A stored level replaces all three in step 4, before
  // OnShow hands them to the board.
  model->currentTarget = model->startTarget = 5;
  model->endTarget = 10;
  BindPrivacy();
  // Set ahead of initConfigs, which overwrites a setting only when its key is present. Placed
  // after it, this line would wipe out a configured value.
  model->easyProbability = CompositingModeModel::kDefaultEasyProbability;

  // 2. Remote values that came before this opening are in the settings already; later ones raise this.
  CarryMergeSettings();
  if (auto* context = GameContext::GetOrCreate())
    context->AfterInitSuccessful.Add([this] { initConfigs(); }, life_);
  initConfigs();

  // 3. A copy: IsFirstGame of the stored record stays until the first save after the tutorial.
  GameClassicData stored = StoredRecord();
  model->batterCount = stored.BatterCount;
  model->score = stored.Score;
  ShowScore(model->score, model->score);

  // 4.
  if (stored.IsFirstGame) {
    model->firstPlay = true;
    // An empty savedRecord is how OnShow knows a first game: it then restores nothing and
    // schedules the tutorial.
    savedRecord.reset();
    // An index of 0 or more means the tutorial is running. CheckContainerPieceStatus and
    // BoardStuck both test for it and stay out of the way until it is negative.
    model->beginnerGuideIndex = 0;
    TrackerManager::SendEvent("FirstEntryClassic");
  } else {
    savedRecord = stored;
    model->startTarget = stored.StartTarget;
    model->endTarget = stored.EndTarget;
    model->currentTarget = stored.CurrentTarget;
  }

  // 5.
  if (View->go_guideTip) View->go_guideTip->rt.scale = {0.f, 0.f};
  if (eng::Node* won = View->go_Congratulations) {
    auto* canvas = won->getOrAdd<eng::Canvas>();
    if (!canvas->overrideSorting || canvas->sortingLayerName != "Tip") {
      canvas->overrideSorting = true;
      canvas->sortingLayerName = "Tip";
    }
  }
  if (View->go_Congratulations) View->go_Congratulations->setActive(false);
  if (View->go_Finger) {
    View->go_Finger->getOrAdd<eng::CanvasGroup>()->alpha = 0.f;
    View->go_Finger->setActive(false);
  }
  for (eng::Node* n : {View->go_Good, View->go_Cool, View->go_Amazing, View->go_Excellen})
    if (n) n->setActive(false);
  for (eng::Node* n :
       {View->go_ParticleSendBtn, View->go_ParticleComposition, View->ex_1BeginnerGuide,
        View->ex_2BeginnerGuide, View->ex_3BeginnerGuide, View->ex_4BeginnerGuide, View->ex_5BeginnerGuide})
    if (n) n->setActive(false);
  if (View->spr_Mask) View->spr_Mask->node()->setActive(false);

  // 6.
  if (View->btn_Send) btnSendCanvasGroup = View->btn_Send->node()->getOrAdd<eng::CanvasGroup>();
  if (View->btn_Composition)
    btnCompositionCanvasGroup = View->btn_Composition->node()->getOrAdd<eng::CanvasGroup>();
  BindButtons();
  BindStuckBanner();
  // Composing starts off and waits for ActiveCompositingButton to find an Active container.
  // Dealing starts on except on a first game, where the tutorial decides when the button may be
  // used.
  SetCompositionEnabled(false);
  SetSendEnabled(!model->firstPlay);
  auto& events = GameEvents::Instance();
  // GameEvents is shared and outlives this window, while the handlers capture this. Registering
  // them under life_ lets OnClose drop them all with one Reset.
  events.ActiveCompositingCallBack.Add([this] { ActiveCompositingButton(); }, life_);
  events.GroupSelectedCallBack.Add([this] { NotActiveCompositingButton(); }, life_);
  events.ContainerEvaluatedCallBack.Add([this] { FullContainerCallBack(); }, life_);

  // 7.
  auto* context = GameContext::Instance();
  if (View->btn_passCurrentLevel)
    View->btn_passCurrentLevel->node()->setActive(context && context->showPassLevelButton);
}

// Defaults stand in when nothing is stored, so OnOpen needs no check for a missing record. The
// result is a value, and changing it does not touch the stored record.
GameClassicData UICompositingModeWindow::StoredRecord() const {
  auto stored = UserData::GameClassicData();
  return stored ? *stored : GameClassicData::Defaults();
}

void UICompositingModeWindow::BindPrivacy() {
  // The panel shows on each opening until the acceptance has been stored; OnAcceptPrivacyClick
  // does both the storing and the hiding.
  if (View->go_PrivacyPolicy) View->go_PrivacyPolicy->setActive(!UserData::PrivacyAccepted());
  // Its only way out besides accepting quits the game: the back key waits for the player's choice.
  eng::Modal::Declare(View->go_PrivacyPolicy, eng::BackKey::Swallow());
  if (View->btn_AcceptPrivacy)
    View->btn_AcceptPrivacy->onClick.Add([this] { OnAcceptPrivacyClick(); }, life_);
  if (View->btn_ClosePrivacy) View->btn_ClosePrivacy->onClick.Add([] { eng::AppControl::Quit(); }, life_);
  if (View->btn_Terms) View->btn_Terms->onClick.Add([] { OpenPage(BuildSettings::kTermsUrl); }, life_);
  if (View->btn_Privacy) View->btn_Privacy->onClick.Add([] { OpenPage(BuildSettings::kPrivacyUrl); }, life_);
}

void UICompositingModeWindow::OnAcceptPrivacyClick() {
  UserData::SetPrivacyAccepted(true);
  if (View->go_PrivacyPolicy) View->go_PrivacyPolicy->setActive(false);
}

void UICompositingModeWindow::BindButtons() {
  // Skips buttons the prefab lacks and ties each handler to life_, because the handlers capture
  // this.
  auto bind = [this](eng::Button* b, std::function<void()> fn) {
    if (b) b->onClick.Add(std::move(fn), life_);
  };
  // The click sound is played here and not in ReplayLevel, because the stuck banner also calls
  // ReplayLevel and has already played the sound itself in Pressed.
  bind(View->btn_chonglai, [this] {
    PlaySound(GameAudio::ButtonClick);
    ReplayLevel();
  });
  bind(View->btn_passCurrentLevel, [this] { PassLevel(); });
  bind(View->btn_OkButton, [this] { BtnOkButton(); });
  bind(View->btn_OrganizeBoard, [this] { OrganizeBoardRequest(); });
  bind(View->btn_backHome, [this] { BackHome(); });
  bind(View->btn_SwitchTX, [this] { SwitchOutLine(); });
  bind(View->btn_setting, [this] { ShowSetting(); });
  bind(View->btn_Composition, [this] { Compositing(); });
  bind(View->btn_Send, [this] { SendCard(); });
}

void UICompositingModeWindow::BindStuckBanner() {
  stuckBanner.Bind(View->go_StuckBanner);
  stuckBanner.stuck = [this] { return BoardStuck(); };
  // No ads service yet: the first request makes one, which with ads off grants at once.
  stuckBanner.adReady = [] {
    const AdService* ads = AdService::Instance();
    return !ads || ads->RewardedAvailable();
  };
  stuckBanner.replay = [this] { ReplayLevel(); };
  stuckBanner.organize = [this] { OrganizeBoardRequest(); };
}

// Runs once during opening and again whenever AfterInitSuccessful is raised, so it must stay
// repeatable. A key that is absent leaves the model's value as it was, and the cast to int drops
// any fraction. The model is tested because the event may find none.
void UICompositingModeWindow::initConfigs() {
  auto* context = GameContext::Instance();
  if (!context || !model) return;
  const auto& configs = context->configs;
  auto read = [&configs](const char* key, int& into) {
    if (auto it = configs.find(key); it != configs.end()) into = static_cast<int>(it->second);
  };
  read(kLevelMaxEasyKey, model->levelMaxEasy);
  read(kEasyProbabilityKey, model->easyProbability);
  read(kFirstShowBannerTimeKey, model->firstShowBannerTime);
  eng::Log::Infof("merge settings: levelMaxEasy {0}, easyProbability {1}, firstShowBannerTime {2}",
                  model->levelMaxEasy, model->easyProbability, model->firstShowBannerTime);
}

// --- B. Showing ---

void UICompositingModeWindow::OnShow() {
  // The set-up runs once per window. Later shows, such as coming back from another page, skip to
  // the game mode and loading lines below and leave the board, targets and buttons as the player
  // left them.
  if (isShowTimeFirst && model) {
    isShowTimeFirst = false;
    // 1.
    if (Chessboard* board = Board())
      board->InitChessboard(model->startTarget, model->endTarget, savedRecord ? &*savedRecord : nullptr);
    // 2 to 4.
    SetTargetRow(model->currentTarget, true);
    // A restored board may have nothing to deal to; the button says so from the start.
    if (savedRecord) {
      // CheckContainerPieceStatus can turn the button on but not off, and OnOpen left it on for a
      // restored level. Switching it off first makes the result depend on whether a Normal
      // container exists.
      SetSendEnabled(false);
      CheckContainerPieceStatus();
    }
    // 5.
    if (!savedRecord) {
      // During the wait for the tutorial the player can't leave, replay or organize: the back
      // button is gone and the other three are dimmed and inert. Whatever ends the tutorial has to
      // bring them back.
      if (View->btn_backHome) View->btn_backHome->node()->setActive(false);
      SetButtonResponds(View->btn_setting, false);
      SetButtonResponds(View->btn_chonglai, false);
      SetButtonResponds(View->btn_OrganizeBoard, false);
      After(kTutorialDelay, [this] { StartTutorial(); });
    }
  }
  WalletBridge::Get().SetGameMode(GameMode::Mystery);
  if (auto* context = GameContext::GetOrCreate(); context && context->gameLoading)
    context->gameLoading->HiddenLoading();
}

// The first call sets up the row at startTarget and then moves it on if the level was partly
// played. With startTarget 5 and target 7, the row and tip are set for 5, the test 5 >= 7 fails,
// and both go on to 7. With 5 and 5 it returns after the first part. Later calls pass false and do
// only the second part.
void UICompositingModeWindow::SetTargetRow(int target, bool initial) {
  Chessboard* board = Board();
  GameProgressManager* row = model->gameProgressManager;
  // Without a board the sprite name is empty, so the row can still be set up.
  auto spriteOf = [board](int v) { return board ? board->TargetSpriteOf(v) : std::string(); };
  if (initial) {
    if (row) row->InitTargetProgress(model->startTarget, spriteOf(model->currentTarget));
    if (View->tx_tipTargetText) View->tx_tipTargetText->text = TargetTipText(model->startTarget);
    if (model->startTarget >= target) return;
  }
  if (View->tx_tipTargetText) View->tx_tipTargetText->text = TargetTipText(target);
  if (row) row->SetCurrentTarget(target, spriteOf(target));
}

std::string UICompositingModeWindow::TargetTipText(int target) const {
  return eng::Log::Format("{0} {1}", Localized(kNextGoalText), target);
}

// --- C. Closing ---

void UICompositingModeWindow::OnClose(const UIParams&) {
  // The listeners and every timer of this window go with its token; the board's die with its nodes.
  life_.Reset();
  // Score steps still waiting are dropped here, not added. A save that should count them has to
  // happen before the window closes, which is the order BackHome keeps.
  pendingScores_.clear();
}

// --- The input blocker ---

bool UICompositingModeWindow::GetMaskStatus() const {
  return View && View->spr_Mask && View->spr_Mask->node()->activeSelf();
}

void UICompositingModeWindow::ShowMask() {
  if (View && View->spr_Mask) View->spr_Mask->node()->setActive(true);
}

void UICompositingModeWindow::CloseMask() {
  if (View && View->spr_Mask) View->spr_Mask->node()->setActive(false);
  CheckContainerPieceStatus();
}

// --- N. Button states ---

void UICompositingModeWindow::SetButtonResponds(eng::Button* button, bool on) {
  if (!button) return;
  button->interactable = on;
  // A button that does not respond looks it.
  button->node()->getOrAdd<eng::CanvasGroup>()->alpha = on ? 1.f : 0.5f;
  eng::Node::markChanged();
}

void UICompositingModeWindow::SetSendEnabled(bool on) {
  SetButtonResponds(View ? View->btn_Send : nullptr, on);
}

void UICompositingModeWindow::SetCompositionEnabled(bool on) {
  SetButtonResponds(View ? View->btn_Composition : nullptr, on);
}

// The button's own interactable flag is the state; there is no separate copy to keep in step. A
// missing view or button reads as disabled.
bool UICompositingModeWindow::SendEnabled() const {
  return View && View->btn_Send && View->btn_Send->interactable;
}

bool UICompositingModeWindow::CompositionEnabled() const {
  return View && View->btn_Composition && View->btn_Composition->interactable;
}

// The banner asks this on each Refresh, so every passing state has to be ruled out: the tutorial,
// a finished level, a combination still running and a raised mask. While pieces are on their way
// the board could look stuck for a moment and the banner would flash. The board itself is asked
// last, once all the cheap tests have passed.
bool UICompositingModeWindow::BoardStuck() const {
  const Chessboard* board = Board();
  return board && model->beginnerGuideIndex < 0 && !isgameover && countCompositing == 0 &&
         !compositingRunning_ && !GetMaskStatus() && board->Stuck();
}

void UICompositingModeWindow::ActiveBtnSend() { SetSendEnabled(true); }

// Can only switch the button on. Switching it off is left to FullContainerCallBack and direct
// SetSendEnabled(false) calls, so calling this at any time outside the tutorial can't block
// dealing.
void UICompositingModeWindow::CheckContainerPieceStatus() {
  Chessboard* board = Board();
  if (!board || BeginnerGuideIndex() >= 0) return;
  for (ContainerPieces* c : board->ListContainerPiece())
    if (c->GetStatusEnum() == ContainerStatusEnum::Normal) {
      SetSendEnabled(true);
      return;
    }
}

// One Active container is enough. If none is Active the button keeps its state, since
// NotActiveCompositingButton does the disabling. In tutorial step 1 the same event also moves the
// finger on to its next mark.
void UICompositingModeWindow::ActiveCompositingButton() {
  Chessboard* board = Board();
  if (!board) return;
  for (ContainerPieces* c : board->ListContainerPiece())
    if (c->GetStatusEnum() == ContainerStatusEnum::Active) {
      SetCompositionEnabled(true);
      if (BeginnerGuideIndex() == 1) FingerMove3();
      return;
    }
}

void UICompositingModeWindow::NotActiveCompositingButton() { SetCompositionEnabled(false); }

// The reverse of CheckContainerPieceStatus: a single Normal container keeps dealing open, whatever
// state the others are in. When the loop ends without one, which includes an empty list, the
// button goes off. Unlike its counterpart it also acts during the tutorial.
void UICompositingModeWindow::FullContainerCallBack() {
  Chessboard* board = Board();
  if (!board) return;
  for (ContainerPieces* c : board->ListContainerPiece())
    if (c->GetStatusEnum() == ContainerStatusEnum::Normal) return;
  SetSendEnabled(false);
}

// --- Small operations the board calls ---

void UICompositingModeWindow::CheckIsNeedOrganizeBoard() {
  // Gathers the top values; nothing decides on them.
  std::vector<int> tops;
  if (Chessboard* board = Board())
    for (ContainerPieces* c : board->ListContainerPiece())
      if (c->GetStatusEnum() != ContainerStatusEnum::Close)
        if (ContainerPiecesGroup* top = c->TopGroup()) tops.push_back(top->groupIndex);
}

void UICompositingModeWindow::SetSlideContainerOrOrganizeBoardCount() {
  model->slideContainerOrOrganizeBoardCount = 3;
}

void UICompositingModeWindow::SwitchOutLine() {
  PlaySound(GameAudio::ButtonClick);
  if (Chessboard* board = Board())
    for (ContainerPieces* c : board->ListContainerPiece()) c->SwitchOutLine();
}

// Hides the organize button for a while. Counted from the call, it shrinks to nothing in 0.2 s and
// is deactivated, comes back at 3 s with scale 0, and is full size again at 3.2 s. In between,
// FillMergeState reports organize as false because the node is inactive.
void UICompositingModeWindow::CloseOrganizeBoardBtn() {
  eng::Node* button = View && View->btn_OrganizeBoard ? View->btn_OrganizeBoard->node() : nullptr;
  if (!button) return;
  // A scale animation still running would fight the new one over the same node, so it is ended
  // first; the return step does the same.
  organizeTween_.Kill();
  organizeTween_ =
      eng::tween::Scale(button, 0.f, kPopSeconds).OnComplete([button] { button->setActive(false); });
  // Going through After means that closing the window cancels the return, so the callback does not
  // touch a button whose screen is gone.
  After(kOrganizeHiddenSeconds, [this, button] {
    organizeTween_.Kill();
    button->setActive(true);
    button->rt.scale = {0.f, 0.f};
    organizeTween_ = eng::tween::Scale(button, 1.f, kPopSeconds);
  });
}

// --- M. Leaving ---

void UICompositingModeWindow::BackHome() {
  PlaySound(GameAudio::ButtonClick);
  // Saved before anything is closed, while the model, the board and any waiting score steps are
  // still there to be written.
  SaveProgressGameOfClassic();
  UIManager::CloseUI<UISettingPageWindow>();
  // The qualified name calls the base class's part of leaving; an unqualified call would come
  // straight back into this override and recurse.
  GameModeWindow::BackHome();
}

void UICompositingModeWindow::ShowSetting() {
  PlaySound(GameAudio::ButtonClick);
  UIManager::OpenUI<UISettingPageWindow>(UIManager::Find(typeid(UICompositingModeWindow)), true);
}

// The order matters: Replay stores the fresh record and the new window reads it in OnOpen.
// Reversed, the new window would load the old level again. Reopen closes this very window, so no
// code that uses its members should follow it.
void UICompositingModeWindow::ReplayLevel() {
  Replay();
  Reopen();
}

void UICompositingModeWindow::Reopen() {
  // Taken before the close, because the check against the navigation stack below still needs the
  // old window for comparison.
  auto old = UIManager::Find(typeid(UICompositingModeWindow));
  UIManager::CloseUI<UICompositingModeWindow>();
  auto fresh = UIManager::OpenUI<UICompositingModeWindow>({}, true);
  auto* nav = UINavigation::Get().CurNavigationController();
  // The stack is changed only when the closed window is its top entry and a new one did open.
  // Otherwise another page is in front, or there is nothing to put in, and the stack stays as it
  // is.
  if (fresh && nav && old && nav->TopWindow() == old) nav->Replace(fresh, true);
}

// --- The driver ---

void UICompositingModeWindow::FillMergeState(nlohmann::ordered_json& s) const {
  // Without a model no key is written at all, so a reader must allow for absent fields and not
  // just null ones.
  if (!model) return;
  s["startTarget"] = model->startTarget;
  s["endTarget"] = model->endTarget;
  s["currentTarget"] = model->currentTarget;
  s["score"] = model->score;
  s["isgameover"] = isgameover;
  s["hintType"] = hintType;
  s["send"] = SendEnabled();
  s["compose"] = CompositionEnabled();
  const eng::Node* organize = View && View->btn_OrganizeBoard ? View->btn_OrganizeBoard->node() : nullptr;
  // Both tests are needed: CloseOrganizeBoardBtn deactivates the node for a time, while the start
  // of a first game leaves it visible but not interactable.
  s["organize"] = organize && organize->activeSelf() && View->btn_OrganizeBoard->interactable;
  s["congratulations"] = View && View->go_Congratulations && View->go_Congratulations->activeSelf();
  const bool tip = View && View->go_guideTip && View->go_guideTip->rt.scale.x > 0.f;
  s["guideTip"] = tip && View->tx_guideTip ? nlohmann::ordered_json(View->tx_guideTip->text)
                                           : nlohmann::ordered_json(nullptr);
  s["finger"] = View && View->go_Finger && View->go_Finger->activeSelf();
  const char* stuck = stuckBanner.OfferName();
  // OfferName gives a null pointer when no offer stands. Building a json string from a null char
  // pointer is undefined, so that case is written as an explicit JSON null.
  s["stuck"] = stuck ? nlohmann::ordered_json(stuck) : nlohmann::ordered_json(nullptr);
}
