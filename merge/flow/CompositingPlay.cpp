// The merge window's play: dealing, combining, scoring, the combo, the target advance, the
// disposable containers' returns and the organize request.
#include <cmath>
#include <exception>
#include <string>

#include "app/AdService.h"
#include "app/GameLauncher.h"
#include "app/RequestFailedToast.h"
#include "app/TrackerManager.h"
#include "audio_text/SoundEffect.h"
#include "engine/device/Device.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Animator.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "merge/flow/ComboEffect.h"
#include "merge/flow/PieceGeneration.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "wallet/WalletBridge.h"

namespace {

// An empty stack and one whose bottom is a placeholder give the same value, so the deal treats
// both as having no value to match.
int BottomValue(const ContainerPieces* c) {
  const ContainerPiecesGroup* bottom = c->BottomGroup();
  return bottom && !bottom->IsPlaceholder() ? bottom->groupIndex : merge::kPlaceholderValue;
}

}  // namespace

// --- D. Send card ---

void UICompositingModeWindow::SendCard() {
  Chessboard* board = Board();
  if (!board) return;
  // 1.
  countTimerDontAnything = 0.f;
  PlaySound(GameAudio::SendCard);
  ResetCountTimerDontAnything(true);
  // Read before ClearSelectedStatus, which ends the selection; afterwards there would be no
  // telling whether a group had been lifted.
  const bool lifted = board->currentSelectedGroup != nullptr;
  board->ClearSelectedStatus();
  // Putting the lifted group down gives back a compose button its lifting took.
  if (lifted) ActiveCompositingButton();
  // Raised before the delay, so the board stays blocked until the dealt groups land or one of the
  // paths below closes it.
  ShowMask();
  // 2, 3.
  if (!eng::Network::Reachable() && !model->firstPlay) {
    ShowRequestFailedToast();
    return;
  }
  After(kActionDelay, [this] {
    // The tutorial step is read when the delay ends, not at the press. Steps other than 1 and 2
    // deal nothing and only lift the mask.
    const int index = model->beginnerGuideIndex;
    if (index < 0)
      DealNormal();
    else if (index == 1 || index == 2)
      DealTutorial(index);
    else
      CloseMask();
    model->slideContainerOrOrganizeBoardCount -= 1;
  });
}

// Turns one container's pieces, listed bottom to top, into a single group that flies from the send
// button, or from the origin when the view has no button. Both the normal and the tutorial deal go
// through here.
void UICompositingModeWindow::SendToContainer(ContainerPieces* container,
                                              const std::vector<DealtPiece>& pieces) {
  Chessboard* board = Board();
  const eng::Vec3 from = View->btn_Send ? View->btn_Send->node()->worldPosition() : eng::Vec3{};
  ContainerPiecesGroup* group = board->MakeDealtGroup(pieces, from);
  group->GroupMoveToNewContainerOfSendCard(container, board);
}

// Deals from the generator's plans. Only Normal containers are offered, and each carries its board
// index because the filtered list's positions no longer match the board's.
void UICompositingModeWindow::DealNormal() {
  Chessboard* board = Board();
  std::vector<DealContainer> normal;
  for (ContainerPieces* c : board->ListContainerPiece())
    if (c->GetStatusEnum() == ContainerStatusEnum::Normal)
      normal.push_back({c->index, c->GetCurrentListPiecesCount(), BottomValue(c)});
  // Built anew for each deal, so the plans follow the targets and easy settings as they stand now.
  PieceGeneration deal({model->startTarget, model->endTarget, model->currentTarget, model->levelMaxEasy,
                        model->easyProbability});
  int sent = 0;
  for (const DealPlan& plan : deal.Deal(normal)) {
    // Bottom to top: a face-down group first, as the plan has it.
    std::vector<DealtPiece> pieces;
    // The groups are flattened into one list, with value and face-down flag kept on each piece. A
    // group planned with 0 pieces simply drops out.
    for (const DealGroup& g : plan.groups)
      for (int k = 0; k < g.pieceCount; ++k) pieces.push_back({g.value, g.hidden});
    // A matching fill asks for as many pieces as there are free slots, so a container with 0 free
    // slots can come back with no pieces at all.
    if (pieces.empty()) continue;
    SendToContainer(board->ListContainerPiece().at(static_cast<std::size_t>(plan.container)), pieces);
    ++sent;
  }
  // Nothing to land, so no landing would lift the blocker.
  if (sent == 0) CloseMask();
}

