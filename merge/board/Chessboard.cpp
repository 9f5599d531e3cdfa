/*
 * Builds the merge board's node tree with its ten containers, routes their taps into one handler
 * and keeps the stocks of pieces and groups that play takes from and returns to. Create must run
 * first, since it fills the container lists that Start then wires up. Returning a group also
 * returns its pieces, and both wait under the father node until taken again. A count of running
 * operations ties the rest together: it decides when the board is copied for saving and when the
 * input mask may close.
 */
#include "merge/board/Chessboard.h"

#include <algorithm>
#include <exception>

#include "app/AdService.h"
#include "app/TrackerManager.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "merge/board/MergePalette.h"
#include "merge/board/UIHandleContainerPieces.h"

namespace {

// Columns and rows of the board, in its own px around its centre.
constexpr int kColumns = 5;
constexpr float kColumnPitch = 212.f;
// Half the distance between the rows: their centres lie at 170 and -170, so the 4 * 170 = 680 px
// high holder gives each row an equal half.
constexpr float kRowY = 170.f;

// Boards by age; the newest one still alive is the open one.
std::vector<eng::NodeHandle>& Boards() {
  // Handles rather than pointers, so a board whose node has been destroyed tests as empty instead
  // of dangling.
  static std::vector<eng::NodeHandle> boards;
  return boards;
}

}  // namespace

Chessboard* Chessboard::Create(eng::Node* holder, ChessboardWindow* window) {
  auto* board = holder->add<Chessboard>();
  board->window = window;
  board->BuildTree();
  std::erase_if(Boards(), [](const eng::NodeHandle& h) { return !h; });
  Boards().push_back(holder->handle());
  // The driver state is registered once per run. The callback captures no board and asks Current()
  // at each call, so it also serves boards created later.
  static bool registered = false;
  if (!registered) {
    registered = true;
    eng::Driver::Get().RegisterState("merge", [] {
      if (Chessboard* b = Current()) return b->DriverState();
      return eng::Driver::Error("no merge board is open");
    });
  }
  return board;
}

Chessboard* Chessboard::Current() {
  // Searches newest first and skips dead handles, so an older board that still lives becomes
  // current again when a newer one is gone.
  for (auto it = Boards().rbegin(); it != Boards().rend(); ++it)
    if (eng::Node* n = it->get())
      if (auto* b = n->get<Chessboard>()) return b;
  return nullptr;
}

void Chessboard::BuildTree() {
  eng::Node* n = node();
  pieceColorsSprites = merge::PieceColorsSprites();
  PieceColorsSpritesOfTarget = merge::PieceColorsSpritesOfTarget();
  // The two lists are paired by index, so the target list must be at least as long as the piece
  // list.
  for (std::size_t i = 0; i < pieceColorsSprites.size(); ++i)
    pieceColorsSpritesMapPieceColorsSpritesOfTarget[pieceColorsSprites[i]] = PieceColorsSpritesOfTarget[i];
  rewardedAd = [](const std::string& placement, std::function<void(bool)> result) {
    AdService::GetOrCreate()->ShowRewarded(placement, std::move(result));
  };

  eng::Node* containers = n->createChild("go_Containers");
  containers->rt.anchorMin = containers->rt.anchorMax = {0.5f, 0.5f};
  containers->rt.sizeDelta = {kColumns * kColumnPitch, 4 * kRowY};
  for (int i = 0; i < kContainerCount; ++i) {
    const int row = i / kColumns, column = i % kColumns;
    const auto type = i < kBaseCount ? ContainerTypeEnum::Base : ContainerTypeEnum::Disposable;
    const eng::Vec2 at{(column - (kColumns - 1) / 2.f) * kColumnPitch, row == 0 ? kRowY : -kRowY};
    // Index 0 lands at x (0 - 2) * 212 = -424, y 170; index 7 is row 1, column 2, so x 0, y -170.
    ContainerPieces* c = ContainerPieces::Build(containers, this, i, type, row, at);
    listContainerPiece.push_back(c);
    (type == ContainerTypeEnum::Base ? listContainerPieceOfBase : listContainerPieceOfDisposable)
        .push_back(c);
    // Start dereferences each of these entries, so Build must leave a tap handler on the
    // container's node.
    ListContainerHandle.push_back(c->node()->get<UIHandleContainerPieces>());
    // Bases 0 to 3 open, 4 to 7 closed; the first disposable waits for its ad, the second is closed.
    ContainerStatusEnum scene = ContainerStatusEnum::Close;
    if (i < 4) scene = ContainerStatusEnum::Normal;
    if (i == kBaseCount) scene = ContainerStatusEnum::WaitOpen;
    // Pushed in container order, so the index of a container also finds its scene status.
    sceneStatus_.push_back(scene);
    c->SetStatusEnum(scene);
  }
  OrganizeBoardContainer = n->createChild("go_OrganizeBoardContainer");
  OrganizeBoardContainer->rt.anchorMin = OrganizeBoardContainer->rt.anchorMax = {0.5f, 0.5f};
  OrganizeBoardContainer->rt.sizeDelta = {0.f, 0.f};
  father = n->createChild("go_Father");
  father->rt.anchorMin = father->rt.anchorMax = {0.5f, 0.5f};
  father->rt.sizeDelta = {0.f, 0.f};
}

