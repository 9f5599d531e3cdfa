#include "engine/sdl/Sprites.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/sdl/DiskRasters.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace eng::sdl {

void WarnMissingSprite(const std::string& name) {
  static std::set<std::string> warned;
  if (warned.insert(name).second) Log::Warn("sprite \"" + name + "\" not found; drawing its colour");
}

SpriteCatalog& SpriteCatalog::Get() {
  static SpriteCatalog c;
  return c;
}

void SpriteCatalog::Reload() {
  loaded_ = false;
  ensure();
}

std::size_t SpriteCatalog::size() {
  ensure();
  return defs_.size();
}

namespace {

// The file and entry of the field being read, for its log line.
struct EntryPlace {
  const std::string& file;
  const std::string& name;
  void Bad(const char* field, const char* want) const {
    Log::Warn("sprites: " + file + ": \"" + name + "\"." + field + " is not " + want + "; using the default");
  }
};

template <class T>
T field(const nlohmann::json& e, const char* key, T def, const EntryPlace& at, const char* want) {
  auto it = e.find(key);
  if (it == e.end() || it->is_null()) return def;
  T out = def;
  if (JsonReadValue(*it, out)) return out;
  at.Bad(key, want);
  return def;
}

void readBorder(const nlohmann::json& j, float out[4], const EntryPlace& at) {
  auto it = j.find("border");
  if (it == j.end()) return;
  float one = 0;
  std::vector<float> four;
  if (JsonReadValue(*it, one)) {
    for (int i = 0; i < 4; ++i) out[i] = one;
  } else if (it->is_array() && it->size() == 4 && JsonReadValue(*it, four) && four.size() == 4) {
    for (int i = 0; i < 4; ++i) out[i] = four[i];
  } else {
    at.Bad("border", "a number or [left, right, top, bottom]");
  }
  // A border is a part of its image in px: negative, NaN or beyond any image is refused whole.
  constexpr float kMaxBorder = 1e5f;
  for (int i = 0; i < 4; ++i) {
    if (out[i] >= 0.f && out[i] <= kMaxBorder) continue;
    at.Bad("border", "px from 0 to 100000");
    for (int k = 0; k < 4; ++k) out[k] = 0;
    return;
  }
}

}  // namespace

void SpriteCatalog::ensure() {
  std::uint64_t version = Resources::Get().DataDirVersion();
  if (loaded_ && version == loadedFrom_) return;
  auto dir = Resources::Get().DataDir();
  loaded_ = true;
  loadedFrom_ = version;
  ++generation_;
  defs_.clear();
  // The main catalogue, then one per family of art (Textures/tiles.sprites.json …), in name order.
  std::vector<std::string> files;
  if (Resources::Get().Exists("Textures/sprites")) files.push_back("Textures/sprites");
  std::error_code ec;
  std::vector<std::string> extra;
  for (auto& f : std::filesystem::directory_iterator(dir / "Textures", ec)) {
    std::string fn = f.path().filename().string();
    const std::string suffix = ".sprites.json";
    if (fn.size() > suffix.size() && fn.compare(fn.size() - suffix.size(), suffix.size(), suffix) == 0)
      extra.push_back("Textures/" + fn);
  }
  std::sort(extra.begin(), extra.end());
  files.insert(files.end(), extra.begin(), extra.end());
  for (auto& file : files) loadFile(file);
}

