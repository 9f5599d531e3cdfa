#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Input.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/Window.h"
#include "engine/util/Log.h"

namespace eng::sdl {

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
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
  return !std::filesystem::exists("/dev/nvidia0", ec);
}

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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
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
  renderer_ = CreateRenderer(window_);
  if (!renderer_) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) Log::Info(std::string("window: renderer ") + info.name);
  painter_ = std::make_unique<Painter>(renderer_);
  return true;
}

WindowPresenter::~WindowPresenter() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool WindowPresenter::PumpEvents(Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(engine, e);
  return !quit_;
}

void WindowPresenter::Present(Node* root) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  if (w != lastW_ || h != lastH_) dirty_ = true;
  std::uint64_t counter = Node::changeCounter(), taps = Input::Get().tapCount();
  if (!dirty_ && counter == lastCounter_ && taps == lastTaps_ && !Engine::Get().Busy()) return;
  lastCounter_ = counter;
  lastTaps_ = taps;
  lastW_ = w;
  lastH_ = h;
  dirty_ = false;
  painter_->Draw(root, View::Fit(w, h));
  SDL_RenderPresent(renderer_);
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          dirty_ = true;
          painter_->Invalidate();  // the window's pixels may be gone
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Pause(engine, true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          dirty_ = true;
          painter_->Invalidate();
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
      Key(e.key);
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

void WindowPresenter::Key(const SDL_KeyboardEvent& k) {
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      if (!k.repeat) Input::Get().KeyDown(eng::Key::Back);
      break;
    case SDL_SCANCODE_DOWN:
      Input::Get().KeyDown(eng::Key::Down);
      break;
    case SDL_SCANCODE_UP:
      Input::Get().KeyDown(eng::Key::Up);
      break;
    case SDL_SCANCODE_LEFT:
      Input::Get().KeyDown(eng::Key::Left);
      break;
    case SDL_SCANCODE_RIGHT:
      Input::Get().KeyDown(eng::Key::Right);
      break;
    case SDL_SCANCODE_F11:
      if (!k.repeat) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
      }
      break;
    default:
      Input::Get().KeyDown(eng::Key::Other);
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
