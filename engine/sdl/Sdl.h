#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Screen.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/sdl/TextRender.h"

// The presentation over SDL2: window, drawing, text, screenshots.
namespace eng::sdl {

class Painter;

// Registers the window presenter, the headless screenshot and the driver's "screenshot" command.
void Install();

// The language that chooses fonts first and breaks lines ("en", "ar", "zh-CN", ...); labels are redrawn
// with it. Its unbroken words (LineBreaks.h) are set before it.
void SetTextLanguage(const std::string& code);
const std::string& TextLanguage();

// The desktop entry's id; the window carries it as its app id / WM class.
inline constexpr const char* kAppId = "io.github.tilemerge.TileMerge";

// The stored setting that sizes the painters' caches, in MiB (8 to 1024, 64 when unset), for a device
// with less memory or a larger screen.
inline constexpr const char* kCacheSetting = "textureCacheMiB";
// The caches' budget in bytes as that setting asks; read when the window's or the offscreen painter is
// made, since the painter reads no settings.
std::size_t StoredCacheBudget();
// Hands that budget to a painter when the player has stored the setting; without it the painter's own
// budget follows the size of its target.
void ApplyStoredCacheBudget(Painter& painter);

// The window presenter; null (with the reason logged) when there is no display.
std::unique_ptr<Presenter> CreatePresenter(const Options& o);

// Points libX11's compose cache (XCOMPOSECACHE) at folder, made if need be, unless the environment
// names one already: the input method SDL opens with the video then maps the locale's compose table
// compiled instead of parsing its half megabyte of text at every start. True when it set the
// variable, which the caller unsets once the video is up, so the programs the game starts see the
// user's own environment.
bool ShareComposeCache(const std::filesystem::path& folder);

// Draws the tree off-screen with the software renderer at w × h pixels (the reference canvas by
// default), without a display. The screen keeps its shape: a canvas of another shape is fitted in.
SurfacePtr RenderOffscreen(Node* root, int w = 1080, int h = 1920);
// Gives the screen a shape (engine/core/Screen.h) and places the layout groups again at once, since
// they would otherwise wait for the frame's end.
void Reshape(const ScreenShape& s);
// The screen shaped as a window of w × h pixels shapes it while this lives; the shape before comes
// back after.
class ScreenFor {
 public:
  ScreenFor(int w, int h);
  ~ScreenFor();
  ScreenFor(const ScreenFor&) = delete;
  ScreenFor& operator=(const ScreenFor&) = delete;

 private:
  ScreenShape before_;
};
// A PNG of the screen as a window of w × h pixels shows it, or with no size the screen as it is at
// one pixel per reference px (1080 × 1920 unless a window gave it another shape); false (logged) when
// drawing or writing fails.
bool Screenshot(Node* root, const std::string& file, int w = 0, int h = 0);

}  // namespace eng::sdl