void SpriteCatalog::loadFile(const std::string& key) {
  auto j = Resources::Get().LoadJson(key);
  if (!j || !j->is_object()) {
    Log::Error("sprites: " + key + " is not an object of sprites");
    return;
  }
  // Read whole into its own map first: a file is taken entry by entry, never left half read.
  std::map<std::string, SpriteDef> read;
  for (auto& [name, e] : j->items()) {
    if (!e.is_object()) {
      Log::Warn("sprites: " + key + ": entry \"" + name + "\" is not an object; skipped");
      continue;
    }
    EntryPlace at{key, name};
    SpriteDef d;
    if (auto g = e.find("glyph");
        g != e.end() && g->is_string() && !g->get_ref<const std::string&>().empty()) {
      d.kind = SpriteDef::Kind::Glyph;
      d.glyph = g->get<std::string>();
      d.font = field<std::string>(e, "font", "sans", at, "a font name");
      d.texture = field<std::string>(e, "bg", "", at, "a texture key");
      if (auto c = e.find("color"); c != e.end() && !c->is_null()) {
        // A colour that does not parse answers each default it is given.
        Color dark = ParseColor(*c, Color::Black()), light = ParseColor(*c, Color::White());
        if (dark == light)
          d.color = dark;
        else
          at.Bad("color", "#RRGGBB(AA) or [r, g, b(, a)]");
      }
      d.scale = field(e, "scale", 0.8f, at, "a number");
      if (!(d.scale > 0.f && d.scale <= 4.f)) {
        at.Bad("scale", "a number above 0 and up to 4");
        d.scale = 0.8f;
      }
    } else {
      if (e.contains("glyph")) at.Bad("glyph", "a text");
      d.texture = field<std::string>(e, "texture", name, at, "a texture key");
    }
    readBorder(e, d.border, at);
    read[name] = d;
  }
  for (auto& [name, d] : read) {
    if (defs_.count(name)) Log::Warn("sprites: \"" + name + "\" in " + key + " replaces an earlier entry");
    defs_[name] = std::move(d);
  }
}

const SpriteDef* SpriteCatalog::Find(const std::string& name) {
  ensure();
  auto it = defs_.find(name);
  return it == defs_.end() ? nullptr : &it->second;
}

const float* SpriteCatalog::BorderOf(const std::string& textureKey) {
  const SpriteDef* d = Find(textureKey);
  return d && d->kind == SpriteDef::Kind::Texture && d->sliced() ? d->border : nullptr;
}

namespace {

// The largest side an SVG may declare: rasterising one just to learn its size costs w × h × 4 bytes.
constexpr double kMaxSvgSide = 8192;

// IMG_LoadSizedSVG_RW leaves the stream open. w == 0: the drawing's own size.
SDL_Surface* loadSvg(const std::filesystem::path& path, int w) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, 0);
  SDL_RWclose(rw);
  return s;
}
}  // namespace

ImageStore& ImageStore::Get() {
  static ImageStore s;
  return s;
}

void ImageStore::Clear() {
  infos_.clear();
  ++generation_;
}

namespace {

// A length attribute of the svg element: a number above zero, *px whether its unit is px (or none).
bool svgLength(std::string_view tag, std::string_view name, float* out, bool* px) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // A whole attribute name: after a space, followed by optional spaces and '='.
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    std::size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
    std::size_t end = tag.find(tag[i], i + 1);
    if (end == std::string_view::npos) return false;
    std::string value(tag.substr(i + 1, end - i - 1));
    char* rest = nullptr;
    float v = std::strtof(value.c_str(), &rest);
    std::string_view unit(rest);
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.remove_suffix(1);
    if (rest == value.c_str() || !(v > 0)) return false;
    *out = v;
    *px = unit.empty() || unit == "px";
    return true;
  }
  return false;
}

// What the root element says of the size: what it declares in any unit (for refusing huge ones), and
// the size in px when it says it in a form read here (width and height in px, else the viewBox).
struct SvgRootSize {
  std::optional<std::pair<float, float>> declared, px;
};

