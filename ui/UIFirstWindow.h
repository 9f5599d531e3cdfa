#pragma once
#include "engine/core/Node.h"

// Opens the first page when the UI starts: the home tab with the home page at its bottom.
class UIFirstWindow : public eng::Component {
 public:
  void OpenFirstPage();
};