// Deals fixed pieces in place of the generator's. Step 1 puts 3 and 5 pieces of value 2 into
// containers 1 and 2; step 2 puts 2, 2 and 4 pieces of value 3 into containers 0, 1 and 2. A
// container the board does not have is skipped.
void UICompositingModeWindow::DealTutorial(int index) {
  Chessboard* board = Board();
  struct Fill {
    int container, count, value;
  };
  std::vector<Fill> fills;
  if (index == 1) {
    fills = {{1, 3, 2}, {2, 5, 2}};
  } else {
    HideFinger();
    HideGuideTip();
    fills = {{0, 2, 3}, {1, 2, 3}, {2, 4, 3}};
  }
  const auto& containers = board->ListContainerPiece();
  for (const Fill& f : fills)
    if (f.container < static_cast<int>(containers.size()))
      SendToContainer(containers[static_cast<std::size_t>(f.container)],
                      std::vector<DealtPiece>(static_cast<std::size_t>(f.count), DealtPiece{f.value, false}));
  if (index == 1) {
    FingerMove4();
    HideGuideTip();
  }
  SetSendEnabled(false);
}

// --- E. Compositing ---

void UICompositingModeWindow::Compositing() {
  Chessboard* board = Board();
  if (!board) return;
  // 1.
  countTimerDontAnything = 0.f;
  PlaySound(GameAudio::Compositing);
  ResetCountTimerDontAnything(true);
  ShowMask();
  SetCompositionEnabled(false);
  board->ClearSelectedStatus();
  // Emptied for this combination; the return of an earlier one works on its own copy of the list,
  // so it is not disturbed.
  disposableGroups.clear();
  // A score step of the combination before still waiting is counted now, with the combo it had.
  RunPendingScores();
  After(kActionDelay, [this, board] {
    // 2.
    countCompositing = 0;
    totalClearCount = 0;
    groupIndexs.clear();
    // A container takes part only when it is Active and holds a single group of exactly
    // MaximumCapacity pieces. With none, the mask is lifted and neither the running flag nor the
    // snapshot is touched.
    std::vector<ContainerPieces*> full;
    for (ContainerPieces* c : board->ListContainerPiece())
      if (c->GetStatusEnum() == ContainerStatusEnum::Active && c->ListGroup().size() == 1 &&
          static_cast<int>(c->ListGroup().front()->pieces.size()) == ContainerPieces::MaximumCapacity)
        full.push_back(c);
    if (full.empty()) {
      CloseMask();
      return;
    }
    compositingRunning_ = true;
    // SaveProgressGameOfClassic writes these two values while the combination runs, because the
    // containers advance the target one by one. If the first of two moves it from 5 to 6, a save
    // in between still stores 5, in step with the board as it stood.
    scoreBeforeCompositing_ = model->score;
    currentTargetBeforeCompositing_ = model->currentTarget;
    for (ContainerPieces* c : full) {
      ContainerPiecesGroup* group = c->ListGroup().front();
      // totalClearCount and groupIndexs stay as they are for praise and score, while
      // countCompositing falls again as containers finish and shows which one is last.
      ++totalClearCount;
      groupIndexs.push_back(group->groupIndex);
      ++countCompositing;
      if (c->TypeEnum == ContainerTypeEnum::Disposable) disposableGroups.push_back(group);
      // The container is handed on with the callback because the tutorial branch needs it. The
      // last piece may be null, and then no elimination is reported to the wallet.
      board->CompositeContainer(c, [this, c](ContainerPiecesGroup* g, Piece* last) {
        AfterCompositingPieceMove(g, last, c);
        if (last) WalletBridge::Get().OnTilesEliminated(last->node()->worldPosition());
      });
    }
    // 3.
    if (UserData::VibrationOn()) eng::Vibration::Vibrate();
    // 4, 5.
    const int clear = totalClearCount;
    // Both values are taken now: batterCount rises when the last container finishes, and
    // totalClearCount restarts with the next combination, possibly before the delayed steps run.
    const bool inCombo = model->batterCount != 0;
    // Two or more containers earn praise, and the score follows it by kScoreDelay. The background
    // shakes only when no combo was running. A single container gets no praise, so its score waits
    // for one delay only.
    if (clear > 1) {
      if (inCombo) {
        After(kPraiseDelayInCombo, [this, clear] { PlayPraise(clear); });
        ScheduleScore(kPraiseDelayInCombo + kScoreDelay);
      } else {
        After(kPraiseDelay, [this, clear] {
          After(kShakeDelay, [this] {
            if (View->spr_Bg) ShakeBackground(View->spr_Bg->node());
          });
          PlayPraise(clear);
        });
        ScheduleScore(kPraiseDelay + kScoreDelay);
      }
    } else {
      ScheduleScore(inCombo ? kScoreDelay : kPraiseDelay);
    }
  });
}