void Chessboard::Start() {
  for (UIHandleContainerPieces* h : ListContainerHandle) {
    auto previous = std::move(h->OnClick);
    // The handler set earlier is kept and runs before the board's own. A second Start would chain
    // ReceivedClick twice for one tap.
    h->OnClick = [this, previous](ContainerPieces* c) {
      if (previous) previous(c);
      ReceivedClick(c);
    };
  }
  for (ContainerPieces* c : listContainerPiece) c->ReStack();
  eng::NodeSchedules::Get().Schedule(node(), merge::kStayReportSeconds, merge::kStayReportSeconds,
                                     [this] { StayInApp1Minute(); });
  eng::Engine::Get().onApplicationPause.Add(
      [this](bool paused) {
        // Only going into the pause saves; coming back does nothing.
        if (!paused) return;
        eng::Log::Info("游戏已关闭");
        if (window) window->SaveProgressGameOfClassic();
      },
      node());
}

// Only the queues are emptied. The waiting nodes hang under father and go with the tree.
void Chessboard::OnDestroy() { EmptyAllContainerPiecesGroupPoolQueue(); }

void Chessboard::StayInApp1Minute() { TrackerManager::SendEvent("mystery_mins_1_d7"); }

// --- Colours ---

const std::string& Chessboard::SpriteOf(int value) {
  // A mapped name that is not in the palette, such as one from a stored board, is replaced by the
  // level's colour. The returned reference points into the map and ends when BuildColourMap clears
  // it.
  auto it = currentGroupIndexsMapSprite.find(value);
  if (it != currentGroupIndexsMapSprite.end() && merge::IsPaletteSprite(it->second)) return it->second;
  return currentGroupIndexsMapSprite[value] = merge::PaletteSpriteForValue(value, fromTargetScore_);
}

std::string Chessboard::TargetSpriteOf(int value) {
  // SpriteOf may add the value to the level's map here. A sprite without a target counterpart
  // gives an empty string.
  auto it = pieceColorsSpritesMapPieceColorsSpritesOfTarget.find(SpriteOf(value));
  return it == pieceColorsSpritesMapPieceColorsSpritesOfTarget.end() ? std::string() : it->second;
}

void Chessboard::BuildColourMap(int fromTargetScore, int endTargetScore) {
  fromTargetScore_ = fromTargetScore;
  endTargetScore_ = endTargetScore;
  currentGroupIndexsMapSprite.clear();
  // A level spans ten values; a stored end far beyond its start still gets one palette's worth.
  const int first = fromTargetScore - 4;
  // For targets 5 and 10 the range is 1 to 10, unless the palette is shorter. Values outside it
  // get their colour in SpriteOf on first use.
  const int last = std::min(endTargetScore, first + merge::kPaletteSize - 1);
  for (int v = first; v <= last; ++v)
    currentGroupIndexsMapSprite[v] = merge::PaletteSpriteForValue(v, fromTargetScore);
}

// --- Pools ---

Piece* Chessboard::getContainerPiecesPoolQueue(eng::Node* parent) {
  std::lock_guard<std::mutex> guard(queueLock);
  Piece* p = nullptr;
  if (ContainerPiecesPoolQueue.empty()) {
    // Ids start at 1, which leaves 0 free for PieceQueued to use for a null piece.
    p = Piece::Build(parent, ++countPieces);
  } else {
    p = ContainerPiecesPoolQueue.front();
    ContainerPiecesPoolQueue.pop_front();
    queuedPieces_.erase(p->id);
    p->node()->setParent(parent, false);
  }
  p->ShowImageAndNumber(true);
  p->node()->setActive(true);
  return p;
}

// Takes no lock because the group return calls it while holding queueLock, and a std::mutex must
// not be locked twice by one thread.
void Chessboard::SetContainerPiecesPoolQueue(Piece* piece) {
  // A piece queued twice would later be handed to two groups at once.
  if (!piece || queuedPieces_.count(piece->id)) return;
  ContainerPiecesPoolQueue.push_back(piece);
  queuedPieces_.insert(piece->id);
  eng::Node* n = piece->node();
  // Tweens stop before the values are reset, or a running one would go on moving a waiting piece.
  // The number's node has tweens of its own.
  eng::TweenManager::Get().KillAll(n);
  if (piece->GroupIndexText) eng::TweenManager::Get().KillAll(piece->GroupIndexText->node());
  piece->ShowImageAndNumber(false);
  piece->ResetAlpha();
  if (piece->layoutElement) piece->layoutElement->ignoreLayout = false;
  n->setParent(father, false);
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.5f};
  n->rt.anchoredPosition = {0.f, 0.f};
  n->rt.scale = {1.f, 1.f};
}

