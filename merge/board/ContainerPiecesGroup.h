#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Layout.h"
#include "engine/tween/Tween.h"
#include "merge/board/MergeTypes.h"

class Chessboard;
class ContainerPieces;
class Piece;

// A run of pieces of one value inside one container, index 0 at the bottom. A container with no
// pieces keeps one empty group of value -1, its placeholder. Groups come from the board's pool and
// go back to it; they are never destroyed during play.
//
// Node: the group's node (bottom-centre pivot) holds go_Pieces, the pieces' parent, and spr_Hide,
// the cover of a face-down group, drawn over the pieces. The group sizes itself to its pieces and
// places them a pitch apart, bottom first, whenever its container stacks (see ContainerPieces).
class ContainerPiecesGroup : public eng::Component {
 public:
  static constexpr float OffsetY = merge::kOffsetY;
  static constexpr float baseMoveTime = merge::kBaseMoveTime;

  std::vector<Piece*> pieces;
  int groupIndex = merge::kPlaceholderValue;
  eng::Image* hideImage = nullptr;
  std::string HidePieceSprite;
  const std::map<std::string, std::string>* pieceColorsSpritesNameMapColor16 = nullptr;
  eng::LayoutElement* IgnoreLayoutElement = nullptr;
  eng::Node* piecesNode = nullptr;
  eng::TweenHandle currentTween;
  float anchoredPositionY = 0;
  ContainerPieces* fatherContainerPieces = nullptr;
  std::string ColorSprite;  // empty: none
  GroupStatusEnum _statusEnum = GroupStatusEnum::Active;
  Chessboard* chessboard = nullptr;

  // A new group node under parent: the board's group template.
  static ContainerPiecesGroup* Build(eng::Node* parent, Chessboard* board, int serial);

  const std::vector<Piece*>& Pieces() const { return pieces; }
  int GroupIndex() const { return groupIndex; }
  ContainerPieces* FatherContainerPieces() const { return fatherContainerPieces; }
  GroupStatusEnum StatusEnum() const { return _statusEnum; }
  eng::Node* RectTransform() const { return node(); }
  bool IsPlaceholder() const { return groupIndex == merge::kPlaceholderValue; }
  bool IgnoresLayout() const { return IgnoreLayoutElement && IgnoreLayoutElement->ignoreLayout; }
  void SetIgnoreLayout(bool ignore);

  // Value and face.
  void ActivationGroupAndTestSprite(int value, const std::string& sprite);
  void JustSetValueToPieces(int value, const std::string& sprite);
  void SetHideGroupStatus();
  void JustSetHideGroupStatus();
  void SetActiveGroupStatus();
  void JustCloseHideImage();
  // Turns a face-down group over: shrink, new faces, grow back, then callback.
  void CloseHideImage(std::function<void()> callback);
  // Drawn inside the container, which becomes its container (its list is not touched).
  void SetTransformParent(ContainerPieces* container);
  // Value -1, no colour, no pieces, out of stacking at the floor: the empty container's group.
  void BecomePlaceholder();

  // The piece list. AddPiece draws the piece inside this group where it stands.
  void AddPiece(Piece* piece);
  // The pieces placed a pitch apart, bottom first; the group's height follows them.
  void LayoutPieces();
  // Where piece slot j of this group lies, in world units.
  eng::Vec3 PieceSlotWorld(int slot) const;

  // Lift, put down, refusal. StopAnimator logs and leaves the group when a part it needs is missing.
  void PlayAnimator();
  void StopAnimator();
  void StopAnimatorDontMove();
  void Shake(std::function<void()> callback);
  bool IsLifted() const { return liftTween_.IsActive() || currentTween.IsActive(); }

  // Flies every piece of this group onto the target's top group; callback(this, target) when the
  // last one lands. org suppresses the target's evaluation. Returns the nominal duration at once.
  float MoveToNewContainer(ContainerPieces* target,
                           std::function<void(ContainerPiecesGroup*, ContainerPieces*)> callback, bool org);
  // Lands this dealt group on the target and splits it into groups by value.
  void GroupMoveToNewContainerOfSendCard(ContainerPieces* target, Chessboard* board);

 private:
  eng::TweenHandle liftTween_;
  eng::TweenHandle shakeTween_;
  void KillLift();
  void SetSelfMask(bool on) const;
  void FinishSendCard(ContainerPieces* target, ContainerPiecesGroup* top, int dealt);
};
