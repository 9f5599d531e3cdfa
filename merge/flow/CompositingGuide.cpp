// The merge window's guidance: the first game's tutorial with its finger and captions, the input
// watchdog and the idle hint.
#include "app/TrackerManager.h"
#include "engine/loop/Engine.h"
#include "engine/tween/Animator.h"
#include "engine/util/Log.h"
#include "merge/board/UIHandleContainerPieces.h"
#include "merge/flow/ComboEffect.h"
#include "merge/flow/UICompositingModeWindow.h"

namespace {

// The pulse repeats until the handle is killed, and may then stop at any size;
// ResetCountTimerDontAnything puts the button's scale back to 1.
void Pulse(eng::TweenHandle& handle, eng::Node* button) {
  handle.Kill();
  handle =
      eng::tween::Scale(button, UICompositingModeWindow::kPulseScale, UICompositingModeWindow::kPulseSeconds)
          .SetEase(eng::EaseType::InOutQuad)
          .SetLoops(-1, eng::LoopType::Yoyo);
}

// The holder is toggled even when there is no effect, and is switched on before the effect plays.
void Glow(eng::Node* holder, eng::ParticleEffect* effect, bool on) {
  if (holder) holder->setActive(on);
  if (!effect) return;
  if (on)
    effect->Play();
  else
    effect->Stop(true);
}

}  // namespace

// --- The tutorial ---

void UICompositingModeWindow::StartTutorial() {
  // A negative index means the tutorial is over; EndTutorial sets it to -1.
  if (model->beginnerGuideIndex < 0) return;
  if (View->tx_guideTip) View->tx_guideTip->text = model->guideTipText1;
  HideTargetScoreTip();
  ShowGuideTip();
  FingerMove1();
}

// Moves the tutorial on by one combination. Index 0 shows the next caption and the fourth mark,
// index 1 the fifth mark and the Send button, and index 2 has no finger move; the index then
// reaches 3 and the tutorial ends. Each call also makes one closed container ready to open, if
// there is one.
void UICompositingModeWindow::TutorialCompositing(ContainerPieces*) {
  Chessboard* board = Board();
  // 1.
  const int index = model->beginnerGuideIndex;
  if (index == 1) FingerMove5();
  if (index == 0) {
    if (View->tx_guideTip) View->tx_guideTip->text = model->guideTipText5;
    if (View->go_guideTip) {
      guideTipTween_.Kill();
      // The caption is already at full size from ShowGuideTip, so it is set to zero first to make
      // the new text pop in.
      View->go_guideTip->rt.scale = {0.f, 0.f};
      guideTipTween_ = eng::tween::Scale(View->go_guideTip, 1.f, kPopSeconds);
    }
    TrackerManager::SendEvent("Tutorial2NextClk");
    FingerMove4();
    TrackerManager::SendEvent("Tutorial3Imp");
  }
  // 2.
  if (ContainerPieces* closed = board->FirstClosedContainer()) closed->SetWaitOpenStatus();
  // 3.
  if (--countCompositing <= 0) {
    countCompositing = 0;
    compositingRunning_ = false;
    // The display plays before the count goes up, so a first combination, at 0, shows nothing and
    // the next one shows 1.
    if (model->batterCount > 0 && model->BatterEffect()) model->BatterEffect()->Play(model->batterCount);
    model->batterCount += 1;
    model->stepCount = 0;
    CloseMask();
  }
  // 4.
  model->beginnerGuideIndex += 1;
  if (model->beginnerGuideIndex >= 3) EndTutorial();
}

void UICompositingModeWindow::EndTutorial() {
  Chessboard* board = Board();
  SetSendEnabled(true);
  SetButtonResponds(View->btn_setting, true);
  SetButtonResponds(View->btn_chonglai, true);
  SetButtonResponds(View->btn_OrganizeBoard, true);
  const auto& disposable = board->ListContainerPieceOfDisposable();
  if (!disposable.empty()) disposable.front()->SetWaitOpenStatus();
  // Set before the save at the end, and needed by OnUpdate, which gives idle hints only at -1.
  model->beginnerGuideIndex = -1;
  ShowTargetScoreTip();
  TrackerManager::SendEvent("TutorialComplete");
  // The tutorial never comes back once done, even if the game is killed before the player leaves.
  SaveProgressGameOfClassic();
}

// --- Finger and captions ---

