#include "engine/sdl/SafeArea.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// How much of the canvas the band at one edge covers, as a fraction of the canvas's height on the page.
// env() is read through a hidden element's padding (script cannot ask for it directly); a canvas
// that stops short of the screen's edge is covered only by what reaches past its edge.
// clang-format off
EM_JS(double, tm_safe_area_fraction, (int bottom), {
  var probe = document.getElementById("tm-safe-area");
  if (!probe) {
    probe = document.createElement("div");
    probe.id = "tm-safe-area";
    probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
      "padding-top:env(safe-area-inset-top,0px);padding-bottom:env(safe-area-inset-bottom,0px)";
    document.body.appendChild(probe);
  }
  var style = getComputedStyle(probe);
  var inset = parseFloat(bottom ? style.paddingBottom : style.paddingTop) || 0;
  var canvas = Module["canvas"];
  if (!canvas) return 0;
  var box = canvas.getBoundingClientRect();
  if (!(box.height > 0)) return 0;
  var gap = bottom ? window.innerHeight - box.bottom : box.top;
  return Math.max(0, inset - Math.max(0, gap)) / box.height;
});
// clang-format on
#endif

namespace eng::sdl {

SafeArea WindowSafeArea() {
#ifdef __EMSCRIPTEN__
  return {static_cast<float>(tm_safe_area_fraction(0)), static_cast<float>(tm_safe_area_fraction(1))};
#else
  return {};
#endif
}

}  // namespace eng::sdl
