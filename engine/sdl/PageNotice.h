#pragma once
// The pause notice of a browser page. A hidden page gets no animation frames, so the window events SDL
// queues for it (hidden, shown) would wait until it shows again, too late to save anything. The
// page's script (web/saves.js) calls tilemerge_page_hidden(1) itself when the page is hidden or left,
// just before it writes the saves back, and tilemerge_page_hidden(0) when it shows; the window takes
// the notice from there instead of from SDL.
//
//   SetPageNotice([this](bool hidden) { Pause(Engine::Get(), hidden); });   // while the window is open
//   SetPageNotice(nullptr);                                                 // when it closes
//
// Browser build only; a notice with no one set is dropped.
#include <functional>

namespace eng::sdl {

void SetPageNotice(std::function<void(bool hidden)> notice);

}  // namespace eng::sdl
