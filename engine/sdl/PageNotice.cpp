#include "engine/sdl/PageNotice.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <utility>

namespace eng::sdl {
namespace {
std::function<void(bool)>& notice() {
  static std::function<void(bool)> f;
  return f;
}
}  // namespace

void SetPageNotice(std::function<void(bool hidden)> f) {
  notice() = std::move(f);
  // SDL's own watch would give the notice a second time, a frame after the page shows again.
  if (notice()) emscripten_set_visibilitychange_callback(nullptr, 0, nullptr);
}

}  // namespace eng::sdl

extern "C" EMSCRIPTEN_KEEPALIVE void tilemerge_page_hidden(int hidden) {
  if (eng::sdl::notice()) eng::sdl::notice()(hidden != 0);
}
#endif  // __EMSCRIPTEN__
