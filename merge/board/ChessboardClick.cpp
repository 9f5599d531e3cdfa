// The player's hand on the board: taps, lifting, whole and partial moves, refusals.
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/TrackerManager.h"
#include "audio_text/SoundEffect.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "merge/board/Chessboard.h"
#include "merge/board/GameEvents.h"
#include "merge/board/UIHandleContainerPieces.h"

namespace {

int GuideIndex(const ChessboardWindow* window) { return window ? window->BeginnerGuideIndex() : -1; }

}  // namespace

void Chessboard::ReceivedClick(ContainerPieces* container) {
  // 1. One tap at a time.
  if (window) window->ResetCountTimerDontAnything(false);
  if (MaskShown()) return;
  ShowMask();
  // A cover still sliding belongs to the unlock already under way.
  if (container->CoverMoving()) {
    ReleaseMask();
    return;
  }
  const ContainerStatusEnum status = container->GetStatusEnum();
  // 2. Closed: nothing.
  if (status == ContainerStatusEnum::Close) {
    ReleaseMask();
    return;
  }
  // 3, 4. Waiting: an ad opens a disposable container, a tap a base one.
  if (status == ContainerStatusEnum::WaitOpen) {
    if (container->TypeEnum == ContainerTypeEnum::Disposable)
      RequestDisposableAd(container);
    else
      UnlockBase(container);
    return;
  }
  // 5. The lifted group's own container: put it down.
  if (container == currentSelectedContainer) {
    PlaySound(GameAudio::ClickPiece);
    ClearSelectedStatus();
    GameEvents::Instance().ActiveCompositingCallBack.Invoke();
    ReleaseMask();
    return;
  }
  // 6. A group is lifted: drop it here.
  if (currentSelectedGroup) {
    DropOn(container);
    return;
  }
  // 7. Lift the top group of a container with pieces.
  ContainerPiecesGroup* bottom = container->BottomGroup();
  if (bottom && !bottom->pieces.empty()) {
    SelectTop(container);
    const int guide = GuideIndex(window);
    if (guide == 0 && !ListContainerHandle.empty() && !ListContainerHandle[0]->switchedOn) {
      ListContainerHandle[0]->SetSwitchedOn(true);
      TrackerManager::SendEvent("Tutorial1NextClk");
      window->FingerMove2();
      TrackerManager::SendEvent("Tutorial2Imp");
      ReleaseMask();
      return;
    }
    if (guide != -1 && window) {
      if (guide == 1 && !isClicked) {
        isClicked = true;
        window->FingerMove1();
      } else {
        window->HideFinger();
        window->HideGuideTip();
      }
    }
  }
  // 8.
  ReleaseMask();
}

void Chessboard::SelectTop(ContainerPieces* container) {
  ContainerPiecesGroup* top = container->TopGroup();
  currentSelectedGroup = top;
  top->SetIgnoreLayout(true);
  top->PlayAnimator();
  currentSelectedContainer = container;
  GameEvents::Instance().GroupSelectedCallBack.Invoke();
}

void Chessboard::DropOn(ContainerPieces* target) {
  ContainerPiecesGroup* lifted = currentSelectedGroup;
  // 1. A container without its placeholder gets one.
  if (target->ListGroup().empty()) {
    GivePlaceholder(target);
    target->SetStatusEnum(ContainerStatusEnum::Normal);
  }
  // 2. Legal onto an empty container or a top group of the same value.
  ContainerPiecesGroup* top = target->TopGroup();
  const bool legal = top->pieces.empty() || top->groupIndex == lifted->groupIndex;
  if (!legal) {
    // 4. Refused.
    lifted->Shake([this] {
      currentSelectedGroup = nullptr;
      currentSelectedContainer = nullptr;
      GameEvents::Instance().ActiveCompositingCallBack.Invoke();
      ReleaseMask();
    });
    GameEvents::Instance().ActiveCompositingCallBack.Invoke();
    return;
  }
  // 3.1 Tutorial.
  const int guide = GuideIndex(window);
  if (guide == -1 && window) window->HideGuideTip();
  if (guide == 0 && window) window->FingerMove3();
  // 3.2
  const int free = ContainerPieces::MaximumCapacity - target->GetCurrentListPiecesCount();
  if (window) window->ResetCountTimerDontAnything(true);
  const int count = static_cast<int>(lifted->pieces.size());
  if (free >= count) {
    // 3.3 Whole move.
    BeginOperation();
    for (Piece* p : lifted->pieces) {
      p->node()->setParent(father, true);
      p->node()->rt.scale = {1.f, 1.f};
    }
    PlaySound(GameAudio::Move);
    lifted->MoveToNewContainer(
        target, [this](ContainerPiecesGroup* g, ContainerPieces* t) { WholeMoveCompletion(g, t); }, false);
  } else if (free <= 0) {
    // 3.4 Full: refused.
    lifted->Shake([this] {
      currentSelectedGroup = nullptr;
      currentSelectedContainer = nullptr;
      ReleaseMask();
    });
  } else {
    // 3.5 Partial move of the free pieces, topmost first.
    BeginOperation();
    std::vector<Piece*> moving(lifted->pieces.end() - free, lifted->pieces.end());
    std::reverse(moving.begin(), moving.end());
    lifted->pieces.erase(lifted->pieces.end() - free, lifted->pieces.end());
    lifted->StopAnimatorDontMove();
    eng::Node* originFather = lifted->node()->parent();
    lifted->node()->setParent(father, true);
    PlaySound(GameAudio::Move);
    if (window) window->ResetCountTimerDontAnything(true);
    ContainerPieces* source = currentSelectedContainer;
    SomePieceMoveToNewContainer(moving, source, target, lifted, originFather, [this] {
      EndOperation();
      ReleaseMask();
    });
    source->SetStatusEnum(ContainerStatusEnum::Normal);
    currentSelectedGroup = nullptr;
    currentSelectedContainer = nullptr;
  }
  // 5.
  GameEvents::Instance().ActiveCompositingCallBack.Invoke();
}

