// Whole moves and dealt groups: pieces flying onto a container's top group.
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/tween/Tween.h"
#include "merge/board/Chessboard.h"
#include "merge/board/ContainerPieces.h"
#include "merge/board/ContainerPiecesGroup.h"
#include "merge/board/Piece.h"

namespace {

// Calls done once every one of count flights has landed; at once when there are none.
std::function<void()> AfterAll(int count, std::function<void()> done) {
  auto left = std::make_shared<int>(count);
  auto shared = std::make_shared<std::function<void()>>(std::move(done));
  if (count <= 0) {
    (*shared)();
    return [] {};
  }
  return [left, shared] {
    if (--*left == 0) (*shared)();
  };
}

void Fly(Piece* p, eng::Vec3 target, float seconds, float delay, const std::function<void()>& landed) {
  eng::tween::Move(p->node(), target, seconds)
      .SetEase(eng::EaseType::InOutQuad)
      .SetDelay(delay)
      .OnComplete(landed);
}

}  // namespace

float ContainerPiecesGroup::MoveToNewContainer(
    ContainerPieces* target, std::function<void(ContainerPiecesGroup*, ContainerPieces*)> callback,
    bool org) {
  Chessboard* board = chessboard;
  ContainerPiecesGroup* top = target->TopGroup();
  const int n = static_cast<int>(pieces.size());
  const bool ontoPlaceholder = !top || top->pieces.empty();
  const float nominal = ontoPlaceholder ? (n - 1) * merge::kFlightStagger + merge::kFlightSeconds
                                        : n * merge::kFlightStagger + merge::kFlightSeconds;
  if (!top) return nominal;
  board->BeginOperation();
  if (ontoPlaceholder) {
    top->groupIndex = groupIndex;
    top->ColorSprite = ColorSprite;
  }
  // As the flights start: the float stops and the source clips its pieces again.
  ContainerPieces* source = fatherContainerPieces;
  KillLift();
  node()->rt.scale = {1.f, 1.f};
  if (source) source->SetSelfMask(true);

  auto land = [this, board, target, top, org, callback = std::move(callback)] {
    SetIgnoreLayout(false);
    for (Piece* p : pieces) top->AddPiece(p);
    top->ActivationGroupAndTestSprite(top->groupIndex, top->ColorSprite);
    top->node()->rt.scale = {1.f, 1.f};
    top->SetIgnoreLayout(top->IsPlaceholder());
    pieces.clear();
    if (!org) target->CheckIsHasCompositePiece();
    if (callback) callback(this, target);
    board->EndOperation();
  };
  auto landed = AfterAll(n, std::move(land));
  if (n == 0) return nominal;

  // Each piece aims at the slot the stack will give it, so nothing snaps on landing.
  const int base = static_cast<int>(top->pieces.size());
  const bool downward = source && source->containerRowIndex < target->containerRowIndex;
  const float first = ontoPlaceholder ? merge::kPlaceholderFlightDelay : 0.f;
  for (int i = 0; i < n; ++i) {
    const int k = downward ? i : n - 1 - i;
    const float start = first + static_cast<float>(downward ? i : i + 1) * merge::kFlightStagger;
    Fly(pieces[k], top->PieceSlotWorld(base + k), merge::kFlightSeconds, start, landed);
  }
  return nominal;
}

