/*
 * Builds one column of the board with its cover, keeps its groups stacked and moves it between
 * closed, waiting, open, full and ready to combine. Build makes the nodes, and InitContaier then
 * brings the cover in line with the status, so the status has to be set before it. Update restacks
 * the groups while stacking is on, which means a group moved by hand must first be taken out of
 * the layout. When pieces arrive, CheckIsHasCompositePiece joins groups, settles the status and
 * raises an event. Cover slides change the status later, from a tween's end or a timer.
 */
#include "merge/board/ContainerPieces.h"

#include <algorithm>

#include "engine/timer/Timer.h"
#include "merge/board/Chessboard.h"
#include "merge/board/ContainerPiecesGroup.h"
#include "merge/board/GameEvents.h"
#include "merge/board/MergePalette.h"
#include "merge/board/Piece.h"
#include "merge/board/UIHandleContainerPieces.h"

namespace {

eng::Image* AddImage(eng::Node* parent, const char* name, const std::string& sprite, eng::Vec2 size,
                     eng::Vec2 anchor, eng::Vec2 pos) {
  eng::Node* n = parent->createChild(name);
  n->rt.anchorMin = n->rt.anchorMax = anchor;
  n->rt.sizeDelta = size;
  n->rt.anchoredPosition = pos;
  auto* image = n->add<eng::Image>();
  image->sprite = sprite;
  // These images lie over the container, whose own node receives the taps, so they must not catch
  // them.
  image->raycastTarget = false;
  return image;
}

// The glow around an Active container, one style per colour.
eng::ParticleEffect* AddOutlineStyle(eng::Node* parent, int style, eng::Color start) {
  eng::Node* n = parent->createChild("go_OutLine_" + std::to_string(style));
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.5f};
  auto* e = n->add<eng::ParticleEffect>();
  e->sprite = merge::kSpriteSpark;
  e->loop = true;
  e->rate = 18;
  e->lifetime = 0.9f;
  e->speedMin = 60;
  e->speedMax = 160;
  e->sizeStart = 18;
  e->sizeEnd = 2;
  e->startColor = start;
  // The end colour differs from the start in alpha alone, so the sparks fade out without changing
  // hue.
  e->endColor = {start.r, start.g, start.b, 0.f};
  return e;
}

// ReStack calls this for the groups on every frame; returning early on an equal position keeps a
// board at rest from being marked as changed.
void SetAnchored(eng::Node* n, eng::Vec2 p) {
  if (n->rt.anchoredPosition == p) return;
  n->rt.anchoredPosition = p;
  eng::Node::markChanged();
}

}  // namespace

