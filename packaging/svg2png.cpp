// Renders an SVG into a square PNG: the build makes the fixed-size icons from the one scalable icon.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IN.svg SIZE OUT.png\n", argv[0]);
    return 2;
  }
  int size = std::atoi(argv[2]);
  if (size <= 0 || size > 4096) {
    std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[2]);
    return 2;
  }
  SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "%s: %s\n", argv[0], SDL_GetError());
    return 1;
  }
  SDL_Surface* image = IMG_LoadSizedSVG_RW(in, size, size);
  SDL_RWclose(in);
  if (!image) {
    std::fprintf(stderr, "%s: cannot render %s: %s\n", argv[0], argv[1], IMG_GetError());
    return 1;
  }
  int rc = IMG_SavePNG(image, argv[3]) == 0 ? 0 : 1;
  if (rc) std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], IMG_GetError());
  SDL_FreeSurface(image);
  return rc;
}
