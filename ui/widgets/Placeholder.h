#pragma once
// A placeholder a layout can carry: when it starts it hides its button, its text and its image.
//
//   "components": [{"type": "testaa", "teaaa": "btn_A", "textaassd": "tx_A", "imageaassd": "spr_A"}]
#include <string>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"

class testaa : public eng::Component {
 public:
  eng::Button* teaaa = nullptr;
  eng::Text* textaassd = nullptr;
  eng::Image* imageaassd = nullptr;
  std::vector<std::string> _listaaaass;  // not used
  std::string buttonPath, textPath, imagePath;

  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override;
};
