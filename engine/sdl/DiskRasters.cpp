/*
 * Read and Write both derive an entry's file name from the picture and its width, so neither needs
 * an index in memory. A miss gives null, and the caller then draws and hands the surface to Write.
 * Write adds to a running size for the folder and calls prune when that size passes the bound, or
 * when the folder has not been counted since SetFolder. Prune replaces the running size with a
 * fresh count from disk.
 */
#include "engine/sdl/DiskRasters.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/util/FileRead.h"
#include "engine/util/Log.h"

namespace eng::sdl {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'T', 'M', 'R', 'A', 'S', 'T', 'E', '1'};
// 8 bytes of magic and two 4-byte sizes make 16. Both sizes are copied in the machine's own byte
// order.
constexpr std::size_t kHeader = sizeof kMagic + 8;  // then width and height, 32 bits each
constexpr int kMaxSide = 8192;

// FNV-1a, where h carries the state from one call to the next, so several fields chain into one
// hash. Changing the order or the width of a field orphans the entries already on disk.
std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

DiskRasters& DiskRasters::Get() {
  static DiskRasters d;
  return d;
}

// Clearing counted_ makes the next Write scan the new folder, so files from earlier runs count
// towards the bound.
void DiskRasters::SetFolder(const fs::path& folder, std::uintmax_t maxBytes) {
  folder_ = folder;
  maxBytes_ = maxBytes;
  counted_ = false;
  bytes_ = 0;
}

// An empty path means the picture's size or time could not be read; both callers then leave the
// cache alone.
fs::path DiskRasters::entry(const fs::path& file, int w) const {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) return {};
  auto time = fs::last_write_time(file, ec);
  if (ec) return {};
  std::uint64_t h = 0xCBF29CE484222325ull;
  const std::string name = fs::absolute(file, ec).string();
  h = fnv1a(h, name.data(), name.size());
  h = fnv1a(h, &size, sizeof size);
  auto ticks = time.time_since_epoch().count();
  h = fnv1a(h, &ticks, sizeof ticks);
  h = fnv1a(h, &w, sizeof w);
  char hex[32];
  std::snprintf(hex, sizeof hex, "%016llx.argb", static_cast<unsigned long long>(h));
  return folder_ / hex;
}

SurfacePtr DiskRasters::Read(const fs::path& file, int w) {
  if (folder_.empty() || w <= 0) return nullptr;
  fs::path at = entry(file, w);
  if (at.empty()) return nullptr;
  FileStatus status = FileStatus::Missing;
  std::string why;
  std::FILE* f = OpenRegularFile(at, kHeader + std::size_t(w) * kMaxSide * 4, &status, &why);
  if (!f && status == FileStatus::Missing) return nullptr;
  unsigned char head[kHeader];
  SurfacePtr s;
  std::uint32_t fw = 0, fh = 0;
  // A file that could not be opened leaves ok false without touching head, and falls through to
  // the warning and removal below.
  bool ok = f && std::fread(head, 1, kHeader, f) == kHeader && std::memcmp(head, kMagic, sizeof kMagic) == 0;
  if (ok) {
    std::memcpy(&fw, head + sizeof kMagic, 4);
    std::memcpy(&fh, head + sizeof kMagic + 4, 4);
    // The width is part of the hashed name, so a mismatch here means damage or a hash collision.
    // The height must be checked before it sizes the surface.
    ok = static_cast<int>(fw) == w && fh > 0 && fh <= kMaxSide;
  }
  if (ok) {
    s.reset(SDL_CreateRGBSurfaceWithFormat(0, w, static_cast<int>(fh), 32, SDL_PIXELFORMAT_ARGB8888));
    ok = s != nullptr;
    // Row by row, because pitch may be larger than the 4 * w bytes that a row takes in the file.
    for (int y = 0; ok && y < s->h; ++y)
      ok = std::fread(static_cast<Uint8*>(s->pixels) + y * s->pitch, 4, fw, f) == fw;
    // Nothing may follow the pixels.
    ok = ok && std::fgetc(f) == EOF;
  }
  if (f) std::fclose(f);
  std::error_code ec;
  if (ok) {
    // Read is use: the oldest files, which go first, are the ones read longest ago.
    fs::last_write_time(at, fs::file_time_type::clock::now(), ec);
    return s;
  }
  Log::Warn("sprite cache: " + (why.empty() ? at.string() + " is damaged" : why) +
            "; drawing the picture again");
  fs::remove(at, ec);
  return nullptr;
}

void DiskRasters::Write(const fs::path& file, int w, SDL_Surface* s) {
  if (folder_.empty() || !s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w != w ||
      s->w * s->h < kMinPixels || s->h > kMaxSide)
    return;
  fs::path at = entry(file, w);
  if (at.empty()) return;
  std::error_code ec;
  CreatePrivateFolders(folder_, ec);
  // Whole under a name of this process, then in place at once: a reader never meets half a file.
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%ld.part", static_cast<long>(::getpid()));
  // The added ending changes the extension from .argb to .part, so prune neither counts nor
  // deletes a file still being written.
  fs::path temp = at;
  temp += suffix;
  std::FILE* f = OpenForWrite(temp, nullptr);
  if (!f) return;
  unsigned char head[kHeader];
  std::memcpy(head, kMagic, sizeof kMagic);
  std::uint32_t fw = static_cast<std::uint32_t>(s->w), fh = static_cast<std::uint32_t>(s->h);
  std::memcpy(head + sizeof kMagic, &fw, 4);
  std::memcpy(head + sizeof kMagic + 4, &fh, 4);
  bool ok = std::fwrite(head, 1, kHeader, f) == kHeader;
  for (int y = 0; ok && y < s->h; ++y)
    ok = std::fwrite(static_cast<const Uint8*>(s->pixels) + y * s->pitch, 4, fw, f) == fw;
  // fclose stands first so that it runs even after a failed write; buffered data may also fail
  // only here.
  ok = std::fclose(f) == 0 && ok;
  if (ok) fs::rename(temp, at, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return;
  }
  // A 1024 x 512 raster adds 16 + 1024 * 512 * 4 = 2,097,168 bytes. Replacing an entry adds its
  // size again, until prune recounts.
  bytes_ += kHeader + std::uintmax_t(fw) * fh * 4;
  if (!counted_ || bytes_ > maxBytes_) prune(at);
}

void DiskRasters::prune(const fs::path& newest) {
  struct Kept {
    fs::path path;
    fs::file_time_type time;
    std::uintmax_t bytes;
  };
  std::vector<Kept> kept;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_, ec)) {
    if (e.path().extension() != ".argb") continue;
    std::error_code e1, e2;
    auto bytes = e.file_size(e1);
    auto time = e.last_write_time(e2);
    if (e1 || e2) continue;
    kept.push_back({e.path(), time, bytes});
    total += bytes;
  }
  counted_ = true;
  if (total > maxBytes_) {
    // The oldest go until a quarter of the bound is free; the one just written stays, however large.
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.time < b.time; });
    for (const Kept& k : kept) {
      // Stopping below the bound spares the next few writes a scan: with the default 32 MiB,
      // removal goes on until 24 MiB or less remain.
      if (total <= maxBytes_ / 4 * 3) break;
      if (k.path != newest && fs::remove(k.path, ec)) total -= k.bytes;
    }
  }
  bytes_ = total;
}

}  // namespace eng::sdl
