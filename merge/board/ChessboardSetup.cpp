// Building the board: the tutorial board, a random opening, a stored board; and writing it back.
#include <algorithm>

#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "merge/board/Chessboard.h"
#include "merge/board/GameEvents.h"
#include "merge/board/MergePalette.h"
#include "merge/board/UIHandleContainerPieces.h"

// Picks one of three openings: no record gives the tutorial, a record without containers a random
// board, anything else is restored. All three build their pieces at scale zero and leave it to a
// delayed InitChessboardAnimator to make them visible. The two scores are stored first because
// Restore reads them from the members.
void Chessboard::InitChessboard(int fromTargetScore, int endTargetScore, const GameClassicData* record) {
  fromTargetScore_ = fromTargetScore;
  endTargetScore_ = endTargetScore;
  // 1.
  if (!record) {
    FirstInitChessboard(fromTargetScore, endTargetScore, true);
  } else if (!record->Containers || record->Containers->empty()) {
    FirstInitChessboard(fromTargetScore, endTargetScore, false);
  } else {
    std::vector<Piece*> popIn;
    Restore(*record, popIn);
    eng::TimerUtility::Get().Register(
        merge::kPopInDelay, [this, popIn] { InitChessboardAnimator(popIn); }, node());
    GameEvents::Instance().ActiveCompositingCallBack.Invoke();
  }
  // 2.
  MarkNextBaseToUnlock();
  // 3.
  eng::TimerUtility::Get().Register(
      merge::kOrganizeCheckDelay,
      [this] {
        if (window) window->CheckIsNeedOrganizeBoard();
      },
      node());
}

// Walks listContainerPiece only, so disposable containers are not touched. sceneStatus_ is indexed
// by board position and needs an entry for each of these containers.
void Chessboard::ResetToSceneStatus() {
  for (std::size_t i = 0; i < listContainerPiece.size(); ++i) {
    ContainerPieces* c = listContainerPiece[i];
    // The loop runs over a copy, so a change to the container's own list while a group is being
    // pooled cannot invalidate it.
    for (ContainerPiecesGroup* g : std::vector<ContainerPiecesGroup*>(c->ListGroup()))
      SetContainerPiecesGroupPoolQueue(g);
    c->ListGroup().clear();
    c->SetStatusEnum(sceneStatus_[i]);
  }
  // The selection may point at a group that was just pooled, so it is dropped along with the
  // groups.
  currentSelectedGroup = nullptr;
  currentSelectedContainer = nullptr;
}

void Chessboard::GivePlaceholder(ContainerPieces* container) {
  // In the list at once, so a tap in the first frames finds it.
  ContainerPiecesGroup* g = getContainerPiecesGroupPoolQueue(container);
  g->BecomePlaceholder();
  container->AddGroup(g);
}

// Adds one group on top of the container, so callers fill from the bottom up and call ReStack
// themselves. The count is not checked here: callers pass between 1 and MaximumCapacity.
ContainerPiecesGroup* Chessboard::FillGroup(ContainerPieces* container, int value, int count, bool hidden,
                                            std::vector<Piece*>& popIn) {
  ContainerPiecesGroup* g = getContainerPiecesGroupPoolQueue(container);
  if (hidden) g->JustSetHideGroupStatus();
  for (int k = 0; k < count; ++k) {
    Piece* p = getContainerPiecesPoolQueue(g->piecesNode);
    // The piece stays invisible until InitChessboardAnimator scales it up, so each piece made here
    // must also go into popIn.
    p->node()->rt.scale = {0.f, 0.f};
    g->pieces.push_back(p);
    popIn.push_back(p);
  }
  g->ActivationGroupAndTestSprite(value, SpriteOf(value));
  container->AddGroup(g);
  return g;
}