void UICompositingModeWindow::FingerMove(eng::Node* mark, const std::string* caption, bool enableSend) {
  if (caption && View->tx_guideTip) View->tx_guideTip->text = *caption;
  eng::Node* finger = View->go_Finger;
  if (!finger || !mark) return;
  // A new move ends the one before: its late fade-in would take the finger back.
  fingerSequence_.Kill();
  auto* group = finger->getOrAdd<eng::CanvasGroup>();
  fingerSequence_ = eng::tween::Fade(group, 0.f, kFingerFadeSeconds)
                        .SetTarget(finger)
                        .OnComplete([this, finger, mark, group, enableSend] {
                          finger->setActive(true);
                          ShowMark(mark);
                          if (auto* tap = finger->get<eng::Animator>()) tap->SetTrigger("Tap");
                          // The marks on the board hang from the screen's middle, those on the
                          // buttons from its bottom; the finger takes the frame of the one it is on.
                          if (finger->parent() == mark->parent()) {
                            finger->rt.anchorMin = mark->rt.anchorMin;
                            finger->rt.anchorMax = mark->rt.anchorMax;
                            finger->rt.anchoredPosition = mark->rt.anchoredPosition;
                          } else
                            finger->setWorldPosition(mark->worldPosition());
                          if (enableSend) SetSendEnabled(true);
                          // The fade-in takes over the same handle, so a later move or HideFinger
                          // can end it as well.
                          fingerSequence_ =
                              eng::tween::Fade(group, 1.f, kFingerFadeSeconds).SetTarget(finger);
                        });
}

// No caption is passed, since StartTutorial has already set the first one.
void UICompositingModeWindow::FingerMove1() { FingerMove(View->ex_1BeginnerGuide, nullptr, false); }
void UICompositingModeWindow::FingerMove2() {
  FingerMove(View->ex_2BeginnerGuide, &model->guideTipText2, false);
}
void UICompositingModeWindow::FingerMove3() {
  FingerMove(View->ex_3BeginnerGuide, &model->guideTipText3, false);
}
// TutorialCompositing sets the caption for this move itself, along with its pop.
void UICompositingModeWindow::FingerMove4() { FingerMove(View->ex_4BeginnerGuide, nullptr, false); }
void UICompositingModeWindow::FingerMove5() {
  FingerMove(View->ex_5BeginnerGuide, &model->guideTipText4, true);
}

void UICompositingModeWindow::HideFinger() {
  // The pending completion would switch the finger and its mark on again, so it is killed before
  // they are hidden.
  fingerSequence_.Kill();
  if (View->go_Finger) View->go_Finger->setActive(false);
  ShowMark(nullptr);
}

// Shows one mark and hides the others. Null matches none of them, so it hides them all.
void UICompositingModeWindow::ShowMark(eng::Node* shown) {
  for (eng::Node* m : {View->ex_1BeginnerGuide, View->ex_2BeginnerGuide, View->ex_3BeginnerGuide,
                       View->ex_4BeginnerGuide, View->ex_5BeginnerGuide})
    if (m) m->setActive(m == shown);
}

void UICompositingModeWindow::HideGuideTip() {
  if (!View->go_guideTip) return;
  // Showing and hiding share one handle, so the later call wins and two tweens never pull the
  // scale in opposite directions.
  guideTipTween_.Kill();
  guideTipTween_ = eng::tween::Scale(View->go_guideTip, 0.f, kPopSeconds);
}

void UICompositingModeWindow::ShowGuideTip() {
  if (View->go_guideTip) {
    guideTipTween_.Kill();
    guideTipTween_ = eng::tween::Scale(View->go_guideTip, 1.f, kPopSeconds);
  }
  TrackerManager::SendEvent("TutorialBegin");
}

void UICompositingModeWindow::ShowTargetScoreTip() {
  if (!View->go_targetScoreTip) return;
  targetTipTween_.Kill();
  targetTipTween_ = eng::tween::Scale(View->go_targetScoreTip, 1.f, kPopSeconds);
}

void UICompositingModeWindow::HideTargetScoreTip() {
  if (!View->go_targetScoreTip) return;
  targetTipTween_.Kill();
  targetTipTween_ = eng::tween::Scale(View->go_targetScoreTip, 0.f, kPopSeconds);
}

// --- Every frame: the watchdog, then the idle hint ---

void UICompositingModeWindow::OnUpdate() {
  if (!model || !View) return;
  const float dt = eng::Engine::Get().deltaTime();
  Watchdog(dt);
  // This keeps growing until ResetCountTimerDontAnything clears it; ParticleSendBtnIsPlaying is
  // what stops the hint from starting anew on each frame past the limit.
  countTimerDontAnything += dt;
  // Nothing to hint at under the won panel.
  if (countTimerDontAnything > kIdleSeconds && model->beginnerGuideIndex == -1 && !ParticleSendBtnIsPlaying &&
      !isgameover)
    StartIdleHint();
  stuckBanner.Refresh();
}