// Links the container to its board but doesn't enter it in the board's lists. The cover's sprite
// and visibility are left to InitContaier, once StatusEnum holds its real value.
ContainerPieces* ContainerPieces::Build(eng::Node* parent, Chessboard* board, int index,
                                        ContainerTypeEnum type, int row, eng::Vec2 position) {
  eng::Node* n = parent->createChild("Container_" + std::to_string(index));
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.5f};
  n->rt.sizeDelta = {kWidth, kHeight};
  n->rt.anchoredPosition = position;
  auto* frame = n->add<eng::Image>();
  frame->sprite = merge::kSpriteContainer;
  auto* c = n->add<ContainerPieces>();
  c->chessboard = board;
  c->index = index;
  c->TypeEnum = type;
  c->containerRowIndex = row;
  c->OverDisposableSprite = merge::kSpriteOverDisposable;
  c->OverBaseSprite = merge::kSpriteOverBase;
  c->OverBaseWaitOpenSprite = merge::kSpriteOverBaseWaitOpen;
  c->YellowUnlockSprite = merge::kSpriteUnlockYellow;
  c->GrayLockSprite = merge::kSpriteLockGray;
  c->BlackLockSprite = merge::kSpriteLockBlack;
  auto* handle = n->add<UIHandleContainerPieces>();
  handle->Pieces = c;

  eng::Node* outline = n->createChild("spr_OutLine");
  outline->stretchToParent();
  // Lets the outline reach 12 past the frame on each side, so 196 x 300 becomes 220 x 324.
  outline->setOffsetMin({-12.f, -12.f});
  outline->setOffsetMax({12.f, 12.f});
  c->OutLineImage = outline->add<eng::Image>();
  c->OutLineImage->sprite = merge::kSpriteOutline;
  c->OutLineImage->raycastTarget = false;
  outline->setActive(false);
  c->OutLines = {AddOutlineStyle(n, 0, {1.f, 0.86f, 0.3f, 1.f}),
                 AddOutlineStyle(n, 1, {0.55f, 0.9f, 1.f, 1.f}),
                 AddOutlineStyle(n, 2, {1.f, 0.6f, 0.9f, 1.f})};

  eng::Node* stack = n->createChild("go_Stack");
  stack->stretchToParent();
  c->SelfMask = stack->add<eng::RectMask>();
  c->groupsNode = stack->createChild("go_Groups");
  // Anchor and pivot both sit at the bottom centre, so the groups' y values count upwards from
  // this origin and the node needs no height of its own.
  c->groupsNode->rt.anchorMin = c->groupsNode->rt.anchorMax = {0.5f, 0.f};
  c->groupsNode->rt.pivot = {0.5f, 0.f};
  c->groupsNode->rt.sizeDelta = {kWidth, 0.f};
  c->groupsNode->rt.anchoredPosition = {0.f, kGroupsOriginY};

  // The cover has a clip separate from the pieces' one, so it is cut at the frame's edge as it
  // slides while SelfMask can be switched for a lifted group.
  eng::Node* clip = n->createChild("go_ParentMask");
  clip->stretchToParent();
  c->ParentMask = clip->add<eng::RectMask>();
  eng::Node* over = clip->createChild("spr_Over");
  over->rt.anchorMin = over->rt.anchorMax = {0.5f, 0.5f};
  over->rt.sizeDelta = {kWidth, kHeight};
  c->OverImage = over->add<eng::Image>();
  c->OverImage->raycastTarget = false;
  c->OverImageInnerIcon = AddImage(over, "spr_Icon", c->GrayLockSprite, {72, 72}, {0.5f, 0.5f}, {0, 10});
  c->OverImageInnerAdd1 =
      AddImage(over, "spr_Add1", merge::kSpriteBadgePlusOne, {76, 48}, {0.5f, 0.5f}, {0, 78});
  c->OverImageInnerVideo =
      AddImage(over, "spr_Video", merge::kSpriteBadgeVideo, {84, 60}, {0.5f, 0.5f}, {0, -40});

  eng::Node* fx = n->createChild("go_CompositingEffect");
  fx->rt.anchorMin = fx->rt.anchorMax = {0.5f, 0.f};
  fx->rt.anchoredPosition = {0.f, kGroupsOriginY + 40.f};
  c->CompositingEffect = fx->add<eng::ParticleEffect>();
  c->CompositingEffect->sprite = merge::kSpriteSpark;
  c->CompositingEffect->burst = 30;
  c->CompositingEffect->rate = 0;
  c->CompositingEffect->duration = 0.3f;
  c->CompositingEffect->lifetime = 0.7f;
  c->CompositingEffect->speedMin = 180;
  c->CompositingEffect->speedMax = 420;
  c->CompositingEffect->startColor = {1.f, 0.95f, 0.6f, 1.f};
  c->CompositingEffect->endColor = {1.f, 0.7f, 0.2f, 0.f};
  return c;
}

ContainerPiecesGroup* ContainerPieces::TopGroup() const {
  return _containerPiecesGroup.empty() ? nullptr : _containerPiecesGroup.back();
}

ContainerPiecesGroup* ContainerPieces::BottomGroup() const {
  return _containerPiecesGroup.empty() ? nullptr : _containerPiecesGroup.front();
}

