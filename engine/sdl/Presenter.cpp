#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/Input.h"
#include "engine/loop/WakePlan.h"
#include "engine/sdl/PageNotice.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/Window.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
// Last: it brings Xlib and its macros (None, Bool, ...), which no header above may see.
#include <SDL2/SDL_syswm.h>

namespace eng::sdl {
namespace {

// The window's size as the X server has it, which is what shows; SDL keeps the size it last asked
// for. False off X11 or when it cannot be asked (then SDL's size is taken as true).
bool X11WindowSize(SDL_Window* window, int* w, int* h) {
#if !defined(SDL_VIDEO_DRIVER_X11)
  return false;  // an SDL without X11 (a browser's)
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  using GetGeometry =
      int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  // SDL has loaded the library already; this only finds it.
  static GetGeometry getGeometry = [] {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<GetGeometry>(dlsym(lib, "XGetGeometry")) : nullptr;
  }();
  if (!getGeometry) return false;
  Window root;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border,
                   &depth))
    return false;
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
#endif
}

}  // namespace

namespace {

// Mesa's and the others' CPU rasterisers: an "accelerated" renderer on one of them costs more than
// SDL's own software renderer.
bool CpuRasteriser(const char* glRenderer) {
  if (!glRenderer) return false;
  std::string r = glRenderer;
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast", "lavapipe"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

// No render node and no proprietary GPU device: whatever OpenGL there is draws on the CPU.
bool NoGpuDevice() {
#ifdef __EMSCRIPTEN__
  return false;  // a browser draws with WebGL
#endif
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
  return !std::filesystem::exists("/dev/nvidia0", ec);
}

// Typed text, and the input method's part in it, is on only while a text field has the keyboard:
// SDL starts it with the video, and while it is on an input method composes every key press.
void FollowTextFocus() {
  const bool typing = Input::Get().typing.get() != nullptr;
  if (typing == static_cast<bool>(SDL_IsTextInputActive())) return;
  if (typing)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

// How long a window manager may take to frame the first window before its guessed frame stays.
constexpr Uint64 kFrameWaitMs = 3000;

// The software renderer is chosen before any OpenGL is tried: no GPU device, or asked for by name.
bool DrawsInSoftware() {
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (forced && *forced) return std::string(forced) == "software";
  return NoGpuDevice();
}

}  // namespace

// SDL's renderer choice, unless the machine draws "accelerated" on the CPU, where SDL's own software
// renderer is cheaper. SDL_RENDER_DRIVER (the environment or the hint) overrides the choice.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool chosen = forced && *forced;
  if (!chosen && NoGpuDevice()) {
    Log::Info("window: no GPU device; drawing with the software renderer");
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return r;
  }
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (r && !chosen) {
    SDL_RendererInfo info;
    using GetString = const unsigned char* (*)(unsigned);
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* gl = nullptr;
    if (SDL_GetRendererInfo(r, &info) == 0 && std::string(info.name).rfind("opengl", 0) == 0 && glGetString)
      gl = reinterpret_cast<const char*>(glGetString(0x1F01));  // GL_RENDERER
    if (CpuRasteriser(gl)) {
      Log::Info(std::string("window: OpenGL draws on the CPU (") + gl +
                "); drawing with the software renderer");
      SDL_DestroyRenderer(r);
      r = nullptr;
    }
  }
  if (!r) {
    if (!chosen) Log::Info("window: drawing with the software renderer");
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return r;
}

bool WindowPresenter::Open(const Options& o) {
  // Touch and mouse arrive as one pointer; SDL must not invent one from the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "TileMerge");
  // The window's class must match the desktop entry so docks show the right icon. Wayland's is read
  // from the environment.
  SDL_SetHint("SDL_VIDEO_X11_WMCLASS", kAppId);
  SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", kAppId);
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // Drawing in software, the window's pixels go to the display as they are: SDL would otherwise start
  // OpenGL at video start-up to decide, and on a CPU rasteriser push every frame through it.
  if (DrawsInSoftware()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL 2 opens the X input method with the video, text input on or not; libX11 then reads the
  // locale's compose table, at every start unless it keeps it compiled (some 4 ms, a tenth of a bare
  // window's start). The game's cache folder keeps it. (libX11 keeps none for root.)
  const char* video = SDL_GetHint("SDL_VIDEODRIVER");
  const bool composeCache = std::getenv("DISPLAY") && (!video || !*video || std::strstr(video, "x11")) &&
                            ShareComposeCache(Paths::CacheHome() / "compose");
  const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (composeCache) unsetenv("XCOMPOSECACHE");
  if (!up) {
    Log::Error(std::string("window: no display: ") + SDL_GetError());
    return false;
  }
  videoUp_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("TileMerge", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(90, o.windowW), std::max(160, o.windowH), flags);
  if (!window_) {
    Log::Error(std::string("window: cannot open: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 90, 160);
  FollowTextFocus();
  asked_ = {std::max(90, o.windowW), std::max(160, o.windowH)};
  renderer_ = CreateRenderer(window_);
  if (!renderer_) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) Log::Info(std::string("window: renderer ") + info.name);
  painter_ = std::make_unique<Painter>(renderer_);
  ApplyStoredCacheBudget(*painter_);
  frameDeadline_ = SDL_GetTicks64() + kFrameWaitMs;
  FitToDisplay();
  Resized();
  Clipboard::SetWriter([](const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::Warn(std::string("window: cannot copy to the clipboard: ") + SDL_GetError());
    return false;
  });
#ifdef __EMSCRIPTEN__
  // After the renderer: making an OpenGL one remakes the window, and SDL's page watch with it.
  SetPageNotice([this](bool hidden) { Pause(Engine::Get(), hidden); });
#endif
  return true;
}

SDL_Point FitWindowSize(int w, int h, int availW, int availH) {
  if (w <= availW && h <= availH) return {w, h};
  // The largest 9:16 box inside the available area.
  int fitH = std::min(availH, availW * 16 / 9);
  fitH = std::max(160, fitH);
  return {std::max(90, fitH * 9 / 16), fitH};
}

namespace {

// The window's frame once the window manager has drawn it. Right after the window is made it has not:
// SDL then answers no frame, or one of nothing, for a window that will have a title bar.
std::optional<WindowFrame> FrameOf(SDL_Window* window) {
  WindowFrame f;
  if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0 || f == WindowFrame{})
    return std::nullopt;
  return f;
}

}  // namespace

SDL_Rect FitWindowToDisplay(SDL_Point asked, const SDL_Rect& usable, std::optional<WindowFrame> frame) {
  const WindowFrame f = frame.value_or(kGuessedFrame);
  const int availW = std::max(0, usable.w - f.left - f.right),
            availH = std::max(0, usable.h - f.top - f.bottom);
  const SDL_Point size = FitWindowSize(asked.x, asked.y, availW, availH);
  return {usable.x + f.left + (availW - size.x) / 2, usable.y + f.top + (availH - size.y) / 2, size.x,
          size.y};
}

void WindowPresenter::FitToDisplay() {
  // A virtual display (tests, automation) is no screen anyone looks at; in a browser the page sizes the
  // canvas, and SDL follows it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen") ||
      !std::strcmp(driver, "emscripten"))
    return;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  const std::optional<WindowFrame> frame = FrameOf(window_);
  frameGuessed_ = !frame;
  const SDL_Rect fit = FitWindowToDisplay(asked_, usable, frame);
  fitted_ = {fit.w, fit.h};
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowPosition(window_, &x, &y);
  if (fit.w == w && fit.h == h && fit.x == x && fit.y == y) return;
  SDL_SetWindowSize(window_, fit.w, fit.h);
  SDL_SetWindowPosition(window_, fit.x, fit.y);
  Log::Infof("window: {0}x{1} fits the display's {2}x{3} with a frame of {4} px on top{5}", fit.w, fit.h,
             usable.w, usable.h, frame.value_or(kGuessedFrame).top, frame ? "" : " (guessed)");
}

void WindowPresenter::FitAgainOnceFramed() {
  if (!frameGuessed_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // A window the player has resized keeps their size; a frame that never comes leaves the guess.
  if (w != fitted_.x || h != fitted_.y || SDL_GetTicks64() > frameDeadline_) {
    frameGuessed_ = false;
    return;
  }
  if (FrameOf(window_)) FitToDisplay();
}

void WindowPresenter::Resized() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  dirty_ = true;
  if (painter_) painter_->Invalidate();  // the window's pixels may be gone
  safe_ = WindowSafeArea();
  if (w == drawW_ && h == drawH_) return;
  drawW_ = w;
  drawH_ = h;
  Log::Infof("window: drawing at {0}x{1} pixels", w, h);
}

void WindowPresenter::ToggleFullscreen() {
  if (coverFull_) {
    // Back from the display-sized window to the one the player had.
    coverFull_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    Resized();
    return;
  }
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Rect before{};
  SDL_GetWindowPosition(window_, &before.x, &before.y);
  SDL_GetWindowSize(window_, &before.w, &before.h);
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect bounds{};
  int realW = 0, realH = 0;
  if (!full && SDL_GetDisplayBounds(display, &bounds) == 0 && X11WindowSize(window_, &realW, &realH) &&
      (realW != bounds.w || realH != bounds.h)) {
    // Fullscreen is the window manager's to grant; with none, SDL believes it while the window keeps
    // its size. The window then covers the display by itself.
    SDL_SetWindowFullscreen(window_, 0);
    windowed_ = before;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    coverFull_ = true;
  }
  Resized();
}

WindowPresenter::~WindowPresenter() {
#ifdef __EMSCRIPTEN__
  SetPageNotice(nullptr);
#endif
  if (window_) Clipboard::SetWriter(nullptr);
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool WindowPresenter::PumpEvents(Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(engine, e);
  FollowTextFocus();
  FitAgainOnceFramed();
  return !quit_;
}

void WindowPresenter::Present(Node* root) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  if (w != lastW_ || h != lastH_) dirty_ = true;
  std::uint64_t counter = Node::changeCounter(), taps = Input::Get().tapCount();
  // Motion nobody sees changes no pixel: only what can show is drawn again unasked.
  if (!dirty_ && counter == lastCounter_ && taps == lastTaps_ && !PlanWake(root).everyFrame) return;
  lastCounter_ = counter;
  lastTaps_ = taps;
  lastW_ = w;
  lastH_ = h;
  dirty_ = false;
  // The canvas takes the window's shape (taller on a taller window, wider on a wider one) when the window
  // changes; a replay's own shape stays until then.
  if (w != shapedW_ || h != shapedH_ || safe_.top != shapedSafe_.top || safe_.bottom != shapedSafe_.bottom) {
    shapedW_ = w;
    shapedH_ = h;
    shapedSafe_ = safe_;
    Engine::Get().ShapeScreen(w, h, safe_.top * static_cast<float>(h), safe_.bottom * static_cast<float>(h));
  }
  painter_->Draw(root, View::Fit(w, h));
  // A frame that changed no pixel (motion nobody sees) needs no trip to the display.
  if (painter_->stats().fullFrame || painter_->stats().redrawnPixels > 0) SDL_RenderPresent(renderer_);
  ++framesDrawn_;
}

void WindowPresenter::WaitEvents(double maxSeconds) {
  if (!(maxSeconds > 0)) return;
  int ms = static_cast<int>(std::ceil(std::min(maxSeconds, 3600.0) * 1000.0));
  SDL_WaitEventTimeout(nullptr, ms);
}

bool WindowPresenter::Screenshot(Node* root, const std::string& file) { return sdl::Screenshot(root, file); }

void WindowPresenter::Handle(Engine& engine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          Resized();
          break;
#ifdef __EMSCRIPTEN__
        // A page stays in view when it loses the keyboard (to the address bar, a window beside it): its
        // pause notice follows whether it shows (PageNotice.h).
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          break;
#endif
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
#ifndef __EMSCRIPTEN__
        case SDL_WINDOWEVENT_FOCUS_LOST:
#endif
          Pause(engine, true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
#ifndef __EMSCRIPTEN__
        case SDL_WINDOWEVENT_FOCUS_GAINED:
#endif
          Resized();
          Pause(engine, false);
          break;
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      Pause(engine, true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      dirty_ = true;
      Pause(engine, false);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device.
      painter_->Clear();
      dirty_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      Pointer(engine, e.type == SDL_MOUSEBUTTONDOWN, WindowToCanvas(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // Only a held button drags; a hovering mouse means nothing to the game.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      Input::Get().PointerMove(engine.root(), WindowToCanvas(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      Input::Get().Wheel(engine.root(), WindowToCanvas(e.wheel.mouseX, e.wheel.mouseY),
                         {e.wheel.preciseX * flip, e.wheel.preciseY * flip});
      break;
    }
    case SDL_FINGERMOTION:
      if (!hasFinger_ || e.tfinger.fingerId != finger_) break;
      Input::Get().PointerMove(engine.root(), NormalizedToCanvas(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERDOWN:
      // One finger is the pointer; others are ignored until it lifts.
      if (hasFinger_) break;
      finger_ = e.tfinger.fingerId;
      hasFinger_ = true;
      Pointer(engine, true, NormalizedToCanvas(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (!hasFinger_ || e.tfinger.fingerId != finger_) break;
      hasFinger_ = false;
      finger_ = 0;
      Pointer(engine, false, NormalizedToCanvas(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_KEYDOWN:
      Key(engine, e.key);
      break;
    case SDL_TEXTINPUT:
      Input::Get().TextInput(e.text.text);
      dirty_ = true;
      break;
    default:
      break;
  }
}

Vec2 WindowPresenter::WindowToCanvas(int x, int y) const {
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  float sx = ww > 0 ? static_cast<float>(pw) / ww : 1.f, sy = wh > 0 ? static_cast<float>(ph) / wh : 1.f;
  return View::Fit(pw, ph).ToCanvas({(x + 0.5f) * sx, (y + 0.5f) * sy});
}

Vec2 WindowPresenter::NormalizedToCanvas(float x, float y) const {
  int pw = 1, ph = 1;
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  return View::Fit(pw, ph).ToCanvas({x * pw, y * ph});
}

void WindowPresenter::Pointer(Engine& engine, bool down, Vec2 p) {
  if (down)
    Input::Get().PointerDown(engine.root(), p);
  else
    Input::Get().PointerUp(engine.root(), p);
  dirty_ = true;
}

void WindowPresenter::Key(Engine& engine, const SDL_KeyboardEvent& k) {
  Input& in = Input::Get();
  Node* root = engine.root();
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      if (!k.repeat) in.KeyDown(eng::Key::Back, root);
      break;
    case SDL_SCANCODE_DOWN:
      in.KeyDown(eng::Key::Down, root);
      break;
    case SDL_SCANCODE_UP:
      in.KeyDown(eng::Key::Up, root);
      break;
    case SDL_SCANCODE_LEFT:
      in.KeyDown(eng::Key::Left, root);
      break;
    case SDL_SCANCODE_RIGHT:
      in.KeyDown(eng::Key::Right, root);
      break;
    case SDL_SCANCODE_BACKSPACE:
      in.KeyDown(eng::Key::Backspace, root);
      break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      in.KeyDown(eng::Key::Return, root);
      break;
    case SDL_SCANCODE_SPACE:
      in.KeyDown(eng::Key::Space, root);
      break;
    case SDL_SCANCODE_TAB:
      in.KeyDown(k.keysym.mod & KMOD_SHIFT ? eng::Key::BackTab : eng::Key::Tab, root);
      break;
    case SDL_SCANCODE_F11:
      if (!k.repeat) ToggleFullscreen();
      break;
    default:
      in.KeyDown(eng::Key::Other, root);
      break;
  }
  dirty_ = true;
}

void WindowPresenter::Pause(Engine& engine, bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  engine.NotifyPause(paused);
}

std::unique_ptr<Presenter> CreatePresenter(const Options& o) {
  auto p = std::make_unique<WindowPresenter>();
  if (!p->Open(o)) return nullptr;
  return p;
}

}  // namespace eng::sdl
