// The organize action: every open base container's face-up groups gathered by value, at most ten
// pieces each, and dealt back one per container.
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "merge/board/Chessboard.h"

namespace {

// The working collections of one organize.
struct Organize {
  std::vector<std::pair<int, ContainerPiecesGroup*>> needOrganizeBoard;  // in the order values were met
  std::vector<Piece*> innerNeedOrganizeBoard;
  std::vector<ContainerPiecesGroup*> needRemoveList;
  std::vector<ContainerPiecesGroup*> needDelete;
  std::vector<ContainerPieces*> emptied;  // the containers this organize collected

  ContainerPiecesGroup* CollectingGroup(int value) const {
    for (const auto& [v, g] : needOrganizeBoard)
      if (v == value) return g;
    return nullptr;
  }
};

void FadeOut(Piece* p, float seconds, std::function<void()> done = {}) {
  if (p->GroupIndexText) eng::tween::Fade(p->GroupIndexText, 0.f, seconds);
  auto fade = eng::tween::Fade(p->PieceImage, 0.f, seconds);
  if (done) fade.OnComplete(std::move(done));
}

void Merge(ContainerPiecesGroup* group, Organize& o, float fadeSeconds) {
  ContainerPiecesGroup* collecting = o.CollectingGroup(group->groupIndex);
  const int cap = ContainerPieces::MaximumCapacity;
  const int have = static_cast<int>(collecting->pieces.size());
  if (have <= cap && collecting->StatusEnum() == GroupStatusEnum::Active) {
    if (have + static_cast<int>(group->pieces.size()) > cap) {
      // Only what fits joins, bottom first; the rest fades and is recycled with its group.
      const int take = cap - have;
      for (int k = 0; k < take; ++k) {
        collecting->AddPiece(group->pieces[k]);
        o.innerNeedOrganizeBoard.push_back(group->pieces[k]);
      }
      group->pieces.erase(group->pieces.begin(), group->pieces.begin() + take);
      for (Piece* p : group->pieces) FadeOut(p, fadeSeconds);
    } else {
      for (Piece* p : group->pieces)
        if (!ContainsPiece(collecting->pieces, p)) collecting->AddPiece(p);
      o.innerNeedOrganizeBoard.insert(o.innerNeedOrganizeBoard.end(), group->pieces.begin(),
                                      group->pieces.end());
      group->pieces.clear();
    }
    o.needRemoveList.push_back(group);
  }
  o.needDelete.push_back(group);
}

}  // namespace

