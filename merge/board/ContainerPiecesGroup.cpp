/*
 * Keeps a group's pieces, their faces and their places in step, and runs the tweens for lifting,
 * putting down, refusing and turning over. groupIndex and ColorSprite hold the real value and
 * colour even while the group is face down, so a reveal needs nothing from its caller.
 * PlayAnimator records the resting height in anchoredPositionY, and StopAnimator and Shake return
 * the group to it, so the lift has to come before them. Changes made outside a tween end in
 * markChanged.
 */
#include "merge/board/ContainerPiecesGroup.h"

#include "audio_text/SoundEffect.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "merge/board/Chessboard.h"
#include "merge/board/ContainerPieces.h"
#include "merge/board/MergePalette.h"
#include "merge/board/Piece.h"

ContainerPiecesGroup* ContainerPiecesGroup::Build(eng::Node* parent, Chessboard* board, int serial) {
  eng::Node* n = parent->createChild("Group_" + std::to_string(serial));
  // Anchored and pivoted at the bottom centre, so the group grows upwards when LayoutPieces
  // changes its height.
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.f};
  n->rt.pivot = {0.5f, 0.f};
  n->rt.sizeDelta = {Piece::kWidth, 0.f};
  auto* g = n->add<ContainerPiecesGroup>();
  g->chessboard = board;
  g->IgnoreLayoutElement = n->add<eng::LayoutElement>();
  g->HidePieceSprite = merge::kSpriteHidePiece;
  g->pieceColorsSpritesNameMapColor16 = &merge::PieceColorsSpritesNameMapColor16();

  g->piecesNode = n->createChild("go_Pieces");
  g->piecesNode->rt.anchorMin = g->piecesNode->rt.anchorMax = {0.5f, 0.f};
  g->piecesNode->rt.pivot = {0.5f, 0.f};
  g->piecesNode->rt.sizeDelta = {Piece::kWidth, 0.f};

  eng::Node* cover = n->createChild("spr_Hide");
  // Stretched to the group, 6 units past each side and 4 past top and bottom, so the cover follows
  // the height as pieces come and go.
  cover->stretchToParent();
  cover->setOffsetMin({-6.f, -4.f});
  cover->setOffsetMax({6.f, 4.f});
  g->hideImage = cover->add<eng::Image>();
  g->hideImage->sprite = merge::kSpriteHideCover;
  g->hideImage->raycastTarget = false;
  cover->setActive(false);
  return g;
}

void ContainerPiecesGroup::SetIgnoreLayout(bool ignore) {
  if (IgnoreLayoutElement) IgnoreLayoutElement->ignoreLayout = ignore;
}

// --- Value and face ---

void ContainerPiecesGroup::ActivationGroupAndTestSprite(int value, const std::string& sprite) {
  // Stored in either state: a hidden group shows neither, but a later reveal reads both.
  ColorSprite = sprite;
  groupIndex = value;
  const eng::Color number = merge::NumberColorOf(sprite);
  if (_statusEnum == GroupStatusEnum::Active) {
    for (Piece* p : pieces) {
      p->SetNumber(value, number);
      if (p->PieceImage) p->PieceImage->sprite = sprite;
      p->ShowImageAndNumber(true);
      p->node()->setActive(true);
    }
  } else {
    for (Piece* p : pieces) {
      if (p->PieceImage) p->PieceImage->sprite = HidePieceSprite;
      if (p->GroupIndexText) p->GroupIndexText->text.clear();
    }
    if (hideImage) hideImage->node()->setActive(true);
  }
  eng::Node::markChanged();
}

// Unlike ActivationGroupAndTestSprite, this writes the number on face-down pieces too and leaves
// the cover image alone.
void ContainerPiecesGroup::JustSetValueToPieces(int value, const std::string& sprite) {
  ColorSprite = sprite;
  groupIndex = value;
  const eng::Color number = merge::NumberColorOf(sprite);
  for (Piece* p : pieces) {
    p->ShowImageAndNumber(true);
    p->SetNumber(value, number);
    if (p->PieceImage)
      p->PieceImage->sprite = _statusEnum == GroupStatusEnum::Active ? sprite : HidePieceSprite;
  }
  eng::Node::markChanged();
}

void ContainerPiecesGroup::SetHideGroupStatus() {
  _statusEnum = GroupStatusEnum::Hide;
  if (hideImage) hideImage->node()->setActive(true);
  eng::Node::markChanged();
}

// Changes the status alone. The cover stays as it was until something such as
// ActivationGroupAndTestSprite switches it on.
void ContainerPiecesGroup::JustSetHideGroupStatus() { _statusEnum = GroupStatusEnum::Hide; }

