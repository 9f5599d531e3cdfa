/*
 * Gives its node's canvas a sorting layer and order when it starts; changing the fields later does
 * not reach the canvas.
 */
#include "ui/widgets/CanvasSortingSetter.h"

void CanvasSortingSetter::Start() {
  canvas = node()->getOrAdd<eng::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingLayerName = sortingLayerName;
  canvas->sortingOrder = sortingOrder;
  eng::Node::markChanged();
}

// The canvas pointer is not copied: the clone gets its own in Start.
std::unique_ptr<eng::Component> CanvasSortingSetter::Clone() const {
  auto c = std::make_unique<CanvasSortingSetter>();
  c->sortingLayerName = sortingLayerName;
  c->sortingOrder = sortingOrder;
  return c;
}
