#pragma once
#include <optional>
#include <vector>

// The kinds a DrawItem is made of, for those who draw or route taps from the list.
#include "engine/core/Image.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/Text.h"

namespace eng {

// One thing to draw (or hit-test), in back-to-front order.
struct DrawItem {
  Node* node = nullptr;
  Component* what = nullptr;  // an Image, a Text or a ParticleEffect
  Affine matrix;              // node local space -> canvas space
  Rect rect;                  // the node's local rect (Node::localRect)
  std::optional<Rect> clip;   // canvas-space clip of the masks above, if any
  float alpha = 1.f;          // product of the canvas groups above
  bool blocksTaps = true;     // false when a canvas group above does not take taps
  bool interactable = true;   // false when a canvas group above is not interactable
};

// Walks the active tree: canvases with their own sorting are ordered by sorting layer, then sorting
// order, then tree order; a canvas switched off hides its subtree. Drawing and tap routing share this.
std::vector<DrawItem> BuildDrawList(Node* root);
// The same into out (cleared first); with out and the walk's own scratch kept between calls, a frame
// whose tree did not grow allocates nothing. Main thread only.
void BuildDrawList(Node* root, std::vector<DrawItem>& out);

}  // namespace eng
