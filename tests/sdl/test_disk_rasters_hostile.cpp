// The picture cache's files replaced by what a broken or hostile disk leaves there: a read gives
// no raster (the picture is drawn again) and never blocks or reads without end, and the next write
// puts a good file back. The alarm turns a blocked read into a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/sdl/DiskRasters.h"
#include "engine/util/Log.h"

using namespace eng;
using namespace eng::sdl;
namespace fs = std::filesystem;

namespace {

TEST(DiskRastersHostile, AnythingButARegularFileIsNoRaster) {
  const fs::path dir = fs::temp_directory_path() / ("tm_rasters_hostile_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path picture = dir / "picture.svg";
  std::ofstream(picture) << "<svg/>";
  constexpr int kW = 160;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, kW, kW, 32, SDL_PIXELFORMAT_ARGB8888));
  ASSERT_TRUE(s);
  DiskRasters& kept = DiskRasters::Get();
  kept.SetFolder(dir / "rasters");
  kept.Write(picture, kW, s.get());
  ASSERT_TRUE(kept.Read(picture, kW));
  fs::path file;
  for (const auto& e : fs::directory_iterator(dir / "rasters")) file = e.path();
  ASSERT_FALSE(file.empty());

  struct Row {
    const char* name;
    std::function<void()> put;
  };
  const Row rows[] = {
      {"a link to itself", [&] { fs::create_symlink(file.filename(), file); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
      {"a folder", [&] { fs::create_directories(file); }},
      {"a file past the largest raster",
       [&] { std::ofstream(file) << std::string(kW * 8192 * 4 + 64, 'x'); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(file);
    row.put();
    Log::TakeLines();
    ::alarm(20);
    EXPECT_FALSE(kept.Read(picture, kW));
    ::alarm(0);
    bool warned = false;
    for (const std::string& l : Log::TakeLines()) warned |= l.find("sprite cache") != std::string::npos;
    EXPECT_TRUE(warned);
    fs::remove_all(file);
    kept.Write(picture, kW, s.get());
    EXPECT_TRUE(kept.Read(picture, kW)) << "the next write keeps the raster again";
  }
  kept.SetFolder({});
  fs::remove_all(dir);
}

}  // namespace