// Picks effect and sound by the number of containers combined: 2, 3 and 4 have their own, and 5 or
// more keep the defaults set first. The sound plays even when the view lacks the effect node.
void UICompositingModeWindow::PlayPraise(int clearCount) {
  eng::Node* effect = View->go_Excellen;
  GameAudio sound = GameAudio::Excellent;
  if (clearCount == 2) {
    effect = View->go_Good;
    sound = GameAudio::Good;
  } else if (clearCount == 3) {
    effect = View->go_Cool;
    sound = GameAudio::Cool;
  } else if (clearCount == 4) {
    effect = View->go_Amazing;
    sound = GameAudio::Amazing;
  }
  PlaySound(sound);
  if (!effect) return;
  // The effect's own animation pops it in and fades it out; it is switched off once that has ended.
  effect->setActive(true);
  effect->setAsLastSibling();
  if (auto* show = effect->get<eng::Animator>()) show->SetTrigger("Show");
  std::vector<eng::ParticleEffect*> particles;
  effect->getInChildren(particles);
  for (auto* p : particles) p->Play();
  After(kPraiseSeconds, [effect] { effect->setActive(false); });
}

// --- F. After one container's combination ---

void UICompositingModeWindow::AfterCompositingPieceMove(ContainerPiecesGroup* group, Piece*,
                                                        ContainerPieces* container) {
  // 1, 2 are the board's (CompositeContainer).
  // 3.
  if (model->beginnerGuideIndex >= 0) {
    // The tutorial takes over the whole follow-up here: the target advance, the countdown and
    // AfterLastCompositing below are all skipped.
    TutorialCompositing(container);
    return;
  }
  // 4.
  SetSendEnabled(true);
  // 5. A target reached.
  if (group && group->groupIndex >= model->currentTarget) {
    // Reported before the target moves on, so the event carries the target just reached and not
    // the next one.
    auto& rules = GameLauncher::logReportingUtil;
    if (rules && rules->CanReport(kTargetEvent))
      TrackerManager::SendEvent(eng::Log::Format("{0}_{1}", kTargetEvent, model->currentTarget));
    // One container advances the target by one step however high its groupIndex is: at target 5, a
    // group of 7 leads to 6. Two such containers in the same combination make two steps.
    model->currentTarget += 1;
    // The target one below the end has no badge: a level of 5 to 10 asks for 5, 6, 7, 8 and 10.
    if (model->currentTarget == model->endTarget - 1) model->currentTarget = model->endTarget;
    // Past the end there is no badge to light and no container to offer. The target stays above
    // endTarget, which is how AfterLastCompositing knows the level is won.
    if (model->currentTarget <= model->endTarget) {
      SetTargetRow(model->currentTarget, false);
      if (ContainerPieces* closed = Board()->FirstClosedContainer()) closed->SetWaitOpenStatus();
    }
  }
  // 6.
  if (--countCompositing > 0) return;
  // Runs once per combination, from the container that finishes last: with three, the countdown
  // goes 2, 1, 0 and only the third gets here.
  AfterLastCompositing();
}

