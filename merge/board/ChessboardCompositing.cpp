// The board's part of a combination: ten pieces of v become two of v + 1.
#include <algorithm>
#include <memory>

#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "merge/board/Chessboard.h"
#include "merge/board/MergePalette.h"

void Chessboard::CompositeContainer(ContainerPieces* container,
                                    std::function<void(ContainerPiecesGroup* group, Piece* last)> done) {
  ContainerPiecesGroup* group = container->BottomGroup();
  if (!group || group->pieces.size() < 2) {
    if (done) done(group, nullptr);
    return;
  }
  BeginOperation();
  // The value changes at once; the pieces keep showing the old one until the end.
  const int value = group->groupIndex + 1;
  group->groupIndex = value;
  const int n = static_cast<int>(group->pieces.size());
  Piece* last = group->pieces[n - 1];
  Piece* first = group->pieces[0];
  auto removed = std::make_shared<std::vector<Piece*>>();
  // The top piece slides down to the bottom; on its way the middle ones vanish, top down.
  last->layoutElement->ignoreLayout = true;
  eng::tween::AnchorPosY(last->node(), 0.f, merge::kCompositeSlideSeconds);
  const float step = merge::kCompositeSlideSeconds / static_cast<float>(n);
  eng::Node* owner = node();
  for (int i = 2; i <= n - 1; ++i) {
    Piece* p = group->pieces[n - i];
    eng::TimerUtility::Get().Register(
        static_cast<float>(i - 1) * step,
        [last, p, removed] {
          if (last->CompositingEffect) last->CompositingEffect->Play();
          p->ShowImageAndNumber(false);
          removed->push_back(p);
        },
        owner);
  }
  const float shrinkAt = static_cast<float>(n - 1) * step;
  eng::tween::Scale(last->node(), 0.f, merge::kCompositeShrinkSeconds).SetDelay(shrinkAt);
  eng::tween::Scale(first->node(), 0.f, merge::kCompositeShrinkSeconds).SetDelay(shrinkAt);
  const float end = std::max(merge::kCompositeSlideSeconds, shrinkAt + merge::kCompositeShrinkSeconds);
  eng::TimerUtility::Get().Register(
      end,
      [this, container, group, last, first, removed, value, done = std::move(done)] {
        // The two pieces left grow back; the last shows the new value once it has.
        eng::tween::Scale(last->node(), 1.f, merge::kCompositeGrowSeconds)
            .OnComplete([this, container, last, value] {
              if (container->CompositingEffect) container->CompositingEffect->Play();
              last->SetNumber(value, merge::NumberColorOf(SpriteOf(value)));
            });
        eng::tween::Scale(first->node(), 1.f, merge::kCompositeGrowSeconds);
        for (Piece* p : *removed) {
          std::erase(group->pieces, p);
          SetContainerPiecesPoolQueue(p);
        }
        group->ActivationGroupAndTestSprite(value, SpriteOf(value));
        container->SetStatusEnum(ContainerStatusEnum::Normal);
        last->layoutElement->ignoreLayout = false;
        group->LayoutPieces();
        EndOperation();
        if (done) done(group, last);
      },
      owner);
}
