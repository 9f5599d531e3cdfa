#pragma once
// The dead-end hint of the triple-tile window: after each settled tap the board's state goes to the
// solver on a worker thread; when no sequence of taps can clear it any more (props aside), a banner
// says so and points at the props that can still be used, or at replay when none can.
//
//   hint->boardState = [](game::TileSolveState& s) { ...write the board over s, or false... };
//   hint->Check();  // main thread, once a tap has settled
//
// Timing: Check takes the state and returns at once; the search runs on the component's own worker
// thread and gives up silently (no banner) beyond kBudgetStates states. The answer is taken by the
// component's per-frame poll on the main thread, so the banner shows in the first frame after the
// search ends. An answer for a state that is no longer the board's (a tap or a prop since) is
// dropped, and a newer Check cancels the search under way. The banner hides as soon as the board
// changes or the player turns the hint off.
//
// Nothing here changes the game: the banner takes no taps and writes nothing, so a replay plays the
// same whenever its answers come. The worker is stopped and joined when the component goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/CanvasGroup.h"
#include "engine/core/Text.h"
#include "engine/tween/Tween.h"
#include "tiles/rules/TileSolver.h"

class TileCheckerboard;

// The live board as the solver takes it, or none while it cannot be judged: the row is full (the
// level has failed), or a shuffle is dealing the board's types anew.
std::optional<game::TileSolveState> SolveStateOf(const TileCheckerboard& board);
// The same, written over out (its buffers reused): false while the board cannot be judged.
bool SolveStateOf(const TileCheckerboard& board, game::TileSolveState& out);

class DeadEndHint : public eng::Component {
 public:
  // About 50 ms of search on a desktop core; a board needing more is left without a hint. The
  // shipped levels' dead ends take a few hundred (bench/game/bench_dead_end.cpp).
  static constexpr std::uint64_t kBudgetStates = 50'000;
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr float kPulseScale = 1.08f, kPulseSeconds = 0.6f;
  static constexpr const char* kTryAPropText = "No more moves can clear this board. Try a prop!";
  static constexpr const char* kTryReplayText =
      "No more moves can clear this board. Try replaying the level.";

  // The component stays on an active node, so its poll runs while the banner below it is hidden.
  eng::Node* banner = nullptr;
  eng::Text* text = nullptr;
  eng::CanvasGroup* group = nullptr;
  // Writes the board now over its argument; false while it cannot be judged (a shuffle under way,
  // the level over). The states are kept and written over, so a steady board allocates nothing.
  std::function<bool(game::TileSolveState&)> boardState;
  // Adds the prop buttons that would take a tap now to its (emptied) argument; none sends the
  // player to replay instead.
  std::function<void(std::vector<eng::Node*>&)> usableProps;
  eng::Node* replayButton = nullptr;  // where replay is: the settings button
  std::uint64_t budgetStates = kBudgetStates;
  // The daily board keeps the hint on whatever the player's setting says.
  bool alwaysOn = false;

  ~DeadEndHint() override;
  // Finds the banner (go_HintBanner/tx_DeadEndHint) under its node; the banner starts hidden.
  void Bind();
  // Sizes every state the checks go through to the board now (once the board is laid), so a level's
  // checks allocate nothing: a board only loses tiles and covers from its start.
  void Prepare();
  // Checks the board's state now, unless the player turned the hint off.
  void Check();
  bool Showing() const { return showing_; }
  // A search is under way or its answer is not taken yet.
  bool Pending() const;
  // The states the last finished search visited (for the benchmark and tests).
  std::uint64_t LastStates() const;
  // Blocks until the worker has answered the latest Check (tests, benchmarks); the answer is then
  // taken by the next frame's poll.
  void WaitForTests();

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  // The loop keeps stepping while an answer is due, so it is shown without waiting for an event.
  bool IsAnimating() const override { return Pending(); }

 private:
  struct Worker;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
  void StartWorker();
  std::uint64_t asked_ = 0;  // the id of the latest Check
  long askedFrame_ = -1;     // the frame it was asked in: its answer is taken from the next one on
  bool showing_ = false;
  // The states go round between these and the worker's by swapping, keeping their buffers: the
  // one being asked about, the answer taken, the board now, and the one the banner shows for.
  game::TileSolveState asking_, taken_, now_, shownState_;
  std::vector<eng::Node*> props_;
  const char* shownLine_ = nullptr;  // the English text on the banner, in shownLanguage_
  std::string shownLanguage_;
  std::vector<std::pair<eng::NodeHandle, eng::TweenHandle>> pulses_;
  eng::TweenHandle fade_;

  void Show();
  void Hide();
  // The text and the pointing follow which props would take a tap now.
  void Refresh();
  void Point(const std::vector<eng::Node*>& targets);
};