void Chessboard::OrganizeBoard() {
  // A lifted group is put down first: the collecting below would pool it under the selection.
  ClearSelectedStatus();
  // 1.
  if (window) {
    window->ResetCountTimerDontAnything(true);
    window->CloseOrganizeBoardBtn();
  }
  auto o = std::make_shared<Organize>();
  ShowMask();
  BeginOperation();
  // 2. Open base containers only; Active, closed, waiting and disposable ones are left alone.
  for (ContainerPieces* c : listContainerPiece) {
    if (c->TypeEnum == ContainerTypeEnum::Disposable) continue;
    const auto status = c->GetStatusEnum();
    const bool fullWithPieces =
        status == ContainerStatusEnum::Full && c->BottomGroup() && !c->BottomGroup()->pieces.empty();
    if (status != ContainerStatusEnum::Normal && !fullWithPieces) continue;
    // Collecting one container, bottom to top.
    for (ContainerPiecesGroup* g : std::vector<ContainerPiecesGroup*>(c->ListGroup())) {
      g->SetIgnoreLayout(true);
      if (g->StatusEnum() == GroupStatusEnum::Hide) {
        o->needDelete.push_back(g);
      } else if (o->CollectingGroup(g->groupIndex)) {
        Merge(g, *o, hideImageColorTime);
      } else {
        g->node()->setParent(OrganizeBoardContainer, true);
        o->needOrganizeBoard.push_back({g->groupIndex, g});
        o->innerNeedOrganizeBoard.insert(o->innerNeedOrganizeBoard.end(), g->pieces.begin(), g->pieces.end());
      }
    }
    for (ContainerPiecesGroup* g : o->needRemoveList) c->RemoveSomePiecesGroup(g);
    // A fresh placeholder on top, where the deal-back lands.
    ContainerPiecesGroup* placeholder = getContainerPiecesGroupPoolQueue(c);
    placeholder->node()->setAsFirstSibling();
    placeholder->BecomePlaceholder();
    c->SetStatusEnum(ContainerStatusEnum::Normal);
    c->AddGroup(placeholder);
    o->emptied.push_back(c);
  }
  // 3. Finalize: the deleted groups leave the board and fade.
  for (ContainerPiecesGroup* g : o->needDelete) {
    if (g->fatherContainerPieces) g->fatherContainerPieces->RemoveSomePiecesGroup(g);
    g->fatherContainerPieces = nullptr;
    g->node()->setParent(OrganizeBoardContainer, true);
    if (g->StatusEnum() == GroupStatusEnum::Hide && !g->pieces.empty()) {
      for (Piece* p : g->pieces)
        if (!ContainsPiece(o->innerNeedOrganizeBoard, p))
          FadeOut(p, hideImageColorTime, [this, p] { SetContainerPiecesPoolQueue(p); });
      g->pieces.clear();
    }
    eng::tween::Fade(g->hideImage, 0.f, hideImageColorTime).OnComplete([this, g] {
      SetContainerPiecesGroupPoolQueue(g);
    });
  }
  eng::TimerUtility::Get().Register(
      merge::kOrganizeDealDelay,
      [this, o] {
        // Deal-back: one collecting group per emptied container, in board order.
        std::size_t next = 0;
        float longest = 0.f;
        for (const auto& [value, collecting] : o->needOrganizeBoard) {
          ContainerPieces* target = nullptr;
          for (; next < listContainerPiece.size(); ++next) {
            ContainerPieces* c = listContainerPiece[next];
            const auto s = c->GetStatusEnum();
            if (s == ContainerStatusEnum::Close || s == ContainerStatusEnum::Active ||
                s == ContainerStatusEnum::WaitOpen)
              continue;
            // Only where this organize made room: another container's top group would take the
            // pieces in, past ten.
            if (std::find(o->emptied.begin(), o->emptied.end(), c) == o->emptied.end()) continue;
            target = c;
            ++next;
            break;
          }
          if (!target) {
            // No room left: the value leaves the board.
            for (Piece* p : collecting->pieces) SetContainerPiecesPoolQueue(p);
            collecting->pieces.clear();
            SetContainerPiecesGroupPoolQueue(collecting);
            continue;
          }
          const float d = collecting->MoveToNewContainer(
              target,
              [this](ContainerPiecesGroup* g, ContainerPieces* t) {
                SetContainerPiecesGroupPoolQueue(g);
                t->ReStack();
                ReleaseMask();
              },
              true);
          longest = std::max(longest, d);
        }
        eng::TimerUtility::Get().Register(
            longest + merge::kOrganizeSettleSeconds,
            [this, o] {
              // Whatever a fade left behind goes back to the pools; a group taken again since is
              // someone else's now.
              for (ContainerPiecesGroup* g : o->needDelete) {
                if (GroupQueued(g) || g->node()->parent() != OrganizeBoardContainer) continue;
                for (Piece* p : g->pieces) SetContainerPiecesPoolQueue(p);
                g->pieces.clear();
                SetContainerPiecesGroupPoolQueue(g);
              }
              for (ContainerPieces* c : listContainerPiece) c->CheckIsHasCompositePiece();
              for (ContainerPieces* c : listContainerPieceOfDisposable) {
                const auto s = c->GetStatusEnum();
                if (s == ContainerStatusEnum::Close || s == ContainerStatusEnum::WaitOpen) continue;
                if (c->ListGroup().size() == 1 && c->ListGroup().front()->pieces.empty())
                  c->SlidBottomOverImage();
              }
              if (window) window->CheckContainerPieceStatus();
              ControllerAllContainerMask(true);
              EndOperation();
              ReleaseMask();
            },
            node());
      },
      node());
}