void Chessboard::FirstInitChessboard(int fromTargetScore, int endTargetScore, bool beginnerGuide) {
  // Must come before the loop, which reads each container's status to decide whether it is open.
  ResetToSceneStatus();
  // 1. Value colours for the level.
  BuildColourMap(fromTargetScore, endTargetScore);
  std::vector<Piece*> popIn;
  for (std::size_t i = 0; i < listContainerPiece.size(); ++i) {
    ContainerPieces* c = listContainerPiece[i];
    const bool open = c->GetStatusEnum() == ContainerStatusEnum::Normal;
    if (beginnerGuide) {
      // 2. The tutorial: seven and three pieces of value 1 in the first two containers.
      if (i >= 2 || !open) {
        c->SetStatusEnum(ContainerStatusEnum::Close);
        GivePlaceholder(c);
      } else {
        // Seven and three make ten, so the tutorial's one move, either way round, gathers enough
        // pieces for a combination.
        FillGroup(c, 1, i == 0 ? 7 : 3, false, popIn);
        c->ReStack();
        // ReceivedClick switches this handle on at the first lift while the guide is at step 0, so
        // it has to start switched off.
        if (i == 0 && !ListContainerHandle.empty()) ListContainerHandle[0]->SetSwitchedOn(false);
      }
    } else if (open) {
      // 3. A random opening: one to four pieces of one of the three lowest values.
      auto& random = eng::Random::Shared();
      const int count = random.Range(1, 5);
      // The upper bound is excluded: a fromTargetScore of 5 gives 1, 2 or 3.
      const int value = random.Range(fromTargetScore - 4, fromTargetScore - 1);
      FillGroup(c, value, count, false, popIn);
      c->ReStack();
    } else {
      GivePlaceholder(c);
    }
    c->InitContaier();
  }
  eng::TimerUtility::Get().Register(
      merge::kPopInDelay, [this, popIn] { InitChessboardAnimator(popIn); }, node());
}

// The record must hold Containers, which is dereferenced unchecked; InitChessboard makes sure of
// it.
void Chessboard::Restore(const GameClassicData& record, std::vector<Piece*>& popIn) {
  ResetToSceneStatus();
  // 1. The level's colours, the stored names laid over them: a value never lacks a colour.
  BuildColourMap(fromTargetScore_, endTargetScore_);
  if (record.GroupIndexMapSpriteName)
    for (const auto& [value, name] : *record.GroupIndexMapSpriteName) {
      if (merge::IsPaletteSprite(name))
        currentGroupIndexsMapSprite[value] = name;
      else
        eng::Log::Warnf("Chessboard: the stored colour \"{0}\" of value {1} is no palette colour", name,
                        value);
    }
  // 2. Containers by position, as many as both the record and the board have.
  const auto& stored = *record.Containers;
  // With 12 containers stored and 10 on the board, the last two stored ones are ignored. With 10
  // stored and 12 on the board, the last two keep their scene status and get a placeholder.
  const std::size_t count = std::min(stored.size(), listContainerPiece.size());
  if (stored.size() != listContainerPiece.size())
    eng::Log::Warnf("Chessboard: the stored board has {0} containers, the board {1}", stored.size(),
                    listContainerPiece.size());
  for (std::size_t i = 0; i < listContainerPiece.size(); ++i) {
    ContainerPieces* c = listContainerPiece[i];
    if (i < count) {
      const ContainerData& d = stored[i];
      ContainerStatusEnum status = sceneStatus_[i];
      if (!ContainerStatusFromInt(d.StatusEnum, &status)) {
        eng::Log::Warnf("Chessboard: container {0} has the unknown status {1}", i, d.StatusEnum);
        // Assigned again so that the fallback holds whatever the failed conversion left in status.
        status = sceneStatus_[i];
      }
      c->SetStatusEnum(status);
      bool altered = false;
      // Asked only after the stored status is set; groups stored for a container that is not open
      // are dropped without counting as altered.
      if (c->IsOpen())
        for (const GroupData& g : d.Groups) {
          const int pieces = std::clamp(g.PieceCount, 0, ContainerPieces::MaximumCapacity);
          // With a capacity of ten, a count of 14 becomes 10 and -2 becomes 0, and both mark the
          // container as altered. A stored 0 is skipped without marking it.
          altered = altered || pieces != g.PieceCount || g.GroupIndex == merge::kPlaceholderValue;
          if (pieces == 0 || g.GroupIndex == merge::kPlaceholderValue) continue;
          FillGroup(c, g.GroupIndex, pieces, g.StatusEnum == static_cast<int>(GroupStatusEnum::Hide), popIn);
        }
      if (c->ListGroup().empty()) GivePlaceholder(c);
      // A stored board the game did not write as it stands: the status follows what was restored.
      if (altered) {
        eng::Log::Warnf("Chessboard: container {0} was stored with groups out of bounds", i);
        // Runs after all groups are in, since the check has to see the final contents.
        c->SetStatusEnum(ContainerStatusEnum::Normal);
        c->CheckIsHasCompositePiece();
      }
    }
    if (c->ListGroup().empty()) GivePlaceholder(c);
    c->ReStack();
    c->InitContaier();
  }
}