// Full and Active containers count as open too. One whose cover is still rising doesn't, because
// its status changes at the end of the slide.
bool ContainerPieces::IsOpen() const {
  return StatusEnum == ContainerStatusEnum::Normal || StatusEnum == ContainerStatusEnum::Full ||
         StatusEnum == ContainerStatusEnum::Active;
}

// Groups of one value are summed even when others lie between them: 4 of value 3, 2 of value 5 and
// 1 of value 3 give {3: 5, 5: 2}. A group without pieces still adds an entry, with 0 if no other
// group shares its value.
std::map<int, int> ContainerPieces::GetListGroupTotalCount() const {
  std::map<int, int> total;
  for (const ContainerPiecesGroup* g : _containerPiecesGroup)
    total[g->groupIndex] += static_cast<int>(g->pieces.size());
  return total;
}

int ContainerPieces::GetCurrentListPiecesCount() const {
  int n = 0;
  for (const ContainerPiecesGroup* g : _containerPiecesGroup) n += static_cast<int>(g->pieces.size());
  return n;
}

// The outline follows the status here, but the cover and its icons don't; whoever changes to or
// from a closed status must update those as well.
void ContainerPieces::SetStatusEnum(ContainerStatusEnum status) {
  StatusEnum = status;
  ShowOutline(status == ContainerStatusEnum::Active);
}

// Takes the group out of the list and does nothing else to it, so the caller decides where it
// goes. The erase invalidates iterators into the list, so don't call it while looping over that
// list. A group that isn't listed is ignored.
void ContainerPieces::RemoveSomePiecesGroup(ContainerPiecesGroup* group) {
  auto it = std::find(_containerPiecesGroup.begin(), _containerPiecesGroup.end(), group);
  if (it != _containerPiecesGroup.end()) _containerPiecesGroup.erase(it);
}

// Groups of 6 and 4 with one value join into a single ten and become Active; 6 of one value and 4
// of another stay apart and become Full. Below ten the status is left as it was. A call raises one
// of the two events: the compositing one for Active, the evaluated one otherwise.
void ContainerPieces::CheckIsHasCompositePiece() {
  auto& list = _containerPiecesGroup;
  // 1. Groups that all carry the bottom group's value become that one group.
  if (list.size() >= 2) {
    ContainerPiecesGroup* bottom = list.front();
    const bool oneValue = std::all_of(list.begin(), list.end(), [bottom](const ContainerPiecesGroup* g) {
      return g->groupIndex == bottom->groupIndex;
    });
    if (oneValue) {
      // A copy is needed because RemoveSomePiecesGroup erases from the list itself.
      std::vector<ContainerPiecesGroup*> emptied(list.begin() + 1, list.end());
      for (ContainerPiecesGroup* g : emptied) {
        for (Piece* p : g->pieces) bottom->AddPiece(p);
        // The pieces now belong to the bottom group; clearing the list keeps the pooled group from
        // holding on to them.
        g->pieces.clear();
      }
      for (ContainerPiecesGroup* g : emptied) {
        RemoveSomePiecesGroup(g);
        chessboard->SetContainerPiecesGroupPoolQueue(g);
      }
      // The joined pieces take the bottom group's face, so none looks face down in a face-up group.
      bottom->ActivationGroupAndTestSprite(bottom->groupIndex, bottom->ColorSprite);
      // Puts the joined pieces into their slots at once instead of waiting for the next frame's
      // restack.
      bottom->LayoutPieces();
    }
  }
  // 2. One group of exactly ten: ready to combine.
  if (list.size() == 1 && static_cast<int>(list.front()->pieces.size()) == MaximumCapacity) {
    SetStatusEnum(ContainerStatusEnum::Active);
    GameEvents::Instance().ActiveCompositingCallBack.Invoke();
    // Ten pieces would pass the Full test below as well, and going on would overwrite Active.
    return;
  }
  // 3. Ten or more otherwise: full.
  if (GetCurrentListPiecesCount() >= MaximumCapacity) SetStatusEnum(ContainerStatusEnum::Full);
  GameEvents::Instance().ContainerEvaluatedCallBack.Invoke();
}

// --- Covers ---

