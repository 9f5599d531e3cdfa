#pragma once
// Layouts for right-to-left reading. Screens are laid out for left-to-right languages; while the
// language reads right to left every node is mirrored about its parent's centre:
//
//   eng::ApplyLayoutDirection(screen, eng::TextSettings::RightToLeft());
//   board->rt.mirror = eng::MirrorMode::KeepContent;   // a template's "mirror": false
//
// Mirroring a node flips its rect (anchors, pivot and x position about the parent's centre, the sign of
// its rotation) and what it holds: left and right swap in its label's alignment and in its layout
// group's alignment and paddings, and a horizontal fill starts from the other side. Sprites are never
// flipped. A KeepContent node still takes its mirrored place among its siblings, but its label, fill,
// layout group and every node below it stay as laid out; a Fixed node keeps its place too (a mark that
// code sets over a board that does not mirror).
//
// Each node records whether it is mirrored, so applying the same direction again changes nothing, and
// since a flip is its own inverse, going back restores the layout exactly. Templates::Instantiate and
// Templates::Clone apply the language's direction to what they make; the engine applies it to the live
// tree when the language changes. Positions that code gives a node by x, and animator clips, are taken
// as they are: such a node is Fixed or lies in a KeepContent one, or its code passes them through
// LayoutX.
#include "engine/core/Node.h"

namespace eng {

// Puts n and its subtree in the direction, as far as their modes and n's ancestors' modes allow.
void ApplyLayoutDirection(Node* n, bool rightToLeft);

// An anchored x position that code gives a node as the left-to-right layout has it, for the node's
// direction now: the records panel's lines placed as the panel opens sit on the reading side.
inline float LayoutX(const Node* n, float x) { return n->rt.mirrored ? -x : x; }

}  // namespace eng
