#pragma once
// Puts its element's drawing canvas on a sorting layer and order of its own, when it starts:
//
//   "components": [{"type": "CanvasSortingSetter", "sortingLayerName": "Tip", "sortingOrder": 50}]
//
// The element gets a canvas when it has none; the canvas sorts on its own from then on.
#include <string>

#include "engine/core/Canvas.h"

class CanvasSortingSetter : public eng::Component {
 public:
  eng::Canvas* canvas = nullptr;
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override;
};