void ContainerPieces::ShowOutline(bool on) {
  if (OutLineImage) OutLineImage->node()->setActive(on);
  if (OutLines.empty()) return;
  // The remainder keeps the index within the list whatever OutLine holds, as long as it isn't
  // negative.
  eng::ParticleEffect* style = OutLines[static_cast<std::size_t>(OutLine) % OutLines.size()];
  // Setting Active on a container that is already Active leaves the running glow alone instead of
  // restarting it.
  if (on && !style->IsPlaying()) style->Play();
  if (!on) style->Stop(true);
  eng::Node::markChanged();
}

// Doesn't touch the cover's position: one that has slid up must be brought back to y = 0
// separately, as InitContaier does.
void ContainerPieces::ShowCover(const std::string& sprite) {
  if (!OverImage) return;
  OverImage->sprite = sprite;
  OverImage->node()->setActive(true);
  if (ParentMask) ParentMask->enabled = true;
  eng::Node::markChanged();
}

void ContainerPieces::ShowLockIcon(const std::string& sprite) {
  if (!OverImageInnerIcon) return;
  OverImageInnerIcon->sprite = sprite;
  OverImageInnerIcon->node()->setActive(true);
  eng::Node::markChanged();
}

// Redraws the container from StatusEnum without changing it. A waiting base container shows the
// yellow unlock icon and the "+1" badge; a waiting disposable one shows the video badge in place
// of the icon.
void ContainerPieces::InitContaier() {
  if (OutLineImage) OutLineImage->node()->setActive(false);
  stacking = true;
  // Both badges go off first because the Close and open branches below don't set them.
  OverImageInnerAdd1->node()->setActive(false);
  OverImageInnerVideo->node()->setActive(false);
  OverImage->node()->rt.anchoredPosition = {0.f, 0.f};
  const bool base = TypeEnum == ContainerTypeEnum::Base;
  switch (StatusEnum) {
    case ContainerStatusEnum::Close:
      ShowCover(base ? OverBaseSprite : OverDisposableSprite);
      ShowLockIcon(GrayLockSprite);
      break;
    case ContainerStatusEnum::WaitOpen:
      ShowCover(base ? OverBaseWaitOpenSprite : OverDisposableSprite);
      if (base) {
        ShowLockIcon(YellowUnlockSprite);
      } else {
        OverImageInnerIcon->node()->setActive(false);
        OverImageInnerVideo->node()->setActive(true);
      }
      OverImageInnerAdd1->node()->setActive(true);
      break;
    default:
      OverImage->node()->setActive(false);
      OverImageInnerIcon->node()->setActive(false);
      if (ParentMask) ParentMask->enabled = false;
      break;
  }
  // The outline image was switched off at the top, so an Active container has to get it back.
  if (StatusEnum == ContainerStatusEnum::Active) ShowOutline(true);
  eng::Node::markChanged();
}

// Leaves the cover's position alone because SlidBottomOverImage has this run while the cover is on
// its way down. A disposable keeps its sprite, which is the same for Close and WaitOpen.
void ContainerPieces::SetWaitOpenStatus() {
  SetStatusEnum(ContainerStatusEnum::WaitOpen);
  OverImage->node()->setActive(true);
  if (ParentMask) ParentMask->enabled = true;
  if (TypeEnum == ContainerTypeEnum::Base) {
    OverImage->sprite = OverBaseWaitOpenSprite;
    ShowLockIcon(YellowUnlockSprite);
  } else {
    OverImageInnerIcon->node()->setActive(false);
    OverImageInnerVideo->node()->setActive(true);
  }
  OverImageInnerAdd1->node()->setActive(true);
  eng::Node::markChanged();
}

