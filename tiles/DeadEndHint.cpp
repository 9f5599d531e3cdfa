#include "tiles/DeadEndHint.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "engine/loop/Engine.h"
#include "engine/util/Platform.h"
#include "foundation/UserData.h"
#include "tiles/TileCheckerboard.h"
#include "tiles/TileShared.h"
#include "tiles/TripleTile.h"

std::optional<game::TileSolveState> SolveStateOf(const TileCheckerboard& board) {
  game::TileSolveState s;
  if (!SolveStateOf(board, s)) return std::nullopt;
  return s;
}

bool SolveStateOf(const TileCheckerboard& board, game::TileSolveState& s) {
  using Place = game::TileSolveState::Place;
  if (game::TileRules::RowFailed(static_cast<int>(board.currentCollectionSlots.size()))) return false;
  s.tiles.resize(board.allTripleTileOfPiece.size());
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    const TripleTile* t = board.allTripleTileOfPiece[i];
    game::TileSolveState::Tile& out = s.tiles[i];
    out.type = t->tileType;
    out.place = Place::Board;
    out.coveredBy.clear();
    // A triple counts as gone from its tap on: it leaves the row 0.1 s later whatever comes.
    if (t->eliminating || !t->node()->activeSelf()) {
      out.place = Place::Gone;
    } else if (board.InRow(t)) {
      out.place = Place::Row;
    } else if (board.InTemporarySlots(t)) {
      out.place = Place::Temporary;
    } else {
      // An open board tile takes no taps only while a shuffle flies it; its type is not final yet.
      if (!t->isCovered && !t->ReactsToTaps()) return false;
      if (t->isCovered && t->overThisTripleTileOfPieces)
        for (const TripleTile* c : *t->overThisTripleTileOfPieces) out.coveredBy.push_back(c->index);
    }
  }
  return true;
}

// One job slot: the latest state asked for wins, and asking again cancels the search under way. The
// states are swapped in and out, never copied, so their buffers go round and a level's searches
// allocate nothing once each buffer has held its board.
struct DeadEndHint::Worker {
  std::mutex mu;
  std::condition_variable wake, done;
  game::TileSolveState next;  // the board asked about, while hasNext
  bool hasNext = false;
  std::uint64_t nextId = 0;
  std::uint64_t budget = kBudgetStates;
  bool busy = false;
  bool stop = false;
  std::atomic<bool> cancel{false};
  // The latest answer, while hasAnswer.
  std::uint64_t answerId = 0;
  game::TileSolveState answerState;
  game::TileSolveResult::Outcome answerOutcome = game::TileSolveResult::Outcome::GaveUp;
  bool hasAnswer = false;
  std::uint64_t answeredId = 0;
  std::uint64_t lastStates = 0;
  // The searching side's own: touched only by Search, under mu or while busy.
  game::TileSolveState searching;
  game::TileSearch search;

  void Loop() {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      wake.wait(lock, [this] { return stop || hasNext; });
      if (stop) return;
      Search(lock);
    }
  }

  // Answers the state asked for; lock holds mu and is let go during the search.
  void Search(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t id = nextId;
    std::swap(searching, next);
    hasNext = false;
    busy = true;
    cancel.store(false, std::memory_order_relaxed);
    game::TileSolveOptions options;
    options.maxStates = budget;
    lock.unlock();
    options.cancel = &cancel;
    const game::TileSolveResult& r = search.Solve(searching, options);
    lock.lock();
    busy = false;
    lastStates = r.states;
    answeredId = id;
    answerId = id;
    answerOutcome = r.outcome;
    std::swap(answerState, searching);
    hasAnswer = true;
    done.notify_all();
  }
};

