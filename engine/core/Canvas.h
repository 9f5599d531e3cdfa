#pragma once
// A drawing canvas and the sorting layers canvases are ordered by.
//
//   auto* c = popup->add<eng::Canvas>();
//   c->overrideSorting = true;
//   c->sortingLayerName = "Window";   // one of SortingLayers()
//   c->sortingOrder = 2;
//
// With overrideSorting a canvas starts a new batch of the draw list, drawn (and tapped) in order of
// sorting layer, then sorting order, then tree order; without it, its subtree draws with its parent's
// batch. A canvas switched off (enabled false, its node still active) hides its subtree.
// The layer list is global, main thread only; an unknown name sorts as "Default".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace eng {

class Canvas : public Component {
 public:
  bool overrideSorting = false;
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  unsigned kindBits() const override { return kCanvas; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
  // The canvas's own on/off switch (separate from the node's active flag).
  bool isOn() const { return enabled; }
};

// Sorting layers, back to front. Unknown names sort as "Default".
const std::vector<std::string>& SortingLayers();
void SetSortingLayers(std::vector<std::string> names);
int SortingLayerIndex(const std::string& name);

}  // namespace eng