void UICompositingModeWindow::Watchdog(float dt) {
  // Only an unbroken spell counts: a single frame without the mask starts the timer from zero.
  if (!GetMaskStatus()) {
    countTimerMask = 0.f;
    return;
  }
  countTimerMask += dt;
  if (countTimerMask <= kWatchdogSeconds) return;
  eng::Log::Warn("merge: the input blocker stayed on for 5 s; the board rests again");
  CloseMask();
  countTimerMask = 0.f;
  Chessboard* board = Board();
  if (!board) return;
  for (ContainerPieces* c : board->ListContainerPiece()) {
    c->SetSelfMask(true);
    for (ContainerPiecesGroup* g : c->ListGroup()) {
      g->node()->rt.scale = {1.f, 1.f};
      // Groups that a cut-off animation left outside the layout return to it; the placeholder
      // keeps its own setting. ReStack follows the loop so that it works on the restored groups.
      if (!g->IsPlaceholder()) g->SetIgnoreLayout(false);
    }
    c->ReStack();
  }
  board->EmptyState();
}

// Picks one hint in order of preference: combine, then containers to tap, then Send. hintType
// records the choice for ResetCountTimerDontAnything to undo: 1 for the combine button, 2 for
// outlines, 3 for Send, and 0 when nothing was shown.
void UICompositingModeWindow::StartIdleHint() {
  Chessboard* board = Board();
  if (!board) return;
  // 1.
  ParticleSendBtnIsPlaying = true;
  // 2.
  ContainerPieces* active = nullptr;
  std::vector<std::pair<ContainerPieces*, int>> tops;
  for (ContainerPieces* c : board->ListContainerPiece()) {
    if (c->GetStatusEnum() == ContainerStatusEnum::Active) active = c;
    ContainerPiecesGroup* top = c->TopGroup();
    // Containers with 10 pieces or more are left out, as are those with no group or with the
    // placeholder on top.
    if (!top || c->GetCurrentListPiecesCount() > 9 || top->IsPlaceholder()) continue;
    tops.push_back({c, top->groupIndex});
  }
  // 3.
  hintContainerPieces = GetKeysWithMostRepeatedValue(tops);
  // 4 to 7.
  if (active && CompositionEnabled()) {
    Glow(View->go_ParticleComposition, model->particleComposition, true);
    Pulse(sendBtnCatchUserAnimator, View->btn_Composition->node());
    hintType = 1;
  } else if (!hintContainerPieces.empty()) {
    for (ContainerPieces* c : hintContainerPieces)
      if (c->OutLines.size() > 1) {
        c->OutLines[1]->node()->setActive(true);
        c->OutLines[1]->Play();
      }
    hintType = 2;
  } else if (SendEnabled()) {
    Glow(View->go_ParticleSendBtn, model->particleSendBtn, true);
    Pulse(sendBtnCatchUserAnimator, View->btn_Send->node());
    hintType = 3;
  }
  eng::Node::markChanged();
}

// Restarts the idle timer and ends the current hint. Button hints end on any call, but outlines
// end only when isCancel is true; otherwise they stay lit and the flag stays set, so no second
// hint starts over them.
void UICompositingModeWindow::ResetCountTimerDontAnything(bool isCancel) {
  countTimerDontAnything = 0.f;
  if (!View) return;
  if (hintType == 1 || hintType == 3) {
    ParticleSendBtnIsPlaying = false;
    sendBtnCatchUserAnimator.Kill();
    sendBtnCatchUserAnimator = {};
    const bool compose = hintType == 1;
    Glow(compose ? View->go_ParticleComposition : View->go_ParticleSendBtn,
         compose ? model->particleComposition : model->particleSendBtn, false);
    if (eng::Button* b = compose ? View->btn_Composition : View->btn_Send) b->node()->rt.scale = {1.f, 1.f};
    hintType = 0;
  } else if (hintType == 2 && isCancel) {
    ParticleSendBtnIsPlaying = false;
    for (ContainerPieces* c : hintContainerPieces)
      if (c->OutLines.size() > 1) {
        c->OutLines[1]->Stop(true);
        c->OutLines[1]->node()->setActive(false);
      }
    // The list is needed until the outlines are off, as it is the only record of which containers
    // were lit.
    hintContainerPieces.clear();
    hintType = 0;
  } else if (hintType == 0 && isCancel) {
    // An idle spell with nothing to hint at would otherwise end the hints for good.
    ParticleSendBtnIsPlaying = false;
  }
  eng::Node::markChanged();
}
