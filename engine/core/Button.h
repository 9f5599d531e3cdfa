#pragma once
// A tap target with a click event.
//
//   auto* b = node->add<eng::Button>();
//   b->onClick.Add([this] { Close(); }, node());
//
// A tap clicks it when press and release land on it: a graphic with raycastTarget takes the tap for
// the nearest button (or pointer handler) on its node or above. One that is not interactable raises
// Input::onRefusedTap instead; under a canvas group that is not interactable, the tap is taken and nothing
// happens. While pressed it shows at pressedScale of its size (1: no feedback). The back key presses a
// button only as the answer of the modal it closes (Modal.h).
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Node.h"

namespace eng {

class Button : public Component {
 public:
  static constexpr float kPressedScale = 0.92f;

  Event<> onClick;
  bool interactable = true;
  float pressedScale = kPressedScale;
  // Cloned buttons start without listeners: listeners belong to the code that wires the screen.
  std::unique_ptr<Component> Clone() const override {
    auto b = std::make_unique<Button>();
    b->interactable = interactable;
    b->pressedScale = pressedScale;
    return b;
  }
};

}  // namespace eng
