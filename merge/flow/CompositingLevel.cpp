// The merge level's records: saving, replaying, and the won level with the next one.
#include <memory>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Modal.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "merge/flow/UICompositingModeWindow.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "ui/widgets/PopIn.h"

namespace {

// Stores a copy, so the caller's record stays its own.
void Store(const GameClassicData& record) {
  UserData::SetGameClassicData(std::make_shared<GameClassicData>(record));
}

}  // namespace

// --- H. Saving ---

void UICompositingModeWindow::SaveProgressGameOfClassic() {
  Chessboard* board = Board();
  if (!model || !board) return;
  if (model->beginnerGuideIndex >= 0) {
    eng::Log::Info("merge: the tutorial is not saved; it starts again next time");
    return;
  }
  if (isgameover) {
    // Won, and the panel has not stored the next level yet: store it now, or the win is lost.
    if (!passLevelDone_) {
      RunPendingScores();
      Store(NextLevelRecord(model->score));
      eng::Log::Infof("merge: level {0} to {1} won; the next level is stored", model->startTarget,
                      model->endTarget);
    }
    return;
  }
  // Mid-combination the board writes itself as it stood before it began; the model does the same.
  if (!compositingRunning_) RunPendingScores();
  const GameClassicData stored = StoredRecord();
  GameClassicData r;
  r.StartTarget = model->startTarget;
  r.EndTarget = model->endTarget;
  r.CurrentTarget = compositingRunning_ ? currentTargetBeforeCompositing_ : model->currentTarget;
  r.Score = compositingRunning_ ? scoreBeforeCompositing_ : model->score;
  r.BatterCount = 0;
  r.IsFirstGame = false;
  r.ReservedFlagA = stored.ReservedFlagA;
  r.ReservedFlagB = stored.ReservedFlagB;
  board->WriteBoard(r);
  Store(r);
}

// --- I. Replay ---

void UICompositingModeWindow::Replay() {
  // Keeps the level's bounds but takes target and score back to their start; no board is written
  // into the record.
  if (!model) return;
  const GameClassicData stored = StoredRecord();
  GameClassicData r;
  r.StartTarget = model->startTarget;
  r.EndTarget = model->endTarget;
  r.CurrentTarget = model->startTarget;
  r.Score = 0;
  r.BatterCount = 0;
  r.IsFirstGame = false;
  r.ReservedFlagA = stored.ReservedFlagA;
  r.ReservedFlagB = stored.ReservedFlagB;
  Store(r);
}

// --- L. The won level ---

GameClassicData UICompositingModeWindow::NextLevelRecord(int score) const {
  const GameClassicData stored = StoredRecord();
  GameClassicData r;
  r.StartTarget = model->startTarget + CompositingModeModel::kLevelSpan;
  r.EndTarget = model->endTarget + CompositingModeModel::kLevelSpan;
  r.CurrentTarget = r.StartTarget;
  r.Score = score;
  r.BatterCount = model->batterCount;
  r.IsFirstGame = false;
  r.ReservedFlagA = stored.ReservedFlagA;
  r.ReservedFlagB = stored.ReservedFlagB;
  return r;
}

void UICompositingModeWindow::LevelWon() {
  isgameover = true;
  // Stored at the win itself, with the score still counting up: a game ended before the panel, even
  // with no pause notice, keeps the win. The panel stores it again with the score as it ends.
  Store(NextLevelRecord(ScoreWithPending()));
  eng::Log::Infof("merge: level {0} to {1} won", model->startTarget, model->endTarget);
  const float delay = totalClearCount > 1 ? kWinDelayMany : kWinDelay;
  After(delay, [this] {
    AdService::GetOrCreate()->ShowInterstitial(kPassLevelPlacement, [this, alive = life_.Watch()] {
      if (!alive.expired()) PassLevel();
    });
  });
}

void UICompositingModeWindow::PassLevel() {
  if (!model || passLevelDone_) return;
  PlaySound(GameAudio::ClassicLevelUp);
  if (View->tx_passCurrentLevel) View->tx_passCurrentLevel->text = std::to_string(model->endTarget);
  isgameover = true;
  RunPendingScores();
  if (eng::Node* panel = View->go_Congratulations) {
    PopIn(panel, eng::BackKey::Press({View->btn_OkButton}), "go_CongratulationsPanel");
    if (eng::Node* body = panel->find("go_CongratulationsPanel")) {
      std::vector<eng::ParticleEffect*> confetti;
      body->getInChildren(confetti);
      for (auto* c : confetti) c->Play();
    }
  }
  Store(NextLevelRecord(model->score));
  passLevelDone_ = true;
  if (!UserData::HasRated())
    if (auto* context = GameContext::GetOrCreate()) context->ShowRatingDialog();
}

// PassLevel has stored the next level's record by the time its panel's work is done, so nothing
// needs saving here.
void UICompositingModeWindow::BtnOkButton() { Reopen(); }
