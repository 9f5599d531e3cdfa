// The first window's size on displays of every shape: as asked when it fits, else the largest 9:16,
// with the window manager's frame inside the display's usable area.
#include <gtest/gtest.h>

#include <optional>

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

// The first window with its title bar inside the display's usable area (the display less its panels),
// centred there, for the displays players have and the frames their window managers draw.
TEST(WindowFit, TheWholeWindowTitleBarIncludedFitsTheUsableAreaCentred) {
  using eng::sdl::WindowFrame;
  struct Case {
    const char* display;
    SDL_Rect usable;
    std::optional<WindowFrame> frame;
    SDL_Rect window;  // the client area SDL places and sizes
  };
  const SDL_Point asked{540, 960};
  using F = WindowFrame;
  const std::optional<WindowFrame> notYet;
  const Case cases[] = {
      {"1366x768, a panel on top, 37 px title", {0, 32, 1366, 736}, F{37, 1, 1, 1}, {487, 69, 392, 698}},
      {"1366x768, a panel below, 30 px title", {0, 0, 1366, 728}, F{30, 0, 0, 0}, {487, 30, 392, 698}},
      {"1366x768, frame not drawn yet: guessed", {0, 32, 1366, 736}, notYet, {489, 76, 387, 688}},
      {"1366x768, no frame at all", {0, 0, 1366, 768}, F{}, {467, 0, 432, 768}},
      {"1920x1080: as asked, in the middle", {0, 27, 1920, 1053}, F{37, 0, 0, 0}, {690, 92, 540, 960}},
      {"a second display to the right", {1920, 0, 1280, 1024}, F{37, 0, 0, 0}, {2290, 50, 540, 960}},
      {"a landscape tablet", {0, 0, 1280, 800}, F{40, 2, 2, 2}, {427, 40, 426, 758}},
      {"a tiny display: the minimum", {0, 0, 100, 150}, F{37, 0, 0, 0}, {5, 14, 90, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const SDL_Rect w = eng::sdl::FitWindowToDisplay(asked, c.usable, c.frame);
    EXPECT_EQ(w.x, c.window.x);
    EXPECT_EQ(w.y, c.window.y);
    EXPECT_EQ(w.w, c.window.w);
    EXPECT_EQ(w.h, c.window.h);
    // The frame round it, as drawn, inside the usable area (but where even the minimum cannot fit).
    const WindowFrame f = c.frame.value_or(eng::sdl::kGuessedFrame);
    if (w.h > 160) {
      EXPECT_GE(w.y - f.top, c.usable.y);
      EXPECT_LE(w.y + w.h + f.bottom, c.usable.y + c.usable.h);
      EXPECT_GE(w.x - f.left, c.usable.x);
      EXPECT_LE(w.x + w.w + f.right, c.usable.x + c.usable.w);
    }
  }
}
#endif
