#pragma once
// The parts of the window a phone's notch and home indicator cover, from the page's safe-area insets
// (CSS env(safe-area-inset-top) and env(safe-area-inset-bottom)) in a browser; none on the desktop.
// Fractions of the window's height, so the caller scales them to the pixels it draws; read again when
// the window changes size (a phone turned).
namespace eng::sdl {

struct SafeArea {
  float top = 0, bottom = 0;
};

SafeArea WindowSafeArea();

}  // namespace eng::sdl
