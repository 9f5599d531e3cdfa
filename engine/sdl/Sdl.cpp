/*
 * Draws the node tree into a software surface for PNG screenshots and timed frames, and connects
 * the drawing layer to the app at start-up. Install hands callbacks to the app, the driver and the
 * text settings, and most of the code here runs later through them. Screenshots and the "draw"
 * command share one kept target, which is rebuilt when the requested size changes. A drawing for a
 * given size holds a ScreenFor while it runs, so the screen's previous shape returns afterwards.
 */
#include "engine/sdl/Sdl.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/core/Screen.h"
#include "engine/driver/Driver.h"
#include "engine/loop/App.h"
#include "engine/sdl/DiskRasters.h"
#include "engine/sdl/Painter.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"

namespace eng::sdl {

void SetTextLanguage(const std::string& code) { Fonts::Get().SetLanguage(code); }
const std::string& TextLanguage() { return Fonts::Get().language(); }

std::size_t StoredCacheBudget() {
  // The clamp comes before the shift to bytes: a stored 2 becomes 8 MiB (8388608 bytes), and a
  // stored 5000 becomes 1024 MiB.
  int mib = SettingsStore::Get().GetInt(kCacheSetting, static_cast<int>(Painter::kDefaultCacheBytes >> 20));
  return static_cast<std::size_t>(std::clamp(mib, 8, 1024)) << 20;
}

void ApplyStoredCacheBudget(Painter& painter) {
  // Tests for the key, not the value: StoredCacheBudget returns a default when nothing is stored,
  // and passing that on would override the painter's own sizing.
  if (SettingsStore::Get().HasKey(kCacheSetting)) painter.SetCacheBudget(StoredCacheBudget());
}

namespace {

// One software target kept between screenshots, so a driven session reuses its rasters and labels.
struct Offscreen {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Painter> painter;
  int w = 0, h = 0;

  bool ensure(int width, int height) {
    // The surface test comes first because release leaves w and h as they were; after a failed
    // rebuild the old size could match with nothing behind it.
    if (surface && w == width && h == height) return true;
    release();
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
      // Freed and nulled so that the next call builds again instead of taking a surface without a
      // renderer for a finished target.
      SDL_FreeSurface(surface);
      surface = nullptr;
      return false;
    }
    painter = std::make_unique<Painter>(renderer, surface);
    ApplyStoredCacheBudget(*painter);
    w = width;
    h = height;
    return true;
  }
  void release() {
    // Taken down in reverse order of making: the painter was built on the renderer, and the
    // renderer draws into the surface.
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    renderer = nullptr;
    surface = nullptr;
  }
};

Offscreen& offscreen() {
  static Offscreen o;
  return o;
}

void initImage() {
  static bool done = false;
  if (done) return;
  // Set before the attempt, so a failed start is logged once and not tried again at every drawing.
  done = true;
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
    Log::Warn(std::string("draw: PNG support did not start: ") + IMG_GetError());
}

}  // namespace

void Reshape(const ScreenShape& s) {
  // An unchanged shape costs no layout pass, neither on entering a ScreenFor nor on leaving it.
  if (s == Screen()) return;
  SetScreen(s);
  Engine::Get().ApplyLayouts();
}

// before_ is initialised ahead of the body, so it holds the old shape by the time Reshape replaces
// it.
ScreenFor::ScreenFor(int w, int h) : before_(Screen()) { Reshape(ShapeFor(w, h)); }
ScreenFor::~ScreenFor() { Reshape(before_); }

SurfacePtr RenderOffscreen(Node* root, int w, int h) {
  initImage();
  Offscreen& o = offscreen();
  if (!o.ensure(w, h)) {
    Log::Error(std::string("screenshot: no software renderer: ") + SDL_GetError());
    return nullptr;
  }
  // A screenshot is drawn whole, whatever the driver's frames left on the target.
  o.painter->Draw(root, View::Fit(w, h), true);
  // SDL may queue drawing commands; they have to reach the surface before its pixels are copied.
  SDL_RenderPresent(o.renderer);
  SDL_RenderFlush(o.renderer);
  // The caller owns a copy, so a later drawing or a resize of the shared target cannot change or
  // free its picture.
  return SurfacePtr(SDL_DuplicateSurface(o.surface));
}

bool ShareComposeCache(const std::filesystem::path& folder) {
  const char* own = std::getenv("XCOMPOSECACHE");
  // A variable that is set but empty counts as unset, which is why setenv below is told to
  // overwrite.
  if (own && *own) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return false;
  return setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0;
}

namespace {
// A mistyped folder is said, not made: the reason when the file's folder is not there.
std::optional<std::string> MissingFolder(const std::string& file) {
  std::error_code ec;
  auto parent = std::filesystem::path(file).parent_path();
  // A bare "shot.png" has an empty parent and means the current folder, so it passes;
  // "out/shot.png" needs "out" to exist.
  if (parent.empty() || std::filesystem::is_directory(parent, ec)) return std::nullopt;
  return "the folder " + parent.string() + " does not exist";
}

// A driver command's "size": [W, H], whole pixels from 1 to 8192.
bool SizeOf(const nlohmann::json& sz, int* w, int* h) {
  // The range is checked as long long before narrowing to int. A value written 1080.0 is refused,
  // since JSON holds it as a float.
  auto side = [](const nlohmann::json& v) {
    return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= 8192;
  };
  if (!sz.is_array() || sz.size() != 2 || !side(sz[0]) || !side(sz[1])) return false;
  *w = sz[0].get<int>();
  *h = sz[1].get<int>();
  return true;
}
}  // namespace

