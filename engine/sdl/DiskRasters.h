#pragma once
// Large drawn pictures kept on disk between runs, so a later launch reads the pictures of its first
// screen instead of drawing them again (a full-screen backdrop takes longer to draw from its SVG than
// the rest of the first frame together).
//
//   DiskRasters::Get().SetFolder(Paths::CacheHome() / "rasters");  // off until a folder is set
//   SurfacePtr s = DiskRasters::Get().Read(file, width);           // null: not kept, or stale
//   if (!s) { s = draw(...); DiskRasters::Get().Write(file, width, s.get()); }
//
// A raster is found by its picture's file (path, size and modification time) and the width it was
// drawn at, so a changed file is never read back. Only rasters of kMinPixels or more are kept. Files
// are written whole under a temporary name and renamed; a read checks the header and the length and
// removes a file that does not match. The folder stays under its bound (kMaxBytes by default): past
// it, the files read or written longest ago go (never the one just written).
// Nothing here throws; a folder that cannot be written only means pictures are drawn again.
// Main thread.
#include <cstdint>
#include <filesystem>

#include "engine/sdl/LabelLayout.h"  // SurfacePtr

namespace eng::sdl {

class DiskRasters {
 public:
  static constexpr int kMinPixels = 128 * 128;
  static constexpr std::uintmax_t kMaxBytes = 32u << 20;

  static DiskRasters& Get();
  // Empty: keep nothing (the default). maxBytes bounds the folder.
  void SetFolder(const std::filesystem::path& folder, std::uintmax_t maxBytes = kMaxBytes);
  const std::filesystem::path& folder() const { return folder_; }

  // The kept raster of file drawn at width w (ARGB8888), or null.
  SurfacePtr Read(const std::filesystem::path& file, int w);
  // Keeps s (ARGB8888) as file drawn at width w, when it is large enough.
  void Write(const std::filesystem::path& file, int w, SDL_Surface* s);

 private:
  std::filesystem::path entry(const std::filesystem::path& file, int w) const;
  void prune(const std::filesystem::path& newest);
  std::filesystem::path folder_;
  std::uintmax_t maxBytes_ = kMaxBytes;
  std::uintmax_t bytes_ = 0;  // the folder's size as last counted plus what was written since
  bool counted_ = false;
};

}  // namespace eng::sdl
