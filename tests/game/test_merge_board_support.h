/*
 * Turns short literals of value, count and face-down flag into a stored record, starts a real
 * Chessboard from it and reads the result back in the same notation. Lay is the usual way in:
 * Record builds the data, InitChessboard loads it, the clock runs until the board rests, then the
 * noted calls and the log are emptied. From there a test taps or calls the board, advances the
 * clock with Seconds, and looks at Groups, the statuses, the host's calls and BrokenRules. What a
 * check sees depends on how much time the test has let pass.
 */
#pragma once
// Shared by the merge board tests: a small host screen that stands where the merge window will, with
// a real input blocker; boards laid out as stored records; taps on Container_<i> through the real tap
// routing; the board's rules checked as a list of broken ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "app/GameContext.h"
#include "engine/core/Canvas.h"
#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "merge/board/Chessboard.h"
#include "merge/board/GameEvents.h"
#include "merge/board/MergePalette.h"
#include "merge/board/UIHandleContainerPieces.h"

namespace mergetest {

constexpr auto Close = ContainerStatusEnum::Close;
constexpr auto Normal = ContainerStatusEnum::Normal;
constexpr auto Full = ContainerStatusEnum::Full;
// A container's status; the Active of a group is GroupStatusEnum::Active and has to be written in
// full.
constexpr auto Active = ContainerStatusEnum::Active;
constexpr auto WaitOpen = ContainerStatusEnum::WaitOpen;

// A group as the tests write it: value, piece count, face down.
struct G {
  int value = 0;
  int count = 0;
  bool hidden = false;
  bool operator==(const G&) const = default;
};
// A face-down group of three 4s prints as "4x3h", the same group face up as "4x3".
inline std::ostream& operator<<(std::ostream& os, const G& g) {
  return os << g.value << "x" << g.count << (g.hidden ? "h" : "");
}
// Two groups give "[3x4 5x2]", bottom first, and an empty list gives "[]". Tests compare these
// strings so that a failure shows both boards in readable form.
inline std::string Text(const std::vector<G>& groups) {
  std::ostringstream os;
  os << "[";
  for (std::size_t i = 0; i < groups.size(); ++i) os << (i ? " " : "") << groups[i];
  return os.str() + "]";
}

// A container as the tests write it.
struct C {
  // With this default, C{} is an open container without groups.
  ContainerStatusEnum status = Normal;
  std::vector<G> groups;
};

// The ten containers of a board: the ones given first, the rest as the scene has them.
inline GameClassicData Record(std::vector<C> given, int from = 5, int end = 10) {
  GameClassicData r = GameClassicData::Defaults();
  r.IsFirstGame = false;
  r.StartTarget = r.CurrentTarget = from;
  r.EndTarget = end;
  std::vector<ContainerData> containers;
  // Statuses for the containers a test leaves out. With two given, 2 and 3 are open and empty, 4
  // to 7 closed, 8 waiting and 9 closed.
  const ContainerStatusEnum scene[] = {Normal, Normal, Normal, Normal,   Close,
                                       Close,  Close,  Close,  WaitOpen, Close};
  for (int i = 0; i < Chessboard::kContainerCount; ++i) {
    // Entries of given past kContainerCount are never read.
    C c = i < static_cast<int>(given.size()) ? given[i] : C{scene[i], {}};
    ContainerData d;
    d.Index = i;
    d.TypeEnum = i < Chessboard::kBaseCount ? 1 : 2;
    d.StatusEnum = static_cast<int>(c.status);
    // The sprite is worked out from the value and from, so InitChessboard must be given the same
    // from as this record; Lay passes one value to both.
    for (const G& g : c.groups)
      d.Groups.push_back({g.hidden ? 1 : 0, g.value, merge::PaletteSpriteForValue(g.value, from), g.count});
    containers.push_back(d);
  }
  r.Containers = containers;
  return r;
}

// Base containers as given, the rest of the bases closed, the first disposable as given and the
// second closed.
inline std::vector<C> WithOpenDisposable(std::vector<C> bases, C disposable) {
  // Pads or cuts the list to exactly kBaseCount, so that the disposable lands on the first index
  // after the bases: three bases given get five closed ones behind them, and the disposable
  // becomes container 8.
  bases.resize(Chessboard::kBaseCount, C{Close, {}});
  bases.push_back(std::move(disposable));
  bases.push_back({Close, {}});
  return bases;
}

// Stands where the merge window will: it holds the board, shows the input blocker, keeps the model's
// counters and writes down what the board asked of it.
class Host : public ChessboardWindow {
 public:
  eng::Node* screen = nullptr;
  eng::Node* mask = nullptr;
  Chessboard* board = nullptr;
  // Names in the order the board called them; Lay empties the list once the board has settled.
  std::vector<std::string> calls;
  // A guide of -1 means no tutorial is running; a test sets it to a step index to get the
  // tutorial's behaviour.
  int guide = -1, steps = 0, batter = 0;

