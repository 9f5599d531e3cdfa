#pragma once
// The painter's rasters and the caches that bound them.
//
//   RasterCache sprites(1024, 40u << 20);  // at most 1024 entries and 40 MiB
//   TextureRef t = sprites.Get(key);       // a hit becomes the most recent
//   if (!t) t = sprites.Put(key, made);    // takes ownership; evicts the oldest over the bounds
//
// A cache owns what it holds and destroys what it evicts, never the entry just added, so one raster
// larger than the bound still draws. While deferred, evicted rasters stay alive until Bury: a frame's
// primitives recorded before an eviction still find their textures when they are submitted. Keys are
// stable ids (an image's entry, a catalogue entry, a label's key), not contents.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::sdl {

// A raster: an SDL texture, or where the painter draws the pixels itself, its pixels (ARGB8888).
struct TextureRef {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  bool opaque = false;   // no transparent texel: drawn without blending when the tint is opaque too
  std::uint32_t id = 0;  // unique per upload: a texture's address may be reused, its id never
  SDL_Surface* pixels = nullptr;
  explicit operator bool() const { return tex != nullptr || pixels != nullptr; }
  void Destroy() const {
    if (tex) SDL_DestroyTexture(tex);
    if (pixels) SDL_FreeSurface(pixels);
  }
};

// Textures by key with a least-recently-used bound on count and bytes.
template <class Key, class Hash = std::hash<Key>>
class BasicTextureCache {
 public:
  BasicTextureCache(std::size_t maxEntries, std::size_t maxBytes)
      : maxEntries_(maxEntries), maxBytes_(maxBytes) {}
  ~BasicTextureCache() {
    defer_ = false;
    Clear();
    Bury();
  }
  BasicTextureCache(const BasicTextureCache&) = delete;
  BasicTextureCache& operator=(const BasicTextureCache&) = delete;
  // Null ref when absent; a hit becomes the most recent.
  TextureRef Get(const Key& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second.ref;
  }
  // Takes ownership; evicts the oldest entries over the bounds (never the one just added).
  TextureRef Put(const Key& key, TextureRef ref) {
    if (auto it = map_.find(key); it != map_.end()) drop(it);
    std::size_t bytes = static_cast<std::size_t>(ref.w) * ref.h * 4;
    lru_.push_front(key);
    map_[key] = {ref, bytes, lru_.begin()};
    bytes_ += bytes;
    while (map_.size() > 1 && (map_.size() > maxEntries_ || bytes_ > maxBytes_)) drop(map_.find(lru_.back()));
    return ref;
  }
  void Clear() {
    for (auto& [k, e] : map_) destroy(e.ref);
    if (!map_.empty()) ++evictions_;
    map_.clear();
    lru_.clear();
    bytes_ = 0;
  }
  void SetBounds(std::size_t maxEntries, std::size_t maxBytes) {
    maxEntries_ = maxEntries, maxBytes_ = maxBytes;
    while (map_.size() > 1 && (map_.size() > maxEntries_ || bytes_ > maxBytes_)) drop(map_.find(lru_.back()));
  }
  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t maxBytes() const { return maxBytes_; }
  // Counts the textures evicted so far: a ref taken while it stays the same is still alive.
  std::uint64_t evictions() const { return evictions_; }
  // While deferred, evicted textures stay alive until Bury: a frame's draws recorded before an
  // eviction still find their textures when they are submitted.
  void SetDeferred(bool on) { defer_ = on; }
  void Bury() {
    for (const TextureRef& t : graveyard_) t.Destroy();
    graveyard_.clear();
  }

 private:
  struct Entry {
    TextureRef ref;
    std::size_t bytes;
    typename std::list<Key>::iterator lru;
  };
  void destroy(const TextureRef& t) {
    if (defer_)
      graveyard_.push_back(t);
    else
      t.Destroy();
  }
  void drop(typename std::unordered_map<Key, Entry, Hash>::iterator it) {
    destroy(it->second.ref);
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.lru);
    map_.erase(it);
    ++evictions_;
  }
  std::size_t maxEntries_, maxBytes_, bytes_ = 0;
  std::uint64_t evictions_ = 0;
  bool defer_ = false;
  std::vector<TextureRef> graveyard_;
  std::unordered_map<Key, Entry, Hash> map_;
  std::list<Key> lru_;
};
using TextureCache = BasicTextureCache<std::string>;

// A raster's key: what it is drawn from (an image's entry, a catalogue entry; stable until the data
// folder changes, when every raster goes), what kind of raster, and its size.
struct RasterKey {
  const void* from = nullptr;
  const void* with = nullptr;  // the border of a sliced panel
  int kind = 0, a = 0, b = 0;
  bool operator==(const RasterKey&) const = default;
};
struct RasterKeyHash {
  std::size_t operator()(const RasterKey& k) const {
    std::size_t h = std::hash<const void*>()(k.from) ^ (std::hash<const void*>()(k.with) << 1);
    // In 64 bits, then cut to size_t: the same hash where size_t has 64 bits, no overlong shift where 32.
    const std::uint64_t mixed = (std::uint64_t(k.kind) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(k.a) << 20) ^
                                (std::uint64_t(k.b) << 40) ^ std::uint64_t(k.b);
    return h ^ static_cast<std::size_t>(mixed);
  }
};
using RasterCache = BasicTextureCache<RasterKey, RasterKeyHash>;

}  // namespace eng::sdl
