// The first window's size on displays of every shape: as asked when it fits, else the largest 9:16.
#include <gtest/gtest.h>

#ifdef TM_HAVE_SDL
#include "engine/sdl/Window.h"

TEST(WindowFit, AWindowThatDoesNotFitTakesTheLargestNineBySixteenThatDoes) {
  struct Case {
    const char* display;
    int w, h, availW, availH;
    int fitW, fitH;
  };
  const Case cases[] = {
      {"tall enough: as asked", 540, 960, 1920, 1040, 540, 960},
      {"a 768-pixel laptop with a panel", 540, 960, 1366, 740, 416, 740},
      {"too narrow for the height it has", 540, 960, 300, 1000, 299, 533},
      {"an odd size that fits stays odd", 700, 700, 1920, 1040, 700, 700},
      {"a tiny screen: the window's minimum", 540, 960, 60, 100, 90, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    SDL_Point p = eng::sdl::FitWindowSize(c.w, c.h, c.availW, c.availH);
    EXPECT_EQ(p.x, c.fitW);
    EXPECT_EQ(p.y, c.fitH);
  }
}
#endif
