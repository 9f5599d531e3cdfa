#pragma once
// What the platform the game runs on can do, for the few places that work differently without it.
//
// The browser build has no threads: a page without cross-origin isolation has no shared memory, and
// the game is served as plain files. Work that goes to a worker elsewhere is done on the main thread
// there, when the worker would have been handed it; its answer still arrives the way a worker's does
// (the next pump, the next frame's poll).
namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

}  // namespace eng