void UICompositingModeWindow::AfterLastCompositing() {
  // From here a save writes the live score and target again instead of the snapshot.
  compositingRunning_ = false;
  // 7.
  if (!disposableGroups.empty())
    After(kDisposableReturnDelay, [this, groups = disposableGroups] { AfterCompositingDisposable(groups); });
  else
    CloseMask();
  CheckIsNeedOrganizeBoard();
  // 8. J.
  if (model->batterCount > 0 && model->BatterEffect()) model->BatterEffect()->Play(model->batterCount);
  // Raised after the effect has played, so a combination at combo 0 shows none and the following
  // one shows 1. It also comes before LevelWon, so the next level's record carries the raised
  // combo.
  model->batterCount += 1;
  model->stepCount = 0;
  // 9. Once: later combinations while the win is on its way change nothing.
  if (model->currentTarget > model->endTarget && !isgameover) LevelWon();
}

// --- F2. Combined groups of disposable containers go back to the base ---

void UICompositingModeWindow::AfterCompositingDisposable(const std::vector<ContainerPiecesGroup*>& groups) {
  Chessboard* board = Board();
  // The counter is used again, now for groups in flight; the mask stays up until it is back at 0.
  countCompositing = 0;
  std::vector<ContainerPieces*> chosen;
  for (ContainerPiecesGroup* group : groups) {
    ContainerPieces* from = group->fatherContainerPieces;
    ContainerPieces* target = nullptr;
    // The first fitting base container in board order wins, so an empty one placed earlier is
    // taken before a later one with the same value.
    for (ContainerPieces* c : board->ListContainerPieceOfBase()) {
      if (c->GetStatusEnum() != ContainerStatusEnum::Normal) continue;
      // A container takes at most one returning group in a pass, so the fill tested below is not
      // already spoken for by another.
      if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) continue;
      ContainerPiecesGroup* top = c->TopGroup();
      if (!top) continue;
      // With 8 pieces or fewer, at least 2 of the 10 slots are free; a container of 9 is passed
      // over even if its top value matches.
      const bool sameValue = c->GetCurrentListPiecesCount() <= 8 && top->groupIndex == group->groupIndex;
      if (sameValue || top->IsPlaceholder()) {
        target = c;
        break;
      }
    }
    // A group without a target stays where it is and is not counted as a flight.
    if (!target || !from) continue;
    chosen.push_back(target);
    ++countCompositing;
    // The pieces leave their container's node for the board's before flying, and their scale is
    // set back to 1.
    for (Piece* p : group->pieces) {
      p->node()->setParent(board->Father(), true);
      p->node()->rt.scale = {1.f, 1.f};
    }
    group->MoveToNewContainer(
        target,
        [this, from](ContainerPiecesGroup* emptied, ContainerPieces*) {
          // The last landing lifts the mask, whichever group it belongs to.
          if (--countCompositing == 0) CloseMask();
          // The emptied group stays behind as the disposable container's placeholder, and it closes.
          emptied->BecomePlaceholder();
          from->ReStack();
          from->SlidBottomOverImage();
        },
        false);
  }
  // No group found a place, so no landing will come to lift the mask.
  if (countCompositing == 0) CloseMask();
}

// --- G. Score ---

void UICompositingModeWindow::ScheduleScore(float delay) {
  PendingScore pending;
  pending.serial = ++scoreSerial_;
  pending.values = groupIndexs;
  pending.clearCount = totalClearCount;
  const int serial = pending.serial;
  pending.timer = After(delay, [this, serial] {
    auto it = std::find_if(pendingScores_.begin(), pendingScores_.end(),
                           [serial](const PendingScore& p) { return p.serial == serial; });
    // The step has already been counted by RunPendingScores; adding it again would score the
    // combination twice.
    if (it == pendingScores_.end()) return;
    // Copied out and erased before counting, so ScoreWithPending cannot see the step both in the
    // model and in the queue.
    PendingScore due = *it;
    pendingScores_.erase(it);
    ComputeScore(due.values, due.clearCount);
  });
  pendingScores_.push_back(std::move(pending));
}