SvgRootSize ReadSvgRoot(std::string_view text) {
  SvgRootSize size;
  std::size_t open = text.find("<svg");
  if (open == std::string_view::npos) return size;
  std::size_t close = text.find('>', open);
  if (close == std::string_view::npos) return size;
  std::string tag(text.substr(open, close - open));
  for (char& c : tag)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  float fw = 0, fh = 0;
  bool pxW = false, pxH = false;
  if (svgLength(tag, "width", &fw, &pxW) && svgLength(tag, "height", &fh, &pxH)) {
    size.declared = {fw, fh};
    if (pxW && pxH) {
      size.px = size.declared;
      return size;
    }
  }
  // No size of its own in px: the viewBox's, "minX minY width height".
  std::size_t vb = tag.find(" viewBox");
  if (vb == std::string::npos) return size;
  std::size_t q = tag.find_first_of("\"'", vb);
  if (q == std::string::npos) return size;
  float minX = 0, minY = 0, bw = 0, bh = 0;
  if (std::sscanf(tag.c_str() + q + 1, "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &minX, &minY, &bw, &bh) != 4)
    return size;
  if (!(bw > 0 && bh > 0)) return size;
  if (!size.declared) size.declared = {bw, bh};
  size.px = {bw, bh};
  return size;
}

// Sides beyond this are not a size the header is trusted with (the caller rasterises or refuses).
constexpr float kMaxHeaderSide = 1e6f;

bool PxSize(const SvgRootSize& size, int* w, int* h) {
  if (!size.px || !(size.px->first <= kMaxHeaderSide && size.px->second <= kMaxHeaderSide)) return false;
  // As the rasteriser rounds a drawing's own size.
  *w = static_cast<int>(std::ceil(size.px->first));
  *h = static_cast<int>(std::ceil(size.px->second));
  return *w > 0 && *h > 0;
}

}  // namespace

bool SvgHeaderSize(std::string_view text, int* w, int* h) { return PxSize(ReadSvgRoot(text), w, h); }

namespace {

SvgRootSize svgFileRoot(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  char head[4096];
  std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return ReadSvgRoot(std::string_view(head, n));
}

// A PNG's size from its header chunk.
bool pngFileSize(const std::filesystem::path& path, int* w, int* h) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char b[24];
  bool ok = std::fread(b, 1, sizeof b, f) == sizeof b;
  std::fclose(f);
  if (!ok || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  auto be = [&](int at) {
    return (std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  };
  std::uint32_t pw = be(16), ph = be(20);
  if (pw == 0 || ph == 0 || pw > 1u << 16 || ph > 1u << 16) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  return true;
}

}  // namespace

const ImageStore::Info* ImageStore::Find(const std::string& key) {
  std::uint64_t version = Resources::Get().DataDirVersion();
  if (version != dataDir_) {
    Clear();
    dataDir_ = version;
  }
  if (auto it = infos_.find(key); it != infos_.end()) return it->second ? &*it->second : nullptr;
  std::optional<Info> info;
  if (Resources::IsSafeKey(key) && Resources::Get().Exists(key)) {
    if (auto path = Resources::Get().ImagePath(key)) {
      Info i;
      i.key = key;
      i.path = *path;
      std::string ext = path->extension().string();
      for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      i.svg = ext == ".svg";
      // The natural size from the file's header; decoded only when the header does not say. A drawing
      // that declares a huge size is refused before anything rasterises it.
      SvgRootSize root = i.svg ? svgFileRoot(*path) : SvgRootSize{};
      const auto& declared = root.declared;
      bool huge = declared && (declared->first > kMaxSvgSide || declared->second > kMaxSvgSide);
      if (huge)
        Log::Warnf("sprite image {0} declares {1} x {2} px, more than {3}; not drawn", path->string(),
                   declared->first, declared->second, kMaxSvgSide);
      SDL_Surface* s = nullptr;
      if (!huge && (i.svg ? PxSize(root, &i.w, &i.h) : pngFileSize(*path, &i.w, &i.h))) {
        info = i;
      } else if (!huge && (s = i.svg ? loadSvg(*path, 0) : IMG_Load(path->c_str()))) {
        i.w = s->w;
        i.h = s->h;
        SDL_FreeSurface(s);
        info = i;
      } else if (!huge) {
        Log::Warn("sprite image " + path->string() + " cannot be read: " + IMG_GetError());
      }
    }
  }
  auto& slot = infos_[key] = info;
  return slot ? &*slot : nullptr;
}

SurfacePtr ImageStore::Load(const std::string& key, int w) {
  const Info* i = Find(key);
  if (!i) return nullptr;
  w = std::max(1, w);
  if (i->svg)
    if (SurfacePtr kept = DiskRasters::Get().Read(i->path, w)) return kept;
  SDL_Surface* s = nullptr;
  s = i->svg ? loadSvg(i->path, std::clamp(w, 1, static_cast<int>(kMaxSvgSide))) : IMG_Load(i->path.c_str());
  if (!s) {
    // The header read fine, the drawing did not: said once, then drawn as nothing.
    static std::set<std::string> warned;
    if (warned.insert(key).second)
      Log::Warn("sprite image " + i->path.string() + " cannot be read: " + IMG_GetError());
    return nullptr;
  }
  SurfacePtr out(s);
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888)
    out.reset(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  if (i->svg) DiskRasters::Get().Write(i->path, w, out.get());
  return out;
}

}  // namespace eng::sdl
