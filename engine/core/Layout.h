#pragma once
// Vertical stacking: a group places its active children top to bottom; a child's LayoutElement can
// leave it out or give it another height.
//
//   auto* list = node->add<eng::VerticalLayoutGroup>();
//   list->spacing = 12;
//   list->fitHeight = true;   // the node takes its children's height; its top edge stays
//   row->add<eng::LayoutElement>()->preferredHeight = 90;
//
// Timing: the frame step applies every enabled group of the active tree after the frame's updates,
// inner groups before the ones holding them; Apply() places the children at once. A group sets its
// children's anchors to their top centre and their size, so whatever placed them before is replaced.
#include <memory>

#include "engine/core/Node.h"
#include "engine/core/Text.h"

namespace eng {

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredHeight = -1;  // < 0: use the rect's height
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks active children top to bottom. With fitHeight it sizes itself to its children.
class VerticalLayoutGroup : public Component {
 public:
  float spacing = 0;
  Padding padding;
  TextAlign childAlignment = TextAlign::Top;  // horizontal placement: Left / Center / Right families
  bool controlChildWidth = false;             // stretch children to the inner width
  bool fitHeight = false;
  void Apply();  // positions the children now
  unsigned kindBits() const override { return kLayout; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<VerticalLayoutGroup>(*this); }
};

}  // namespace eng
