#pragma once
#include <functional>

#include "engine/core/Input.h"

class ContainerPieces;

// The tap receiver of one container, on the container's node (Container_<index>): a tap anywhere on
// the container calls OnClick(Pieces). Switched off, it ignores taps (the tutorial does that).
class UIHandleContainerPieces : public eng::PointerHandler {
 public:
  std::function<void(ContainerPieces*)> OnClick;
  ContainerPieces* Pieces = nullptr;
  bool switchedOn = true;

  void SetSwitchedOn(bool on) { switchedOn = on; }
  void OnPointerClick(eng::Vec2) override {
    if (switchedOn && OnClick && Pieces) OnClick(Pieces);
  }
};