bool Screenshot(Node* root, const std::string& file, int w, int h) {
  if (file.empty()) {
    Log::Error("screenshot: no file name");
    return false;
  }
  // Checked before drawing, so a wrong path costs no rendering.
  if (auto why = MissingFolder(file)) {
    Log::Error("screenshot: cannot write " + file + ": " + *why);
    return false;
  }
  std::error_code ec;
  SurfacePtr s;
  if (w > 0 && h > 0) {
    // Lives only to the end of this branch: the old shape is back before the file is written.
    ScreenFor shaped(w, h);
    s = RenderOffscreen(root, w, h);
  } else {
    // The screen as it is, one pixel per reference px.
    const Vec2 canvas = CanvasSize();
    s = RenderOffscreen(root, static_cast<int>(std::lround(canvas.x)),
                        static_cast<int>(std::lround(canvas.y)));
  }
  if (!s) return false;
  // Our own FILE, so a full disk shows at the flush and close that SDL would leave unchecked.
  std::FILE* fp = std::fopen(file.c_str(), "wb");
  if (!fp) {
    Log::Error("screenshot: cannot write " + file + ": " + std::strerror(errno));
    return false;
  }
  // SDL_FALSE keeps fp open when the PNG writer closes rw, leaving it valid for the flush, error
  // check and close below.
  SDL_RWops* rw = SDL_RWFromFP(fp, SDL_FALSE);
  bool ok = rw && IMG_SavePNG_RW(s.get(), rw, 1) == 0;
  std::string why = ok ? "" : IMG_GetError();
  // fflush stands first so that it runs even after a failed encode; fclose below does likewise, so
  // the file is closed on either outcome. The first reason found is the one kept.
  ok = std::fflush(fp) == 0 && !std::ferror(fp) && ok;
  if (why.empty() && !ok) why = std::strerror(errno);
  ok = std::fclose(fp) == 0 && ok;
  if (why.empty() && !ok) why = std::strerror(errno);
  // Only a regular file is removed, so a failed write to a device such as /dev/full leaves the
  // device node alone.
  if (!ok) {
    Log::Error("screenshot: cannot write " + file + ": " + why);
    // A cut-off PNG must not pass for a picture.
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    return false;
  }
  return true;
}

void Install() {
  App::SetPresenterFactory([](const Options& o) {
    // A window's later launches read their first screen's large pictures back instead of drawing them.
    DiskRasters::Get().SetFolder(Paths::CacheHome() / "rasters");
    return CreatePresenter(o);
  });
  SetHeadlessScreenshot([](Node* root, const std::string& file) { return Screenshot(root, file); });
  Driver::Get().Register("screenshot", [](const nlohmann::json& c) {
    if (!c.contains("file") || !c["file"].is_string() || c["file"].get<std::string>().empty())
      return Driver::Error("screenshot needs \"file\"");
    std::string file = c["file"].get<std::string>();
    // Zeros stand for no size given, and Screenshot then keeps the screen's current shape.
    int w = 0, h = 0;
    if (c.contains("size") && !SizeOf(c["size"], &w, &h))
      return Driver::Error("screenshot: \"size\" is [W, H], whole pixels from 1 to 8192");
    // Screenshot makes the same check but returns only false; repeating it here puts the reason in
    // the driver's reply.
    if (auto why = MissingFolder(file))
      return Driver::Error("screenshot: cannot write " + file + ": " + *why);
    if (!Screenshot(Engine::Get().root(), file, w, h))
      return Driver::Error("screenshot: cannot write " + file);
    Driver::Json a;
    a["ok"] = true;
    a["file"] = file;
    return a;
  });
  // Frames as the window draws them, offscreen: only what changed, the clock 1/60 s per frame.
  Driver::Get().Register("draw", [](const nlohmann::json& c) {
    if (!c.contains("frames") || !c["frames"].is_number_integer() || c["frames"].get<long long>() < 1 ||
        c["frames"].get<long long>() > 1000000)
      return Driver::Error("draw needs \"frames\", a whole number from 1 to 1000000");
    int w = 1080, h = 1920;
    if (c.contains("size") && !SizeOf(c["size"], &w, &h))
      return Driver::Error("draw: \"size\" is [W, H], whole pixels from 1 to 8192");
    initImage();
    Offscreen& o = offscreen();
    if (!o.ensure(w, h)) return Driver::Error(std::string("draw: no software renderer: ") + SDL_GetError());
    // Held until the reply is returned, so the engine's steps as well as the drawing see this
    // shape.
    ScreenFor shaped(w, h);
    long long frames = c["frames"].get<long long>();
    // Each pass advances the engine before drawing, so 120 frames move the clock two seconds and
    // the target ends on the last state.
    for (long long i = 0; i < frames; ++i) {
      Engine::Get().Advance(Engine::kFixedDt);
      o.painter->Draw(Engine::Get().root(), View::Fit(w, h));
      SDL_RenderPresent(o.renderer);
    }
    Driver::Json a;
    a["ok"] = true;
    a["frames"] = frames;
    return a;
  });
  // The game picks its language after start-up; the fonts and the line breaks follow it.
  auto follow = [](const std::string& code) {
    std::vector<std::u32string> words;
    for (const std::string& w : TextSettings::UnbrokenWords()) words.push_back(DecodeUtf8(w));
    // The words go in before the language, because setting the language redraws labels and their
    // line breaks depend on these words.
    SetUnbrokenWords(code, std::move(words));
    SetTextLanguage(code);
  };
  TextSettings::LanguageChanged().Add(follow);
  // The subscription covers later changes only; this call applies the language already chosen.
  follow(TextSettings::Language());
}

}  // namespace eng::sdl