ContainerPiecesGroup* Chessboard::TakeGroup(eng::Node* parent, ContainerPieces* container) {
  std::lock_guard<std::mutex> guard(queueLock);
  ContainerPiecesGroup* g = nullptr;
  if (ContainerPiecesGroupPoolQueue.empty()) {
    g = ContainerPiecesGroup::Build(parent, this, ++groupSerial_);
  } else {
    g = ContainerPiecesGroupPoolQueue.front();
    ContainerPiecesGroupPoolQueue.pop_front();
    queuedGroups_.erase(g);
    if (g->hideImage) g->hideImage->color.a = 1.f;
    g->node()->setParent(parent, false);
    g->pieces.clear();
  }
  g->node()->setActive(true);
  g->SetIgnoreLayout(false);
  g->SetActiveGroupStatus();
  // Null for a temporary group, whose return then skips the removal from a container.
  g->fatherContainerPieces = container;
  return g;
}

ContainerPiecesGroup* Chessboard::getContainerPiecesGroupPoolQueue(ContainerPieces* container) {
  return TakeGroup(container->groupsNode, container);
}

ContainerPiecesGroup* Chessboard::getContainerPiecesGroupPoolQueueOfTemporary(eng::Node* parent) {
  return TakeGroup(parent, nullptr);
}

void Chessboard::SetContainerPiecesGroupPoolQueue(ContainerPiecesGroup* group) {
  if (!group) return;
  std::lock_guard<std::mutex> guard(queueLock);
  if (queuedGroups_.count(group)) return;
  try {
    ContainerPiecesGroupPoolQueue.push_back(group);
    queuedGroups_.insert(group);
    eng::Node* n = group->node();
    eng::TweenManager::Get().KillAll(n);
    if (group->hideImage) eng::TweenManager::Get().KillAll(group->hideImage->node());
    n->setParent(father, false);
    n->rt.anchoredPosition = {0.f, 0.f};
    n->rt.scale = {1.f, 1.f};
    // The container must let go of the group before the link to it is cleared.
    if (group->fatherContainerPieces) group->fatherContainerPieces->RemoveSomePiecesGroup(group);
    group->fatherContainerPieces = nullptr;
    group->JustCloseHideImage();
    for (Piece* p : group->pieces) SetContainerPiecesPoolQueue(p);
    // Cleared so that the waiting group keeps no pointers to pieces another group may take.
    group->pieces.clear();
  } catch (const std::exception& e) {
    // The error stops here and the lock is released on leaving. Steps after the failing one are
    // not done.
    eng::Log::Errorf("SetContainerPiecesGroupPoolQueue: {0}", e.what());
  }
}

void Chessboard::EmptyAllContainerPiecesGroupPoolQueue() {
  ContainerPiecesGroupPoolQueue.clear();
  ContainerPiecesPoolQueue.clear();
  queuedGroups_.clear();
  queuedPieces_.clear();
}

// --- Operations and the mask ---

void Chessboard::BeginOperation() {
  // The board just before the first operation is the one a save writes until all have ended.
  if (operations_ == 0) WriteBoardNow(quietBoard_);
  // Overlapping operations share one copy: the second takes the count from 1 to 2 without a new
  // one, and two ends bring it back to 0.
  ++operations_;
}

void Chessboard::EndOperation() {
  // Stops at zero. At -1 the next BeginOperation would skip its copy and leave the board looking
  // idle.
  if (operations_ > 0) --operations_;
}

void Chessboard::ShowMask() {
  if (window) window->ShowMask();
}

void Chessboard::ReleaseMask() {
  // Call EndOperation first: while the caller's own operation still counts, the mask stays up.
  if (operations_ == 0 && window) window->CloseMask();
}

bool Chessboard::MaskShown() const { return window && window->GetMaskStatus(); }

void Chessboard::CountMove() {
  if (!window) return;
  window->SetStepCount(window->StepCount() + 1);
  // The step is counted before the test, so the move that reaches kComboSteps keeps the combo and
  // the next one clears it. The step count itself is not reset here.
  if (window->StepCount() > merge::kComboSteps) window->SetBatterCount(0);
}

void Chessboard::ControllerAllContainerMask(bool on) {
  for (ContainerPieces* c : listContainerPiece) c->SetSelfMask(on);
}
