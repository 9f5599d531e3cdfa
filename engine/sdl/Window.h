#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SafeArea.h"

namespace eng::sdl {

// The window's renderer: SDL's choice, or its software renderer where that would draw on the CPU anyway.
SDL_Renderer* CreateRenderer(SDL_Window* window);

// The largest window of the game's 9:16 shape inside availW × availH, or the requested size when it
// fits as it is. Never below the window's minimum of 90 × 160.
SDL_Point FitWindowSize(int w, int h, int availW, int availH);

// The frame the window manager draws round a window's client area (title bar, edges), in SDL's
// window coordinates.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const WindowFrame&) const = default;
};
// What a frame not drawn yet is taken to be: a title bar and thin edges, as the common window managers
// draw them, so the whole window fits before the real frame is known.
inline constexpr WindowFrame kGuessedFrame{44, 4, 4, 4};

// The client area (position and size) of the first window on a display: the asked size, or the
// largest 9:16 window, such that the window with its frame lies inside the display's usable area
// (the display less its panels), centred there. No frame given means it is not known yet: the guess
// above is kept free for it.
SDL_Rect FitWindowToDisplay(SDL_Point asked, const SDL_Rect& usable, std::optional<WindowFrame> frame);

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

  // Window coordinates (SDL's, not pixels on high-DPI screens) to canvas space, as the last frame drew it.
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
  // Shrinks the window (decorations included) until it fits its display's usable area. Before the
  // window manager has framed the window the frame is guessed, and the fit is made again once the
  // real frame is known (within a few seconds, unless the player has resized the window meanwhile).
  void FitToDisplay();
  void FitAgainOnceFramed();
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
  // What the phone's notch and home indicator cover, as fractions of the window's height; and the size
  // and bands the screen was last shaped for.
  SafeArea safe_, shapedSafe_;
  int shapedW_ = 0, shapedH_ = 0;
  // Fullscreen made by covering the display, when no window manager granted it; and the window to
  // go back to.
  bool coverFull_ = false;
  SDL_Rect windowed_{};
  // The size the window was asked for, the size the fit gave it, and until when a guessed frame is
  // waited for.
  SDL_Point asked_{}, fitted_{};
  bool frameGuessed_ = false;
  Uint64 frameDeadline_ = 0;
  long framesDrawn_ = 0;
};

}  // namespace eng::sdl
