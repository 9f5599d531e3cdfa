// Preloaded into a program (LD_PRELOAD) to time exec to its first presented frame: the first
// SDL_RenderPresent prints the milliseconds since TM_EXEC_NS (CLOCK_REALTIME nanoseconds taken just
// before the exec) and ends the process at once.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_RenderPresent(SDL_Renderer* r) {
  using Fn = void (*)(SDL_Renderer*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  real(r);
  const char* start = std::getenv("TM_EXEC_NS");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  double ms = start ? (now.tv_sec * 1e9 + now.tv_nsec - std::strtod(start, nullptr)) / 1e6 : -1;
  std::fprintf(stderr, "first frame %.1f ms\n", ms);
  std::fflush(stderr);
  _exit(0);
}
