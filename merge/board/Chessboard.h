#pragma once
// The merge board: ten containers of stacked groups of numbered pieces, the player's taps on them,
// the organize action, setup and restore, the saved board and the unlocking of closed containers.
//
//   Chessboard* board = Chessboard::Create(view->go_Chessboard, this);   // this: a ChessboardWindow
//   board->InitChessboard(startTarget, endTarget, firstGame ? nullptr : &record);
//   ...
//   GameClassicData out = ...;  board->WriteBoard(out);                   // the saved board part
//
// Layout: eight base containers, then two disposable ones, in two rows of five; base 0 to 3 start
// open, 4 to 7 closed, the first disposable waiting for its ad, the second closed. Container i's node
// is Container_<i>, its tap receiver. Stacks grow upward.
//
// Timing: everything runs on the main thread from taps, one-shot timers and tween callbacks; every
// delay and flight is owned by the board's nodes and dies with them. An operation (a move, a deal, a
// combination, an organize) holds the input mask from its start until its last flight has landed;
// ReleaseMask() closes the mask only when no operation is left in flight.
//
// Saving: WriteBoard writes the board as it stands when it is quiet, and while an operation is in
// flight the board as it stood just before the operation began: a save never writes a board that
// never existed. A container whose cover is sliding is written with the status it slides into.
//
// Pools: pieces and groups are never destroyed during play; they go back to first-in first-out
// queues (membership by piece id) and are taken again. The take operations and the group return
// hold queueLock; the piece return takes no lock; no operation holds two locks.
//
// Failure: a stored board is read field by field (see InitChessboard); nothing here throws.
//
// For the merge window: first show InitChessboard; send card ClearSelectedStatus, then per planned
// container MakeDealtGroup (or the pools) and the group's GroupMoveToNewContainerOfSendCard;
// compositing ClearSelectedStatus, then CompositeContainer per Active container (done runs the rest
// of the window's step) and, for a disposable one, MoveToNewContainer of the new group onto a base
// container, BecomePlaceholder and SlidBottomOverImage; organize OrganizeBoard; a reached target
// FirstClosedContainer()->SetWaitOpenStatus(); the tutorial's end the first disposable's
// SetWaitOpenStatus; saving WriteBoard into the record; colours SpriteOf and TargetSpriteOf;
// the outline button SwitchOutLine on every container; the watchdog EmptyState. The notifications
// come through GameEvents.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio_text/GameAudio.h"
#include "engine/core/Node.h"
#include "foundation/GameClassicData.h"
#include "merge/board/ChessboardWindow.h"
#include "merge/board/ContainerPieces.h"
#include "merge/board/ContainerPiecesGroup.h"
#include "merge/board/MergeTypes.h"
#include "merge/board/Piece.h"

class UIHandleContainerPieces;

// One piece of a dealt group, bottom to top: its value and whether it lands face down.
struct DealtPiece {
  int value = 0;
  bool hidden = false;
};

class Chessboard : public eng::Component {
 public:
  static constexpr float baseEmptyY = merge::kBaseEmptyY;
  static constexpr float OffsetY = merge::kOffsetY;
  static constexpr int kContainerCount = 10;
  static constexpr int kBaseCount = 8;
  static constexpr const char* kDisposableAdPlacement = "ClassicOpenDisposableContainer";

  std::vector<UIHandleContainerPieces*> ListContainerHandle;
  std::vector<ContainerPieces*> listContainerPiece;
  std::vector<ContainerPieces*> listContainerPieceOfBase;
  std::vector<ContainerPieces*> listContainerPieceOfDisposable;
  ContainerPiecesGroup* currentSelectedGroup = nullptr;
  ContainerPieces* currentSelectedContainer = nullptr;
  std::vector<std::string> pieceColorsSprites;
  std::vector<std::string> PieceColorsSpritesOfTarget;
  std::map<std::string, std::string> pieceColorsSpritesMapPieceColorsSpritesOfTarget;
  std::map<int, std::string> currentGroupIndexsMapSprite;
  eng::Node* OrganizeBoardContainer = nullptr;
  eng::Node* father = nullptr;
  float hideImageColorTime = merge::kHideImageColorTime;
  std::deque<ContainerPiecesGroup*> ContainerPiecesGroupPoolQueue;
  std::deque<Piece*> ContainerPiecesPoolQueue;
  std::mutex queueLock;
  std::mutex queueLockPiece;  // kept, never taken
  int countPieces = 0;
  int countGroups = 0;  // kept, never changed
  bool isClicked = false;
  ChessboardWindow* window = nullptr;
  // The rewarded ad behind the disposable containers; AdService's by default.
  std::function<void(const std::string& placement, std::function<void(bool)> result)> rewardedAd;

  // Builds the board's node tree on holder (which keeps the component) for the window.
  static Chessboard* Create(eng::Node* holder, ChessboardWindow* window);
  // The board of the open merge screen, or none.
  static Chessboard* Current();

  const std::vector<ContainerPieces*>& ListContainerPiece() const { return listContainerPiece; }
  const std::vector<ContainerPieces*>& ListContainerPieceOfBase() const { return listContainerPieceOfBase; }
  const std::vector<ContainerPieces*>& ListContainerPieceOfDisposable() const {
    return listContainerPieceOfDisposable;
  }
  const std::vector<std::string>& PieceColorsSprites() const { return pieceColorsSprites; }
  const std::map<std::string, std::string>& PieceColorsSpritesMapPieceColorsSpritesOfTarget() const {
    return pieceColorsSpritesMapPieceColorsSpritesOfTarget;
  }
  const std::map<int, std::string>& CurrentGroupIndexsMapSprite() const {
    return currentGroupIndexsMapSprite;
  }
  eng::Node* Father() const { return father; }
  // A value's palette sprite: from the level's map, else the level colour rule (then kept in the map).
  const std::string& SpriteOf(int value);
  // The target-indicator sprite of a value's colour.
  std::string TargetSpriteOf(int value);
  int FromTargetScore() const { return fromTargetScore_; }
  int EndTargetScore() const { return endTargetScore_; }

