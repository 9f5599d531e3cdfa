#pragma once
// What a reader sees of one laid-out label, for the language check: where its lines break (BadBreaks in
// LangCheck.h) and where its text lands on the screen among its neighbours. Internal to langcheck.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Node.h"
#include "engine/sdl/LabelStyle.h"
#include "engine/sdl/TextFit.h"

namespace langcheck {

// The label's texture in canvas space, placed in the node's rect as the painter places it: the ink lies
// inside it. Found without drawing.
eng::Rect DrawnBox(const eng::Node& label, const eng::sdl::LabelStyle& st, const eng::sdl::FittedLabel& f);
// The label's ink in canvas space, drawn; false when it draws nothing.
bool DrawnInk(const eng::Node& label, std::string_view utf8, const eng::sdl::LabelStyle& st, eng::Rect* ink);

// What is drawn beside a label: the images and texts of its active siblings and their active children,
// by path from the label's parent, without those that hold the label's rect whole (its backdrop).
struct Neighbour {
  std::string path;
  eng::Rect rect;  // canvas space
  // How far the label's ink keeps from the rect, reference px: clear of a button, switch or icon (closer
  // reads as touching it); out of another label's rect, which holds its own text with room to spare.
  float room = 0;
};
inline constexpr float kRoomToShapes = 12, kRoomToTexts = 2;
std::vector<Neighbour> NeighboursOf(const eng::Node& label);

// The gap between two rects in px: along the axis they are apart on, or, when they overlap, minus how
// far the one reaches into the other (the smaller of the overlap's width and height).
float Clearance(const eng::Rect& a, const eng::Rect& b);
// How far a leaves b on its farthest side, in px; 0 when it stays inside.
float Outside(const eng::Rect& a, const eng::Rect& b);

}  // namespace langcheck