// Piece k starts k staggers after the first, in the order the pieces were created: container by
// container, bottom group first.
void Chessboard::InitChessboardAnimator(const std::vector<Piece*>& pieces) {
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    eng::Node* n = pieces[k]->node();
    eng::tween::Scale(n, 1.f, merge::kPopInSeconds)
        .SetEase(eng::EaseType::OutBack)
        .SetDelay(static_cast<float>(k) * merge::kPopInStagger);
  }
}

void Chessboard::WriteBoard(GameClassicData& record) const {
  // In mid-move the lists do not add up. When two of five lifted pieces fly to a container of
  // eight, DropOn has already taken them from the source, and the target gets them only on
  // landing, so the quiet copy is written instead.
  if (IsBusy()) {
    record.GroupIndexMapSpriteName = quietBoard_.GroupIndexMapSpriteName;
    record.Containers = quietBoard_.Containers;
    return;
  }
  WriteBoardNow(record);
}

void Chessboard::WriteBoardNow(GameClassicData& record) const {
  // Written over what the record holds, reusing its room: the board is written before every move.
  if (!record.GroupIndexMapSpriteName) record.GroupIndexMapSpriteName.emplace();
  *record.GroupIndexMapSpriteName = currentGroupIndexsMapSprite;
  if (!record.Containers) record.Containers.emplace();
  std::vector<ContainerData>& containers = *record.Containers;
  // Resizing keeps the existing entries and their Groups storage, which is why the groups are
  // cleared below before being refilled.
  containers.resize(listContainerPiece.size());
  for (std::size_t i = 0; i < listContainerPiece.size(); ++i) {
    const ContainerPieces* c = listContainerPiece[i];
    ContainerData& d = containers[i];
    d.Index = static_cast<int>(i);
    d.TypeEnum = static_cast<int>(c->TypeEnum);
    d.StatusEnum = static_cast<int>(c->StatusAfterCover());
    d.Groups.clear();
    for (const ContainerPiecesGroup* g : c->ListGroup()) {
      // Placeholders are not stored; Restore gives a new one to any container left without groups.
      if (g->IsPlaceholder() || g->pieces.empty()) continue;
      d.Groups.push_back({static_cast<int>(g->StatusEnum()), g->groupIndex, g->ColorSprite,
                          static_cast<int>(g->pieces.size())});
    }
  }
}

// The group is placed under father at startWorld and joins no container here, so the caller has to
// take it further.
ContainerPiecesGroup* Chessboard::MakeDealtGroup(const std::vector<DealtPiece>& pieces,
                                                 eng::Vec3 startWorld) {
  ContainerPiecesGroup* g = getContainerPiecesGroupPoolQueueOfTemporary(father);
  g->node()->setWorldPosition(startWorld);
  for (const DealtPiece& d : pieces) {
    Piece* p = getContainerPiecesPoolQueue(g->piecesNode);
    const std::string& sprite = SpriteOf(d.value);
    p->SetNumber(d.value, merge::NumberColorOf(sprite));
    // A hidden piece shows the group's hide sprite but already carries its real number.
    p->PieceImage->sprite = d.hidden ? g->HidePieceSprite : sprite;
    g->pieces.push_back(p);
  }
  if (!pieces.empty()) {
    // The group's value and colour come from the first piece alone; an empty list leaves both as
    // the pool handed them over.
    g->groupIndex = pieces.front().value;
    g->ColorSprite = SpriteOf(pieces.front().value);
  }
  g->LayoutPieces();
  return g;
}