void ContainerPiecesGroup::GroupMoveToNewContainerOfSendCard(ContainerPieces* target, Chessboard* board) {
  if (!board) board = chessboard;
  ContainerPiecesGroup* top = target->TopGroup();
  board->BeginOperation();
  const int n = static_cast<int>(pieces.size());
  target->SetStacking(false);
  target->SetSelfMask(false);
  target->AddGroup(this);
  SetTransformParent(target);
  SetIgnoreLayout(true);

  // Where each dealt piece will stand once the deal has split into groups: the face-down ones first,
  // then the face-up ones by value in order of first appearance, all above the old top group.
  std::vector<Piece*> hidden, order;
  std::vector<std::pair<int, std::vector<Piece*>>> runs;
  for (Piece* p : pieces) {
    int value = 0;
    p->PrintedValue(&value);
    if (p->PieceImage && p->PieceImage->sprite == HidePieceSprite) {
      hidden.push_back(p);
      continue;
    }
    auto run = std::find_if(runs.begin(), runs.end(), [value](const auto& r) { return r.first == value; });
    if (run == runs.end())
      runs.push_back({value, {p}});
    else
      run->second.push_back(p);
  }
  order = hidden;
  for (auto& r : runs) order.insert(order.end(), r.second.begin(), r.second.end());
  const int base = top ? static_cast<int>(top->pieces.size()) : 0;

  auto landed = AfterAll(n, [this, target, top, n] { FinishSendCard(target, top, n); });
  for (int i = 0; i < n; ++i) {
    const int slot = static_cast<int>(std::find(order.begin(), order.end(), pieces[i]) - order.begin());
    const eng::Vec3 to = top ? top->PieceSlotWorld(base + slot) : target->StackSlotWorld(slot);
    Fly(pieces[i], to, merge::kDealFlightSeconds, i * merge::kDealStagger, landed);
  }
}

void ContainerPiecesGroup::FinishSendCard(ContainerPieces* target, ContainerPiecesGroup* top, int dealt) {
  Chessboard* board = chessboard;
  // Face-down pieces go to one hidden group, coloured as the dealt group.
  ContainerPiecesGroup* hiddenGroup = nullptr;
  std::vector<Piece*> faceUp;
  for (Piece* p : pieces) {
    if (!(p->PieceImage && p->PieceImage->sprite == HidePieceSprite)) {
      faceUp.push_back(p);
      continue;
    }
    if (!hiddenGroup) {
      hiddenGroup = board->getContainerPiecesGroupPoolQueue(target);
      target->AddGroup(hiddenGroup);
      int value = 0;
      p->PrintedValue(&value);
      hiddenGroup->groupIndex = value;
      hiddenGroup->ColorSprite = ColorSprite;
    }
    if (p->GroupIndexText) p->GroupIndexText->text.clear();
    hiddenGroup->AddPiece(p);
  }
  // Face-up pieces in runs by value, in order of first appearance.
  std::vector<std::pair<int, std::vector<Piece*>>> runs;
  for (Piece* p : faceUp) {
    int value = 0;
    p->PrintedValue(&value);
    auto run = std::find_if(runs.begin(), runs.end(), [value](const auto& r) { return r.first == value; });
    if (run == runs.end())
      runs.push_back({value, {p}});
    else
      run->second.push_back(p);
  }
  std::size_t firstRun = 0;
  if (hiddenGroup) {
    hiddenGroup->SetHideGroupStatus();
  } else if (top && !top->IsPlaceholder() && !runs.empty() && runs[0].first == top->groupIndex) {
    for (Piece* p : runs[0].second)
      if (!ContainsPiece(top->pieces, p)) top->AddPiece(p);
    firstRun = 1;
  }
  pieces.clear();
  for (std::size_t r = firstRun; r < runs.size(); ++r) {
    ContainerPiecesGroup* g = board->getContainerPiecesGroupPoolQueue(target);
    for (Piece* p : runs[r].second) g->AddPiece(p);
    g->ActivationGroupAndTestSprite(runs[r].first, runs[r].second.front()->PieceImage->sprite);
    target->AddGroup(g);
  }
  // The placeholder gives way to what arrived; an empty deal leaves it standing.
  if (top && top->IsPlaceholder() && dealt > 0) board->SetContainerPiecesGroupPoolQueue(top);
  board->SetContainerPiecesGroupPoolQueue(this);
  target->SetStacking(true);
  target->SetSelfMask(true);
  target->CheckIsHasCompositePiece();
  target->ReStack();
  if (board->window) board->window->CheckContainerPieceStatus();
  board->EndOperation();
  board->ReleaseMask();
}