  // --- Setup, restore and the saved board ---
  // No record: the tutorial board. A record without containers: a random opening of the targets.
  // Otherwise the stored board: as many containers as both the record and the board have (the rest
  // get placeholders and keep their scene status), piece counts clamped to 0..10, an unknown status
  // read as the container's scene status, values coloured by the stored names laid over the level's
  // colours.
  void InitChessboard(int fromTargetScore, int endTargetScore, const GameClassicData* record);
  void FirstInitChessboard(int fromTargetScore, int endTargetScore, bool beginnerGuide);
  void InitChessboardAnimator(const std::vector<Piece*>& pieces);
  // The board part of the record: "GroupIndexMapSpriteName" and "Containers".
  void WriteBoard(GameClassicData& record) const;
  void StayInApp1Minute();

  // --- Pools ---
  Piece* getContainerPiecesPoolQueue(eng::Node* parent);
  void SetContainerPiecesPoolQueue(Piece* piece);
  ContainerPiecesGroup* getContainerPiecesGroupPoolQueue(ContainerPieces* container);
  ContainerPiecesGroup* getContainerPiecesGroupPoolQueueOfTemporary(eng::Node* parent);
  void SetContainerPiecesGroupPoolQueue(ContainerPiecesGroup* group);
  void EmptyAllContainerPiecesGroupPoolQueue();
  bool PieceQueued(const Piece* piece) const { return queuedPieces_.count(piece ? piece->id : 0) != 0; }
  bool GroupQueued(const ContainerPiecesGroup* group) const { return queuedGroups_.count(group) != 0; }

  // --- Taps and moves ---
  void ReceivedClick(ContainerPieces* container);
  void ClearSelectedStatus();
  // The input watchdog's reset: the selection cleared, a lifted group dropped back into its stack.
  void EmptyState();
  void SomePieceMoveToNewContainer(std::vector<Piece*> pieces, ContainerPieces* currentSelected,
                                   ContainerPieces* target, ContainerPiecesGroup* origin,
                                   eng::Node* originFather, std::function<void()> callback);
  // stepCount + 1; past five moves the combo count drops.
  void CountMove();

  // --- Deals (the window's send card) ---
  // A dealt group in the holding area at a world position, its pieces bottom to top: face-down ones
  // show the face-down sprite, every one its value; the group takes the colour of its first value.
  ContainerPiecesGroup* MakeDealtGroup(const std::vector<DealtPiece>& pieces, eng::Vec3 startWorld);

  // --- Combination (the board's part of the window's compositing) ---
  // The container's one group of 10 pieces of v becomes two of v + 1: the value changes at once, the
  // pieces gather over 0.3 s and shrink over 0.2 s; then the spare pieces go back to the pool, the
  // two left grow back, the container is Normal, and done(group, last) runs. Holds the board busy.
  void CompositeContainer(ContainerPieces* container,
                          std::function<void(ContainerPiecesGroup* group, Piece* last)> done);

  // --- Organize ---
  void OrganizeBoard();
  void ControllerAllContainerMask(bool on);

  // --- Unlocking ---
  void OpenDisposableContainer(ContainerPieces* container);
  // The first closed base container shows the black lock.
  void MarkNextBaseToUnlock();
  // The first closed container in board order, or none.
  ContainerPieces* FirstClosedContainer() const;

  // --- Operations in flight and the input mask ---
  void BeginOperation();
  void EndOperation();
  bool IsBusy() const { return operations_ > 0; }
  void ShowMask();
  void ReleaseMask();
  bool MaskShown() const;

  // No tap can change the board: every open container is Full (so no group has room to land and
  // nothing is dealt), none is Active, every other one is closed or waits for an ad, and nothing is
  // in flight or sliding. Only a rewarded ad (organize, an extra container) or a replay goes on.
  bool Stuck() const;

  // The driver's {"cmd":"state","of":"merge"} for this board and its window.
  nlohmann::ordered_json DriverState() const;

  void Start() override;
  void OnDestroy() override;

 private:
  friend class ContainerPiecesGroup;
  int fromTargetScore_ = 5;
  int endTargetScore_ = 10;
  int operations_ = 0;
  GameClassicData quietBoard_;
  std::set<int> queuedPieces_;
  std::set<const ContainerPiecesGroup*> queuedGroups_;
  std::vector<ContainerStatusEnum> sceneStatus_;
  int groupSerial_ = 0;

  void BuildTree();
  ContainerPiecesGroup* TakeGroup(eng::Node* parent, ContainerPieces* container);
  void BuildColourMap(int fromTargetScore, int endTargetScore);
  void ResetToSceneStatus();
  void GivePlaceholder(ContainerPieces* container);
  ContainerPiecesGroup* FillGroup(ContainerPieces* container, int value, int count, bool hidden,
                                  std::vector<Piece*>& popIn);
  void Restore(const GameClassicData& record, std::vector<Piece*>& popIn);
  void WriteBoardNow(GameClassicData& record) const;

  void SelectTop(ContainerPieces* container);
  void DropOn(ContainerPieces* target);
  void WholeMoveCompletion(ContainerPiecesGroup* emptied, ContainerPieces* target);
  void UnlockBase(ContainerPieces* container);
  void RequestDisposableAd(ContainerPieces* container);
};