void Chessboard::WholeMoveCompletion(ContainerPiecesGroup* emptied, ContainerPieces* target) {
  ContainerPieces* source = emptied->fatherContainerPieces;
  try {
    if (!source) throw std::runtime_error("the moved group has no container");
    if (source->ListGroup().size() > 1) {
      // 1. Other groups stay: the emptied one goes.
      source->SetStatusEnum(ContainerStatusEnum::Normal);
      source->RemoveSomePiecesGroup(emptied);
      SetContainerPiecesGroupPoolQueue(emptied);
    } else {
      // 2. It was the last one: it stays as the placeholder; a disposable container closes.
      emptied->BecomePlaceholder();
      if (source->TypeEnum == ContainerTypeEnum::Disposable)
        source->SlidBottomOverImage();
      else
        source->SetStatusEnum(ContainerStatusEnum::Normal);
    }
    // 3. A face-down group that comes to the top turns over, and joins the group below of its value.
    ContainerPiecesGroup* top = source->TopGroup();
    if (top && top->StatusEnum() == GroupStatusEnum::Hide) {
      top->CloseHideImage([this, source, top] {
        auto& list = source->ListGroup();
        if (list.size() < 2 || list.back() != top) return;
        ContainerPiecesGroup* below = list[list.size() - 2];
        if (below->groupIndex != top->groupIndex) return;
        for (Piece* p : top->pieces) below->AddPiece(p);
        top->pieces.clear();
        SetContainerPiecesGroupPoolQueue(top);
        source->ReStack();
      });
    }
    // 4.
    source->ReStack();
    target->ReStack();
    eng::TimerUtility::Get().Register(
        merge::kMoveSettleSeconds,
        [this] {
          currentSelectedGroup = nullptr;
          currentSelectedContainer = nullptr;
          EndOperation();
          ReleaseMask();
        },
        node());
  } catch (const std::exception& e) {
    // 5. The mask never stays on for a failure.
    eng::Log::Errorf("Chessboard: the move could not finish: {0}", e.what());
    currentSelectedGroup = nullptr;
    currentSelectedContainer = nullptr;
    EndOperation();
    ReleaseMask();
  }
  // 6.
  CountMove();
}

void Chessboard::SomePieceMoveToNewContainer(std::vector<Piece*> pieces, ContainerPieces* currentSelected,
                                             ContainerPieces* target, ContainerPiecesGroup* origin,
                                             eng::Node* originFather, std::function<void()> callback) {
  BeginOperation();
  // 1.
  CountMove();
  // 2. pieces[k] lands n - k pitches above the top group's last piece.
  ContainerPiecesGroup* top = target->TopGroup();
  const int n = static_cast<int>(pieces.size());
  const int base = static_cast<int>(top->pieces.size());
  const bool downward = currentSelected && currentSelected->containerRowIndex < target->containerRowIndex;
  auto left = std::make_shared<int>(n);
  auto land = [this, pieces, currentSelected, target, top, origin, originFather,
               callback = std::move(callback), left]() mutable {
    if (--*left > 0) return;
    // 3. Bottom first, so each piece keeps the slot it landed on.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) top->AddPiece(*it);
    top->node()->rt.scale = {1.f, 1.f};
    if (originFather) origin->node()->setParent(originFather, true);
    origin->SetIgnoreLayout(false);
    if (currentSelected) currentSelected->ReStack();
    target->ReStack();
    pieces.clear();
    target->CheckIsHasCompositePiece();
    EndOperation();
    if (callback) callback();
  };
  if (n == 0) {
    *left = 1;
    land();
    return;
  }
  for (int i = 0; i < n; ++i) {
    const int k = downward ? n - 1 - i : i;
    const float start = (downward ? merge::kPartialFirstStartUpward : merge::kPartialFirstStart) +
                        static_cast<float>(i) * merge::kFlightStagger;
    eng::tween::Move(pieces[k]->node(), top->PieceSlotWorld(base + n - 1 - k), merge::kFlightSeconds)
        .SetEase(eng::EaseType::InOutQuad)
        .SetDelay(start)
        .OnComplete(land);
  }
}

void Chessboard::ClearSelectedStatus() {
  if (currentSelectedGroup) currentSelectedGroup->StopAnimator();
  currentSelectedGroup = nullptr;
  currentSelectedContainer = nullptr;
}

void Chessboard::EmptyState() {
  // A group still lifted in its container drops back into place; a floating group nobody holds
  // would be lifted again by the next tap.
  ContainerPiecesGroup* g = currentSelectedGroup;
  ContainerPieces* c = currentSelectedContainer;
  if (g && c && g->fatherContainerPieces == c && c->TopGroup() == g && g->node()->parent() == c->groupsNode &&
      g->IsLifted()) {
    g->StopAnimatorDontMove();
    g->SetIgnoreLayout(false);
    c->ReStack();
  }
  currentSelectedGroup = nullptr;
  currentSelectedContainer = nullptr;
  // Nothing the board does takes 5 s; one still counted now never got its end, and would keep the
  // board from ever closing the mask again.
  if (operations_ > 0) {
    eng::Log::Warnf("Chessboard: {0} operation(s) never finished; the board takes taps again", operations_);
    operations_ = 0;
  }
}
