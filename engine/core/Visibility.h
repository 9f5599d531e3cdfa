#pragma once
// Whether a node's changes can show: the frame loop sleeps through motion nobody sees.
//
//   BuildDrawList(root, list);
//   if (Unseen(root, node, list, Course::Slide(a, b))) ...   // its slide can change no pixel
//
// A node is unseen while it, or something above it, is inactive, destroyed or under a canvas
// switched off; while a canvas group above it has alpha 0; and, when its course is known, while
// everything its subtree draws over that course lies outside the masks above it or the root's rect,
// or under one opaque solid fill drawn later. What the node itself does (its place, size, turn,
// alpha, colour) never hides it: that is what moves. A subtree that draws nothing is unseen, and so
// is one that draws only transparent things while its colours stay as they are.
// Particles may fly outside their node's rect, so their course is never known.
// Main thread; list is the draw list of root as it is now.
#include <vector>

#include "engine/core/DrawList.h"

namespace eng {

// Where a node's drawing may go while it moves: nowhere but where it is (its looks change), along a
// straight travel between two offsets in canvas space, or anywhere.
// fades: its colours or alpha change too, so what is transparent now may show.
struct Course {
  bool known = false;
  bool fades = false;
  Vec2 from, to;
  static Course Anywhere() { return {}; }
  static Course Here() { return {true, true, {}, {}}; }
  static Course Slide(Vec2 from, Vec2 to) { return {true, false, from, to}; }
};

bool Unseen(const Node* root, const Node* n, const std::vector<DrawItem>& list, const Course& course);

}  // namespace eng