// The pieces keep whatever faces they have; JustCloseHideImage is the one that also restores
// sprite and number.
void ContainerPiecesGroup::SetActiveGroupStatus() {
  _statusEnum = GroupStatusEnum::Active;
  if (hideImage) hideImage->node()->setActive(false);
  eng::Node::markChanged();
}

void ContainerPiecesGroup::JustCloseHideImage() {
  if (hideImage) hideImage->node()->setActive(false);
  const eng::Color number = merge::NumberColorOf(ColorSprite);
  for (Piece* p : pieces) {
    if (p->PieceImage) p->PieceImage->sprite = ColorSprite;
    p->SetNumber(groupIndex, number);
  }
  _statusEnum = GroupStatusEnum::Active;
  eng::Node::markChanged();
}

void ContainerPiecesGroup::CloseHideImage(std::function<void()> callback) {
  if (hideImage) hideImage->node()->setActive(false);
  // Set before the animation starts, so StatusEnum already says Active while the pieces still show
  // their hidden faces.
  _statusEnum = GroupStatusEnum::Active;
  eng::Node* n = node();
  auto seq = eng::tween::Sequence();
  seq.Append(eng::tween::Scale(n, 0.f, merge::kRevealHalfSeconds));
  // Runs between the two halves, when the group is scaled to zero, so the change of faces is not
  // seen.
  seq.AppendCallback([this] {
    const eng::Color number = merge::NumberColorOf(ColorSprite);
    for (Piece* p : pieces) {
      if (p->PieceImage) p->PieceImage->sprite = ColorSprite;
      p->SetNumber(groupIndex, number);
      p->ShowImageAndNumber(true);
    }
  });
  seq.Append(eng::tween::Scale(n, 1.f, merge::kRevealHalfSeconds));
  seq.OnComplete([callback = std::move(callback)] {
    if (callback) callback();
  });
  seq.SetTarget(n);
}

// With null the owner is cleared but the node stays under its present parent.
void ContainerPiecesGroup::SetTransformParent(ContainerPieces* container) {
  fatherContainerPieces = container;
  if (container && container->groupsNode) node()->setParent(container->groupsNode, true);
}

void ContainerPiecesGroup::BecomePlaceholder() {
  // Stopped first, or a running lift could overwrite the position set below.
  KillLift();
  // Only empties the list; the piece nodes are neither moved nor destroyed here, so they need
  // another holder.
  pieces.clear();
  groupIndex = merge::kPlaceholderValue;
  ColorSprite.clear();
  SetActiveGroupStatus();
  SetIgnoreLayout(true);
  node()->rt.scale = {1.f, 1.f};
  node()->rt.anchoredPosition = {0.f, merge::kBaseEmptyY};
  LayoutPieces();
}

// --- Pieces and their places ---

void ContainerPiecesGroup::AddPiece(Piece* piece) {
  if (!piece) return;
  pieces.push_back(piece);
  piece->node()->setParent(piecesNode, true);
}

void ContainerPiecesGroup::LayoutPieces() {
  bool changed = false;
  int slot = 0;
  for (Piece* p : pieces) {
    eng::Node* pn = p->node();
    // The slot advances even for a piece that is skipped below, so one that is out of the layout
    // leaves its gap open and the pieces above it do not drop.
    const eng::Vec2 at{0.f, static_cast<float>(slot++) * merge::kPitchPx};
    if (pn->parent() != piecesNode || (p->layoutElement && p->layoutElement->ignoreLayout)) continue;
    // Layout is repeated while the container stacks, so pieces already in place are passed over
    // and markChanged is called only for a real change.
    if (pn->rt.anchoredPosition == at && pn->rt.anchorMin == eng::Vec2{0.5f, 0.f} &&
        pn->rt.anchorMax == eng::Vec2{0.5f, 0.f} && pn->rt.pivot == eng::Vec2{0.5f, 0.f})
      continue;
    pn->rt.anchorMin = pn->rt.anchorMax = {0.5f, 0.f};
    pn->rt.pivot = {0.5f, 0.f};
    pn->rt.anchoredPosition = at;
    changed = true;
  }
  // Three pieces take two pitches plus one piece height. The empty case is split off because
  // size() - 1 is unsigned and would wrap round.
  const float height = pieces.empty() ? 0.f : (pieces.size() - 1) * merge::kPitchPx + Piece::kHeight;
  const eng::Vec2 size{Piece::kWidth, height};
  if (node()->rt.sizeDelta != size) {
    node()->rt.sizeDelta = size;
    changed = true;
  }
  if (changed) eng::Node::markChanged();
}