void ContainerPieces::SlideTopOverImage() {
  eng::Node* cover = OverImage->node();
  cover_ = Cover::Up;
  // Ends an earlier slide, so that two tweens never pull the same y in different directions.
  coverTween_.Kill();
  coverTween_ = eng::tween::AnchorPosY(cover, merge::kCoverSlideTop, merge::kCoverSlideSeconds)
                    .OnComplete([this, cover] {
                      cover->setActive(false);
                      if (ParentMask) ParentMask->enabled = false;
                      cover_ = Cover::Still;
                      // The status has to be Normal before the window checks the containers below,
                      // or this one would not yet count as open.
                      SetStatusEnum(ContainerStatusEnum::Normal);
                      // An opened container is one more to deal to.
                      if (chessboard && chessboard->window) chessboard->window->CheckContainerPieceStatus();
                    });
}

// The status is Close until the zero-delay timer fires, then WaitOpen for the rest of the slide.
// CoverMoving stays true meanwhile, so a status of WaitOpen alone doesn't mean the cover has come
// to rest.
void ContainerPieces::SlidBottomOverImage() {
  eng::Node* cover = OverImage->node();
  SetStatusEnum(ContainerStatusEnum::Close);
  cover_ = Cover::Down;
  cover->setActive(true);
  if (ParentMask) ParentMask->enabled = true;
  coverTween_.Kill();
  coverTween_ = eng::tween::AnchorPosY(cover, 0.f, merge::kCoverSlideSeconds).OnComplete([this] {
    cover_ = Cover::Still;
  });
  // As the slide starts, the container is ready for its next ad.
  eng::TimerUtility::Get().Register(
      0.f, [this] { SetWaitOpenStatus(); }, node());
}

// Answers for the moment after the slide: a container whose cover is rising still stores WaitOpen,
// yet this gives Normal. With the cover still it returns the stored status.
ContainerStatusEnum ContainerPieces::StatusAfterCover() const {
  switch (cover_) {
    case Cover::Up:
      return ContainerStatusEnum::Normal;
    case Cover::Down:
      return ContainerStatusEnum::WaitOpen;
    case Cover::Still:
      break;
  }
  return StatusEnum;
}

void ContainerPieces::SwitchOutLine() {
  if (OutLines.empty()) return;
  // The old style must stop before the index moves on, because ShowOutline reaches just the style
  // in use and would leave the old one playing.
  OutLines[static_cast<std::size_t>(OutLine) % OutLines.size()]->Stop(true);
  // Wraps at the end: with three styles, 2 goes to (2 + 1) % 3 = 0.
  OutLine = (OutLine + 1) % static_cast<int>(OutLines.size());
  if (StatusEnum == ContainerStatusEnum::Active) OutLines[static_cast<std::size_t>(OutLine)]->Play();
}

// --- Stacking ---

void ContainerPieces::ReStack() {
  // Counts the pieces beneath the current group. Groups of 3, 2 and 4 pieces start at slots 0, 3
  // and 5.
  int below = 0;
  for (ContainerPiecesGroup* g : _containerPiecesGroup) {
    eng::Node* gn = g->node();
    if (gn->parent() == groupsNode) {
      // A group that ignores the layout keeps its own position, but its pieces are still arranged
      // inside it.
      if (!g->IgnoresLayout()) SetAnchored(gn, {0.f, merge::kBaseEmptyY + below * merge::kPitchPx});
      g->LayoutPieces();
    }
    // Groups that were not placed count too, so those above a lifted group don't drop into its
    // space.
    below += static_cast<int>(g->pieces.size());
  }
}

// Uses the same formula as ReStack, so a piece flown to this point doesn't jump when the next
// restack places it. The two have to change together. The slot may lie above the present stack.
eng::Vec3 ContainerPieces::StackSlotWorld(int slot) const {
  return eng::CanvasToWorld(groupsNode->canvasMatrix().apply(
      {0.f, merge::kBaseEmptyY + static_cast<float>(slot) * merge::kPitchPx}));
}

void ContainerPieces::SetSelfMask(bool on) {
  // Acts on a real change only, so repeated calls mark nothing.
  if (SelfMask && SelfMask->enabled != on) {
    SelfMask->enabled = on;
    eng::Node::markChanged();
  }
}

void ContainerPieces::Update(float) {
  if (stacking) ReStack();
}
