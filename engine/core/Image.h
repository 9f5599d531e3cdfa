#pragma once
// A sprite drawn over its node's rect, whole or filled in part (bars, radial timers).
//
//   auto* img = node->add<eng::Image>();
//   img->sprite = "btn_green";
//   img->fillMethod = eng::FillMethod::Radial360;
//   img->fillAmount = 0.25f;
//
// Plain data the painter reads when it draws.
#include <memory>
#include <string>

#include "engine/core/Graphic.h"

namespace eng {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  std::string sprite;  // sprite name in the catalogue, or a path under data/Textures
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;  // 0..1, used when fillMethod is not None
  int fillOrigin = 0;      // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
  bool fillClockwise = true;
  bool preserveAspect = false;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
};

}  // namespace eng
