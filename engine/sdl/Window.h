#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/sdl/Painter.h"

namespace eng::sdl {

// The window's renderer: SDL's choice, or its software renderer where that would draw on the CPU anyway.
SDL_Renderer* CreateRenderer(SDL_Window* window);

// The largest window of the game's 9:16 shape inside availW × availH, or the requested size when it
// fits as it is. Never below the window's minimum of 90 × 160.
SDL_Point FitWindowSize(int w, int h, int availW, int availH);

// The game window: letterboxed drawing of the scene when something changed, and OS events into the
// engine (one pointer for mouse and touch, back, arrow and editing keys, typed text, pause when
// hidden). The first window fits the usable area of its display; F11 toggles fullscreen. The
// drawable size is read again on every window change, so a fullscreen switch that no window manager
// answers with a resize event still draws at the size the window really has. While open, the
// window is the clipboard's writer.
class WindowPresenter : public Presenter {
 public:
  WindowPresenter() = default;
  ~WindowPresenter() override;
  // Opens the window and its renderer; false (logged) without a display.
  bool Open(const Options& o);

  bool PumpEvents(Engine& engine) override;
  void Present(Node* root) override;
  void WaitEvents(double maxSeconds) override;
  bool Screenshot(Node* root, const std::string& file) override;

  // Window coordinates (SDL's, not pixels on high-DPI screens) to canvas space through the letterbox.
  Vec2 WindowToCanvas(int x, int y) const;
  long framesDrawn() const { return framesDrawn_; }
  SDL_Window* window() const { return window_; }

 private:
  void Handle(Engine& engine, const SDL_Event& e);
  Vec2 NormalizedToCanvas(float x, float y) const;
  void Pointer(Engine& engine, bool down, Vec2 p);
  void Key(Engine& engine, const SDL_KeyboardEvent& k);
  void ToggleFullscreen();
  // Reads the drawable size again and logs it when it changed.
  void Resized();
  // Shrinks the window (decorations included) until it fits its display's usable area.
  void FitToDisplay();
  void Pause(Engine& engine, bool paused);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  bool videoUp_ = false, quit_ = false, dirty_ = true, paused_ = false;
  bool hasFinger_ = false;
  SDL_FingerID finger_ = 0;
  std::uint64_t lastCounter_ = ~0ull, lastTaps_ = ~0ull;
  int lastW_ = 0, lastH_ = 0;
  int drawW_ = 0, drawH_ = 0;
  // Fullscreen made by covering the display, when no window manager granted it; and the window to
  // go back to.
  bool coverFull_ = false;
  SDL_Rect windowed_{};
  long framesDrawn_ = 0;
};

}  // namespace eng::sdl
