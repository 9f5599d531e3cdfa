#pragma once
// The hub of the merge board's notifications. The board raises them; the merge window listens:
//
//   GameEvents::Instance().ActiveCompositingCallBack.Add([this] { ActiveCompositingButton(); }, life_);
//
// One shared object, made on first use under a lock and never destroyed. Listeners are called on
// the main thread, in the order added; one added with an owner goes with its owner.
#include "engine/core/Event.h"

class GameEvents {
 public:
  static GameEvents& Instance();

  // A container became Active, the board was set up, or a tap on the board ended.
  eng::Event<> ActiveCompositingCallBack;
  // The player lifted a group.
  eng::Event<> GroupSelectedCallBack;
  // A container's evaluation ended without it becoming Active.
  eng::Event<> ContainerEvaluatedCallBack;
  // Kept for the loader; nothing raises it.
  eng::Event<> finishLoadAssetManager;

 private:
  GameEvents() = default;
};