  explicit Host(eng::Node* parent, const std::string& name = "UIMergeHost") {
    screen = parent->createChild(name);
    screen->stretchToParent();
    screen->add<eng::Canvas>();
    screen->add<eng::Image>()->color = eng::ParseColor(nlohmann::json("#2B3A55"));
    eng::Node* holder = screen->createChild("go_Chessboard");
    holder->rt.sizeDelta = {1080.f, 720.f};
    // Created after the holder, as a later sibling, so it lies over the board. Its image is fully
    // transparent: it is there to stop taps, not to be seen.
    mask = screen->createChild("spr_Mask");
    mask->stretchToParent();
    mask->add<eng::Image>()->color = {0, 0, 0, 0.f};
    mask->setActive(false);
    // Comes last because the board receives this host, whose mask functions need the mask node to
    // exist.
    board = Chessboard::Create(holder, this);
  }
  ~Host() override {
    if (screen && !screen->isDestroyed()) eng::Node::Destroy(screen);
  }

  // The node's own active flag is the only record of the mask, so what a test reads is what taps
  // really meet.
  bool GetMaskStatus() const override { return mask->activeSelf(); }
  void ShowMask() override { mask->setActive(true); }
  void CloseMask() override { mask->setActive(false); }
  void ResetCountTimerDontAnything(bool cancel) override {
    // The argument becomes part of the text, so a test can tell the two calls apart.
    calls.push_back(cancel ? "ResetCountTimerDontAnything(true)" : "ResetCountTimerDontAnything(false)");
  }
  void HideGuideTip() override { calls.push_back("HideGuideTip"); }
  void HideFinger() override { calls.push_back("HideFinger"); }
  void FingerMove1() override { calls.push_back("FingerMove1"); }
  void FingerMove2() override { calls.push_back("FingerMove2"); }
  void FingerMove3() override { calls.push_back("FingerMove3"); }
  void FingerMove5() override { calls.push_back("FingerMove5"); }
  void ActiveBtnSend() override { calls.push_back("ActiveBtnSend"); }
  void CheckContainerPieceStatus() override { calls.push_back("CheckContainerPieceStatus"); }
  void CloseOrganizeBoardBtn() override { calls.push_back("CloseOrganizeBoardBtn"); }
  void SetSlideContainerOrOrganizeBoardCount() override {
    calls.push_back("SetSlideContainerOrOrganizeBoardCount");
  }
  void SaveProgressGameOfClassic() override { calls.push_back("SaveProgressGameOfClassic"); }
  void CheckIsNeedOrganizeBoard() override { calls.push_back("CheckIsNeedOrganizeBoard"); }
  int BeginnerGuideIndex() const override { return guide; }
  int StepCount() const override { return steps; }
  void SetStepCount(int v) override { steps = v; }
  int BatterCount() const override { return batter; }
  void SetBatterCount(int v) override { batter = v; }
  // Needs the exact text, argument included, and says nothing of order or repetition; count over
  // calls for that.
  bool Called(const std::string& what) const {
    return std::find(calls.begin(), calls.end(), what) != calls.end();
  }
};

inline void Frames(int n) {
  for (int i = 0; i < n; ++i) gametest::Frame();
}
inline void Seconds(double s) { eng::Engine::Get().Advance(s); }

// The groups of a container, bottom to top, placeholder left out.
inline std::vector<G> Groups(const ContainerPieces* c) {
  // A container with just its placeholder yields an empty list. A group that wrongly kept no
  // pieces still shows up, as "3x0".
  std::vector<G> out;
  for (const ContainerPiecesGroup* g : c->ListGroup())
    if (!g->IsPlaceholder())
      out.push_back(
          {g->groupIndex, static_cast<int>(g->pieces.size()), g->StatusEnum() == GroupStatusEnum::Hide});
  return out;
}

// Every rule the board keeps, as the list of those it breaks (empty when it keeps them all).
inline std::vector<std::string> BrokenRules(Chessboard* board, bool quiet = true) {
  std::vector<std::string> broken;
  auto fail = [&](int container, const std::string& what) {
    broken.push_back("container " + std::to_string(container) + ": " + what);
  };
  // Shared by all containers, so a piece held by two of them is found too, and reported against
  // the later one.
  std::set<int> seen;
  for (ContainerPieces* c : board->ListContainerPiece()) {
    const auto& list = c->ListGroup();
    if (list.empty()) fail(c->index, "no group, not even the placeholder");
    int count = 0;
    for (const ContainerPiecesGroup* g : list) {
      count += static_cast<int>(g->pieces.size());
      if (g->fatherContainerPieces != c) fail(c->index, "a group names another container");
      if (board->GroupQueued(g)) fail(c->index, "a group in the list is in the pool");
      // The placeholder must be alone and empty: it stands for "no groups" and gives way when a
      // real group arrives.
      if (g->IsPlaceholder() && (!g->pieces.empty() || list.size() != 1))
        fail(c->index, "a value -1 group with pieces or beside other groups");
      if (!g->IsPlaceholder() && g->pieces.empty()) fail(c->index, "a group of 0 pieces");
      if (quiet && g->node()->parent() != c->groupsNode)
        fail(c->index, "a group drawn outside its container");
      for (const Piece* p : g->pieces) {
        if (!seen.insert(p->id).second) fail(c->index, "a piece on the board twice");
        if (board->PieceQueued(p)) fail(c->index, "a piece on the board is in the pool");
        int shown = 0;
        if (g->StatusEnum() == GroupStatusEnum::Active) {
          // Fails both when no number can be read from the piece and when the number differs from
          // the group's value.
          if (!p->PrintedValue(&shown) || shown != g->groupIndex)
            fail(c->index,
                 "a face-up piece of value " + std::to_string(g->groupIndex) + " shows another number");
          if (p->PieceImage->sprite != g->ColorSprite)
            fail(c->index, "a piece in another colour than its group");
        } else if (p->PieceImage->sprite != g->HidePieceSprite) {
          fail(c->index, "a face-down piece shows its face");
        }
      }
      if (!g->IsPlaceholder() && !merge::IsPaletteSprite(g->ColorSprite))
        fail(c->index, "a group without a colour");
    }
    if (count > ContainerPieces::MaximumCapacity) fail(c->index, "more than 10 pieces");
    if (quiet) {
      // Ten pieces in two groups, such as six 2s under four 4s, do not count: that container may
      // be Full but not Active. Passing quiet as false skips this check and the parent check, for
      // a board still in motion.
      const bool ten = list.size() == 1 && count == ContainerPieces::MaximumCapacity;
      if (c->GetStatusEnum() == Active && !ten) fail(c->index, "Active without one group of 10");
      if (c->IsOpen() && ten && c->GetStatusEnum() != Active)
        fail(c->index, "one group of 10 but not Active");
    }
  }
  return broken;
}

class MergeBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetWithDeferredWork();
    // A fixed seed makes the random choices repeat from run to run.
    eng::Random::Shared().Seed(7);
    host = std::make_unique<Host>(eng::Engine::Get().root());
    eng::Log::TakeLines();
  }
  void TearDown() override {
    // Host's destructor destroys its screen node, so it goes before the game is reset.
    host.reset();
    gametest::ResetGame();
  }

 public:
  // A test may reset this early to act out a closed screen; Board() and the helpers built on it
  // must not be used afterwards.
  std::unique_ptr<Host> host;
  Chessboard* Board() const { return host->board; }
  ContainerPieces* Container(int i) const { return Board()->ListContainerPiece().at(i); }
  std::vector<G> GroupsOf(int i) const { return Groups(Container(i)); }

  // The board set up from a stored board, settled.
  void Lay(std::vector<C> containers, int from = 5, int end = 10) {
    GameClassicData r = Record(std::move(containers), from, end);
    Board()->InitChessboard(from, end, &r);
    // Lets the opening animations end before the lists are emptied, so that later checks see only
    // what the test itself caused.
    Seconds(1.2);
    host->calls.clear();
    eng::Log::TakeLines();
  }

  // A tap at the centre of Container_<i>, as a finger gives it.
  static void Tap(eng::Node* n) {
    eng::Rect r = n->localRect();
    // The rectangle is in the node's own space and may start below zero: x = -50 with width 100
    // has its centre at 0. The matrix then takes that point to the canvas.
    eng::Input::Get().Tap(eng::Engine::Get().root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2}));
  }
  void Tap(int i) const { Tap(Board()->node()->findDeep("Container_" + std::to_string(i))); }
  void TapAndSettle(int i) const {
    Tap(i);
    Seconds(1.5);
  }

  static bool Logged(const std::string& line) { return gametest::Logged(line); }
  static int Count(const std::string& line) { return gametest::CountLogged(line); }
};

}  // namespace mergetest
