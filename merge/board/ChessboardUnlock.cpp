// Opening closed containers: base ones by a tap, disposable ones by a rewarded ad.
#include <algorithm>

#include "app/RequestFailedToast.h"
#include "app/TrackerManager.h"
#include "audio_text/SoundEffect.h"
#include "engine/util/Log.h"
#include "merge/board/Chessboard.h"

// Slides the cover off a container and prepares the next closed one in its list. UnlockBase moves
// the lock icon on to the next closed base container, while OpenDisposableContainer puts the
// following disposable one into WaitOpen; RequestDisposableAd gets there only when its callback
// reports paid. Both openings finish with ReleaseMask.
void Chessboard::UnlockBase(ContainerPieces* container) {
  PlaySound(GameAudio::UnlockContainer);
  const int guide = window ? window->BeginnerGuideIndex() : -1;
  if (window) {
    if (guide == -1) window->HideGuideTip();
    if (guide == 1) {
      window->FingerMove5();
      TrackerManager::SendEvent("Tutorial3NextClk");
    }
    if (guide == -1) window->ActiveBtnSend();
  }
  container->SlideTopOverImage();
  MarkNextBaseToUnlock();
  ReleaseMask();
}

void Chessboard::RequestDisposableAd(ContainerPieces* container) {
  // The answer may come after the screen is gone or the container changed: it checks both.
  eng::NodeHandle boardAlive = node()->handle();
  eng::NodeHandle containerAlive = container->node()->handle();
  auto answer = [this, container, boardAlive, containerAlive](bool paid) {
    // Tested before anything else, because this and container are raw captures that must not be
    // touched once their nodes are gone.
    if (!boardAlive || !containerAlive) return;
    if (!paid) {
      eng::Log::Info("RewardAd Fail");
      ShowRequestFailedToast();
      return;
    }
    // Keeps a late answer from opening the same container twice.
    if (container->GetStatusEnum() != ContainerStatusEnum::WaitOpen || container->CoverMoving()) {
      ReleaseMask();
      return;
    }
    PlaySound(GameAudio::UnlockContainer);
    OpenDisposableContainer(container);
    if (window) window->SetSlideContainerOrOrganizeBoardCount();
  };
  if (rewardedAd)
    rewardedAd(kDisposableAdPlacement, answer);
  else
    answer(false);
}

void Chessboard::OpenDisposableContainer(ContainerPieces* container) {
  container->SlideTopOverImage();
  auto& list = listContainerPieceOfDisposable;
  auto it = std::find(list.begin(), list.end(), container);
  if (it != list.end()) {
    // Wraps round the list: with three containers, opening the one at 2 gives (2 + 1) % 3 = 0. The
    // Close test below then leaves a container that is already waiting or open as it is.
    const std::size_t next = (static_cast<std::size_t>(it - list.begin()) + 1) % list.size();
    ContainerPieces* following = list[next];
    if (following->GetStatusEnum() == ContainerStatusEnum::Close) {
      following->SetStatusEnum(ContainerStatusEnum::WaitOpen);
      following->OverImageInnerIcon->node()->setActive(false);
      following->OverImageInnerVideo->node()->setActive(true);
      following->OverImageInnerAdd1->node()->setActive(true);
    }
  }
  ReleaseMask();
}

void Chessboard::MarkNextBaseToUnlock() {
  // Stops at the first closed container in list order, so one call changes at most one icon.
  for (ContainerPieces* c : listContainerPieceOfBase)
    if (c->GetStatusEnum() == ContainerStatusEnum::Close) {
      c->ShowLockIcon(c->BlackLockSprite);
      return;
    }
}

// Searches both kinds in board order; null means no container is closed.
ContainerPieces* Chessboard::FirstClosedContainer() const {
  for (ContainerPieces* c : listContainerPiece)
    if (c->GetStatusEnum() == ContainerStatusEnum::Close) return c;
  return nullptr;
}