// Counts all waiting steps at once, in the order they were queued, and cancels their timers. The
// queue is swapped empty first; with nothing waiting, nothing happens.
void UICompositingModeWindow::RunPendingScores() {
  std::vector<PendingScore> due;
  due.swap(pendingScores_);
  for (const PendingScore& p : due) {
    eng::TimerUtility::Get().Cancel(p.timer);
    ComputeScore(p.values, p.clearCount);
  }
}

// Each value earns 10 times the combo plus 10, times the clear count. At combo 1, values 5 and 6
// cleared together give 20*5*2 + 20*6*2 = 440; a lone 5 at combo 0 gives 50. The combo is the
// model's at the time of the call, not one stored with the step.
int UICompositingModeWindow::ScoreOf(const std::vector<int>& values, int clearCount) const {
  const int c = model->batterCount;
  int added = 0;
  for (int v : values) added += (10 * c + 10) * v * clearCount;
  return added;
}

// A forecast only: the model, the labels and the timers are left alone, and the waiting steps
// still run later.
int UICompositingModeWindow::ScoreWithPending() const {
  int score = model->score;
  for (const PendingScore& p : pendingScores_) score += ScoreOf(p.values, p.clearCount);
  return score;
}

// The model takes the full sum at once; only the labels count up over time, so a save need not
// wait for them.
void UICompositingModeWindow::ComputeScore(const std::vector<int>& values, int clearCount) {
  const int from = model->score;
  model->score += ScoreOf(values, clearCount);
  ShowScore(from, model->score);
}

void UICompositingModeWindow::ShowScore(int from, int to) {
  // Old counts are stopped first, or two tweens would write to the same label. A label stopped at
  // 30 on its way to 50 then runs on from 30 to the new total.
  for (auto& t : scoreTweens_) t.Kill();
  scoreTweens_.clear();
  for (eng::Text* label : {View->tmp_Score1, View->tmp_Score2, View->tmp_Score3}) {
    if (!label) continue;
    if (from == to) {
      label->text = std::to_string(to);
      continue;
    }
    // Each label counts on from the number it shows.
    float start = static_cast<float>(from);
    // stoi throws on text without a leading number or out of range, but accepts "12a" as 12;
    // comparing the used length catches that too. Any failure starts the count from the old score.
    try {
      std::size_t used = 0;
      start = static_cast<float>(std::stoi(label->text, &used));
      if (used != label->text.size()) throw std::invalid_argument(label->text);
    } catch (const std::exception&) {
      eng::Log::Errorf("ComputeScore: the score label {0} shows \"{1}\", no number", label->node()->name(),
                       label->text);
      start = static_cast<float>(from);
    }
    // Shared by the tween's getter and setter, which both outlive this pass of the loop.
    auto shown = std::make_shared<float>(start);
    scoreTweens_.push_back(eng::tween::To([shown] { return *shown; },
                                          [shown, label](float v) {
                                            *shown = v;
                                            label->text = std::to_string(static_cast<int>(std::floor(v)));
                                            eng::Node::markChanged();
                                          },
                                          static_cast<float>(to), kScoreCountSeconds)
                               .SetEase(eng::EaseType::Linear)
                               .SetTarget(label->node()));
  }
  eng::Node::markChanged();
}

// --- K. Organize ---

void UICompositingModeWindow::OrganizeBoardRequest() {
  countTimerDontAnything = 0.f;
  PlaySound(GameAudio::OrganizeBoard);
  // The answer may come after the window is gone, so the life watch is tested before any member is
  // touched. An unpaid answer leaves the board as it is.
  AdService::GetOrCreate()->ShowRewarded(kOrganizePlacement, [this, alive = life_.Watch()](bool paid) {
    if (alive.expired()) return;
    if (!paid) {
      ShowRequestFailedToast();
      return;
    }
    // The board is about to be organized, so a check still waiting is dropped; the 0 marks that
    // none is registered.
    if (registerCheckIsNeedOrganizeBoard) {
      eng::TimerUtility::Get().Cancel(registerCheckIsNeedOrganizeBoard);
      registerCheckIsNeedOrganizeBoard = 0;
    }
    if (Chessboard* board = Board()) board->OrganizeBoard();
    model->slideContainerOrOrganizeBoardCount = 3;
  });
}