// The slot may lie beyond the present pieces: with four in the group, slot 4 is where the next one
// will land. Flights use this to aim at places not yet filled.
eng::Vec3 ContainerPiecesGroup::PieceSlotWorld(int slot) const {
  return eng::CanvasToWorld(
      piecesNode->canvasMatrix().apply({0.f, static_cast<float>(slot) * merge::kPitchPx}));
}

// --- Lift, put down, refusal ---

void ContainerPiecesGroup::KillLift() {
  liftTween_.Kill();
  currentTween.Kill();
  shakeTween_.Kill();
}

void ContainerPiecesGroup::SetSelfMask(bool on) const {
  if (fatherContainerPieces) fatherContainerPieces->SetSelfMask(on);
}

void ContainerPiecesGroup::PlayAnimator() {
  PlaySound(GameAudio::ClickPiece);
  eng::Node* n = node();
  KillLift();
  // Read once the old tweens are stopped and before the new lift moves the node, since this is the
  // height the group goes back to.
  anchoredPositionY = n->rt.anchoredPosition.y;
  n->rt.scale = {merge::kLiftScale, merge::kLiftScale};
  // Lets the raised group show outside the container's frame, which would otherwise clip it.
  SetSelfMask(false);
  // The lift and the float after it are one handle, so a put-down at any moment stops both.
  liftTween_ =
      eng::tween::AnchorPosY(n, merge::kLiftHeight, merge::kLiftSeconds).SetRelative().OnComplete([this, n] {
        // Starts from the lifted height, sinks by kFloatDepth and comes back, repeating until the
        // handle is killed.
        currentTween = eng::tween::AnchorPosY(n, -merge::kFloatDepth, merge::kFloatSeconds)
                           .SetRelative()
                           .SetEase(eng::EaseType::InOutQuad)
                           .SetLoops(-1, eng::LoopType::Yoyo);
      });
  eng::Node::markChanged();
}

void ContainerPiecesGroup::StopAnimator() {
  // The first failed check is logged and nothing is changed. A group that is neither rising nor
  // floating stops here too, so a stale anchoredPositionY is not applied to it.
  const char* missing = nullptr;
  if (!node())
    missing = "_rectTransform is null";
  else if (!currentTween.IsActive() && !liftTween_.IsActive())
    missing = "currentTween is null";
  else if (!IgnoreLayoutElement)
    missing = "IgnoreLayoutElement is null";
  else if (!fatherContainerPieces)
    missing = "fatherContainerPieces is null";
  else if (!fatherContainerPieces->SelfMask)
    missing = "fatherContainerPieces.SelfMask is null";
  if (missing) {
    eng::Log::Info(missing);
    return;
  }
  eng::Node* n = node();
  n->rt.scale = {1.f, 1.f};
  n->rt.anchoredPosition.y = anchoredPositionY;
  KillLift();
  // Back in stacking, so the container places the group again from its next layout on.
  SetIgnoreLayout(false);
  SetSelfMask(true);
  eng::Node::markChanged();
}

// Leaves both the position and the ignoreLayout flag alone, so the group stays where the lift had
// brought it.
void ContainerPiecesGroup::StopAnimatorDontMove() {
  node()->rt.scale = {1.f, 1.f};
  KillLift();
  SetSelfMask(true);
  eng::Node::markChanged();
}

void ContainerPiecesGroup::Shake(std::function<void()> callback) {
  PlaySound(GameAudio::Error);
  // Lift and float move the same anchored position as the shake and would fight with it.
  liftTween_.Kill();
  currentTween.Kill();
  eng::Node* n = node();
  SetSelfMask(false);
  // The strength has no vertical part, so the group shakes sideways at its current height and
  // returns to the resting height only on completion.
  shakeTween_ = eng::tween::Shake(n, merge::kShakeSeconds, {merge::kShakeStrength, 0.f}, merge::kShakeVibrato,
                                  merge::kShakeRandomness, true, eng::TweenSpace::Anchored)
                    .SetEase(eng::EaseType::OutQuart)
                    .OnComplete([this, n, callback = std::move(callback)] {
                      SetSelfMask(true);
                      n->rt.scale = {1.f, 1.f};
                      n->rt.anchoredPosition.y = anchoredPositionY;
                      SetIgnoreLayout(false);
                      // Called last, when the group is already unscaled, clipped and back in
                      // stacking, so the callback may start a new action on it.
                      if (callback) callback();
                    });
}