DeadEndHint::~DeadEndHint() {
  if (!worker_) return;
  {
    std::lock_guard<std::mutex> lock(worker_->mu);
    worker_->stop = true;
    worker_->cancel.store(true);
  }
  worker_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeadEndHint::Bind() {
  banner = node()->find("go_HintBanner");
  if (!banner) return;
  group = banner->getOrAdd<eng::CanvasGroup>();
  // A hint, not a wall: taps go through to the tiles and buttons under it.
  group->blocksRaycasts = false;
  group->interactable = false;
  if (eng::Node* t = banner->find("tx_DeadEndHint")) text = t->get<eng::Text>();
  banner->setActive(false);
}

void DeadEndHint::StartWorker() {
  if (worker_) return;
  worker_ = std::make_shared<Worker>();
  if (eng::kHaveThreads) thread_ = std::thread([w = worker_] { w->Loop(); });
}

void DeadEndHint::Prepare() {
  if (!boardState || !boardState(asking_)) return;
  StartWorker();
  taken_ = now_ = shownState_ = asking_;
  std::lock_guard<std::mutex> lock(worker_->mu);
  if (worker_->busy) return;  // its buffers are the search's until it answers
  if (!worker_->hasNext) worker_->next = asking_;
  if (!worker_->hasAnswer) worker_->answerState = asking_;
  worker_->searching = asking_;
  worker_->search.Reserve(asking_);
}

void DeadEndHint::Check() {
  if ((!alwaysOn && !UserData::DeadEndHintOn()) || !boardState || !boardState(asking_)) return;
  StartWorker();
  {
    std::lock_guard<std::mutex> lock(worker_->mu);
    std::swap(worker_->next, asking_);
    worker_->hasNext = true;
    worker_->nextId = ++asked_;
    askedFrame_ = eng::Engine::Get().frameCount();
    worker_->budget = budgetStates;
    worker_->cancel.store(true, std::memory_order_relaxed);
  }
  worker_->wake.notify_one();
  if (!eng::kHaveThreads) {
    // The search the worker would run, now; its answer is still taken from the next frame on.
    std::unique_lock<std::mutex> lock(worker_->mu);
    worker_->Search(lock);
  }
}

bool DeadEndHint::Pending() const {
  if (!worker_) return false;
  std::lock_guard<std::mutex> lock(worker_->mu);
  return worker_->hasNext || worker_->busy || worker_->hasAnswer;
}

std::uint64_t DeadEndHint::LastStates() const {
  if (!worker_) return 0;
  std::lock_guard<std::mutex> lock(worker_->mu);
  return worker_->lastStates;
}

void DeadEndHint::WaitForTests() {
  if (!worker_) return;
  std::unique_lock<std::mutex> lock(worker_->mu);
  worker_->done.wait(lock, [this] { return worker_->answeredId >= asked_; });
}

void DeadEndHint::Update(float) {
  bool proven = false;
  // An answer as quick as the frame that asked waits for the next one, so it shows the same on any
  // machine, fast or loaded.
  if (worker_ && eng::Engine::Get().frameCount() != askedFrame_) {
    std::lock_guard<std::mutex> lock(worker_->mu);
    if (worker_->hasAnswer) {
      proven =
          worker_->answerId == asked_ && worker_->answerOutcome == game::TileSolveResult::Outcome::Unsolvable;
      std::swap(taken_, worker_->answerState);
      worker_->hasAnswer = false;
    }
  }
  const bool on = alwaysOn || UserData::DeadEndHintOn();
  if (!on) {
    if (showing_) Hide();
    return;
  }
  if (!proven && !showing_) return;
  // Whatever was proven or shown holds only while it is still the board.
  const bool judged = boardState && boardState(now_);
  if (proven && judged && now_ == taken_) {
    std::swap(shownState_, taken_);
    if (!showing_) Show();
  }
  if (!showing_) return;
  if (!judged || now_ != shownState_) return Hide();
  // A prop's condition may come or go while the board stands still (an elimination ends).
  Refresh();
}

void DeadEndHint::Show() {
  showing_ = true;
  if (banner) banner->setActive(true);
  fade_.Kill();
  if (group) {
    group->alpha = 0.f;
    fade_ = eng::tween::Fade(group, 1.f, kFadeSeconds).SetEase(eng::EaseType::OutQuad);
  }
  Refresh();
  eng::Node::markChanged();
}

void DeadEndHint::Refresh() {
  props_.clear();
  if (usableProps) usableProps(props_);
  // The text is looked up again only when the choice or the language changes.
  const char* english = props_.empty() ? kTryReplayText : kTryAPropText;
  if (english != shownLine_ || shownLanguage_ != LanguageManager::CurrentLanguage) {
    shownLine_ = english;
    shownLanguage_ = LanguageManager::CurrentLanguage;
    const std::string line = Localized(english);
    if (text && text->text != line) {
      text->text = line;
      eng::Node::markChanged();
    }
  }
  if (props_.empty()) props_.push_back(replayButton);
  Point(props_);
}

void DeadEndHint::Hide() {
  showing_ = false;
  shownLine_ = nullptr;
  Point({});
  fade_.Kill();
  if (banner) banner->setActive(false);
  eng::Node::markChanged();
}

// A slow breathing of each target; whatever stops pointing goes back to its size.
void DeadEndHint::Point(const std::vector<eng::Node*>& targets) {
  for (auto& [handle, pulse] : pulses_) {
    eng::Node* t = handle.get();
    bool keep = false;
    for (eng::Node* n : targets) keep = keep || n == t;
    if (keep) continue;
    pulse.Kill();
    if (t) t->rt.scale = {1.f, 1.f};
  }
  std::erase_if(pulses_, [](auto& p) { return !p.second.IsActive(); });
  for (eng::Node* n : targets) {
    if (!n) continue;
    bool pulsing = false;
    for (auto& [handle, pulse] : pulses_) pulsing = pulsing || handle.get() == n;
    if (pulsing) continue;
    n->rt.scale = {1.f, 1.f};
    pulses_.push_back({n->handle(), eng::tween::Scale(n, kPulseScale, kPulseSeconds)
                                        .SetEase(eng::EaseType::InOutSine)
                                        .SetLoops(-1, eng::LoopType::Yoyo)});
  }
}
