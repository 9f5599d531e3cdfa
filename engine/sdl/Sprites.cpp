#include "engine/sdl/Sprites.h"

#include <SDL2/SDL_image.h>

#include <algorithm>

#include "engine/core/Template.h"
#include "engine/res/Resources.h"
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

void readBorder(const nlohmann::json& j, float out[4]) {
  auto it = j.find("border");
  if (it == j.end()) return;
  if (it->is_number()) {
    for (int i = 0; i < 4; ++i) out[i] = it->get<float>();
  } else if (it->is_array() && it->size() == 4) {
    for (int i = 0; i < 4; ++i)
      if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
  }
  for (int i = 0; i < 4; ++i) out[i] = std::max(0.f, out[i]);
}

}  // namespace

void SpriteCatalog::ensure() {
  auto dir = Resources::Get().DataDir();
  if (loaded_ && dir == loadedFrom_) return;
  loaded_ = true;
  loadedFrom_ = dir;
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
  for (auto& [name, e] : j->items()) {
    if (!e.is_object()) {
      Log::Warn("sprites: entry \"" + name + "\" is not an object");
      continue;
    }
    SpriteDef d;
    if (e.contains("glyph") && e["glyph"].is_string()) {
      d.kind = SpriteDef::Kind::Glyph;
      d.glyph = e["glyph"].get<std::string>();
      d.font = e.value("font", std::string("sans"));
      d.texture = e.value("bg", std::string());
      d.color = ParseColor(e.value("color", nlohmann::json()), Color::Black());
      d.scale = e.value("scale", 0.8f);
    } else {
      d.texture = e.value("texture", name);
    }
    readBorder(e, d.border);
    if (defs_.count(name)) Log::Warn("sprites: \"" + name + "\" in " + key + " replaces an earlier entry");
    defs_[name] = d;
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

void ImageStore::Clear() { infos_.clear(); }

const ImageStore::Info* ImageStore::Find(const std::string& key) {
  auto dir = Resources::Get().DataDir();
  if (dir != dataDir_) {
    infos_.clear();
    dataDir_ = dir;
  }
  if (auto it = infos_.find(key); it != infos_.end()) return it->second ? &*it->second : nullptr;
  std::optional<Info> info;
  if (Resources::IsSafeKey(key) && Resources::Get().Exists(key)) {
    if (auto path = Resources::Get().ImagePath(key)) {
      Info i;
      i.path = *path;
      std::string ext = path->extension().string();
      for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      i.svg = ext == ".svg";
      // The natural size: SVG at its own width and height, PNG as stored.
      SDL_Surface* s = i.svg ? loadSvg(*path, 0) : IMG_Load(path->c_str());
      if (s) {
        i.w = s->w;
        i.h = s->h;
        SDL_FreeSurface(s);
        info = i;
      } else {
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
  SDL_Surface* s = nullptr;
  s = i->svg ? loadSvg(i->path, std::max(1, w)) : IMG_Load(i->path.c_str());
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return SurfacePtr(s);
  SurfacePtr conv(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(s);
  return conv;
}

}  // namespace eng::sdl
