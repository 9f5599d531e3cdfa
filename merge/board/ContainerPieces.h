#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/RectMask.h"
#include "engine/tween/Tween.h"
#include "merge/board/MergeTypes.h"

class Chessboard;
class ContainerPiecesGroup;

// One container (column) of the merge board: a stack of groups, index 0 at the bottom, at most 10
// pieces by the player's moves. Its node is named Container_<index> and is the container's tap
// receiver.
//
// Node: the frame image; spr_OutLine and the outline effects (shown while Active); go_Stack, which
// clips the pieces to the frame (SelfMask) and holds go_Groups, the groups' parent, whose y = 0 lies
// 36 px above the container's floor; go_ParentMask, which clips the cover spr_Over with its lock icon
// and its "+1" and video badges; and the combination effect.
//
// Stacking: while on, every frame places the container's groups bottom up, each a pitch per piece
// above the one below, and each group's pieces inside it. A group out of stacking (lifted, flying,
// the placeholder) keeps the place it is given.
class ContainerPieces : public eng::Component {
 public:
  static constexpr int MaximumCapacity = merge::kMaximumCapacity;
  static constexpr float kWidth = 196.f;
  static constexpr float kHeight = 300.f;
  // go_Groups' origin above the container's bottom edge; the floor lies kBaseEmptyY below it.
  static constexpr float kGroupsOriginY = 50.f;

  std::vector<ContainerPiecesGroup*> _containerPiecesGroup;
  eng::ParticleEffect* CompositingEffect = nullptr;
  eng::Node* groupsNode = nullptr;
  bool stacking = true;  // the vertical layout group's switch
  ContainerStatusEnum StatusEnum = ContainerStatusEnum::Normal;
  ContainerTypeEnum TypeEnum = ContainerTypeEnum::Base;
  eng::Image* OutLineImage = nullptr;
  int OutLine = 0;  // index into OutLines of the style in use
  std::vector<eng::ParticleEffect*> OutLines;
  eng::RectMask* ParentMask = nullptr;
  eng::RectMask* SelfMask = nullptr;
  eng::Image* OverImage = nullptr;
  eng::Image* OverImageInnerAdd1 = nullptr;
  eng::Image* OverImageInnerVideo = nullptr;
  eng::Image* OverImageInnerIcon = nullptr;
  std::string OverDisposableSprite, OverBaseSprite, OverBaseWaitOpenSprite;
  std::string YellowUnlockSprite, GrayLockSprite, BlackLockSprite;
  int containerRowIndex = 0;
  int index = 0;  // position in the board's listContainerPiece
  Chessboard* chessboard = nullptr;

  static ContainerPieces* Build(eng::Node* parent, Chessboard* board, int index, ContainerTypeEnum type,
                                int row, eng::Vec2 position);

  std::vector<ContainerPiecesGroup*>& ListGroup() { return _containerPiecesGroup; }
  const std::vector<ContainerPiecesGroup*>& ListGroup() const { return _containerPiecesGroup; }
  int ContainerRowIndex() const { return containerRowIndex; }
  ContainerPiecesGroup* TopGroup() const;
  ContainerPiecesGroup* BottomGroup() const;
  bool IsOpen() const;

  // Counts.
  std::map<int, int> GetListGroupTotalCount() const;
  int GetCurrentListPiecesCount() const;

  ContainerStatusEnum GetStatusEnum() const { return StatusEnum; }
  void SetStatusEnum(ContainerStatusEnum status);
  void RemoveSomePiecesGroup(ContainerPiecesGroup* group);
  void AddGroup(ContainerPiecesGroup* group) { _containerPiecesGroup.push_back(group); }
  // Re-evaluates the container after pieces arrived: joins groups of one value, then Active or Full.
  void CheckIsHasCompositePiece();

  // Covers.
  void InitContaier();
  void SetWaitOpenStatus();
  void SlideTopOverImage();
  void SlidBottomOverImage();
  // Whether the cover is sliding, and which way: the status the container will have once it stops.
  bool CoverMoving() const { return cover_ != Cover::Still; }
  ContainerStatusEnum StatusAfterCover() const;
  void ShowLockIcon(const std::string& sprite);
  void SwitchOutLine();

  // Places the groups and their pieces now (the layout rebuild).
  void ReStack();
  // The position piece slot s of the stack (0 = bottom) will take, in world units.
  eng::Vec3 StackSlotWorld(int slot) const;
  void SetSelfMask(bool on);
  void SetStacking(bool on) { stacking = on; }

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }

 private:
  enum class Cover { Still, Up, Down };
  Cover cover_ = Cover::Still;
  eng::TweenHandle coverTween_;
  void ShowOutline(bool on);
  void ShowCover(const std::string& sprite);
};
