#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/sdl/TextRender.h"

// Sprites by name. A name is either an entry of the catalogue (data/Textures/sprites.json, then every
// data/Textures/*.sprites.json in name order) or a texture
// key (a file under data/ without its extension: "Textures/ui/panel" for Textures/ui/panel.svg).
//
// Catalogue entries:
//   {"tile_pig":   {"glyph": "🐷", "font": "emoji", "bg": "Textures/tile_normal", "scale": 0.8},
//    "mahjong_1":  {"glyph": "🀇", "font": "symbols2", "color": "#1A4674", "bg": "Textures/tile_normal"},
//    "Textures/ui/panel": {"border": 40},
//    "button_wide": {"texture": "Textures/ui/panel", "border": [40, 40, 40, 40]}}
// A glyph entry draws its optional background texture over the whole rect and the glyph centred on it,
// fitted to scale × the rect. font: "emoji" (Noto Color Emoji), "symbols2" (Noto Sans Symbols2, the
// mahjong tiles), "sans" (the language's text font) or a fontconfig family name. color paints
// non-colour glyphs (black when missing). A texture entry draws a texture; border (one number or
// [left, right, top, bottom], in the image's own px, drawn as reference px) slices it in nine so the
// corners keep their shape at any size.
namespace eng::sdl {

struct SpriteDef {
  enum class Kind { Texture, Glyph };
  Kind kind = Kind::Texture;
  std::string texture;  // Texture: the texture key; Glyph: the optional background
  std::string glyph, font;
  Color color = Color::Black();
  float scale = 0.8f;
  float border[4] = {0, 0, 0, 0};  // left, right, top, bottom
  bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

class SpriteCatalog {
 public:
  static SpriteCatalog& Get();
  // The entry for a name, loading the catalogue of the current data folder on first use.
  const SpriteDef* Find(const std::string& name);
  // The border to slice a texture key with (from an entry of that name), or null.
  const float* BorderOf(const std::string& textureKey);
  void Reload();
  std::size_t size();
  // Changes with every load: the entries' addresses, which key rasters, are new then.
  std::uint64_t generation() const { return generation_; }

 private:
  void ensure();
  void loadFile(const std::string& key);
  std::uint64_t loadedFrom_ = 0;  // the data folder's version
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  std::map<std::string, SpriteDef, std::less<>> defs_;
};

// The natural size an SVG file declares on its root element: width and height in px (or plain
// numbers), else the viewBox's. False when the header says neither in a form read here (the caller
// rasterises to learn the size then).
bool SvgHeaderSize(std::string_view text, int* w, int* h);

// Image files by texture key: their size and pixels. SVG is rasterised at the size asked for; its
// natural size comes from its header, so a look-up rasterises nothing. The infos stay at one address
// until the data folder changes (the painter keys its rasters by them).
class ImageStore {
 public:
  struct Info {
    std::string key;
    std::filesystem::path path;
    bool svg = false;
    int w = 0, h = 0;  // natural size
  };
  static ImageStore& Get();
  // Null (with one warning per key) when the key names no readable image.
  const Info* Find(const std::string& key);
  // The image at width w px (height keeps the aspect); PNG always at its own size.
  SurfacePtr Load(const std::string& key, int w);
  void Clear();
  // Changes whenever the infos are forgotten (Clear, another data folder).
  std::uint64_t generation() const { return generation_; }

 private:
  std::map<std::string, std::optional<Info>, std::less<>> infos_;
  std::uint64_t dataDir_ = 0;  // the data folder's version
  std::uint64_t generation_ = 0;
};

// Logs a missing sprite once per name.
void WarnMissingSprite(const std::string& name);

}  // namespace eng::sdl
