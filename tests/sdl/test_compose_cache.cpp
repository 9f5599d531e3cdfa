// The compose cache the window points libX11 at: the game's folder only where the user names none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/sdl/Sdl.h"

namespace fs = std::filesystem;

namespace {

// XCOMPOSECACHE belongs to the whole process, so the fixture remembers the value the test run
// started with, clears it for each test, and puts it back afterwards. An empty optional means the
// variable was not set, which TearDown restores with unsetenv, not with an empty value.
struct ComposeCacheTest : ::testing::Test {
  fs::path dir;
  std::optional<std::string> before;
  void SetUp() override {
    if (const char* v = std::getenv("XCOMPOSECACHE")) before = v;
    unsetenv("XCOMPOSECACHE");
    // mkdtemp writes the folder's final name over the X's in place, so it needs a string with a
    // writable buffer.
    std::string t = (fs::temp_directory_path() / "tm_compose_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  void TearDown() override {
    if (before)
      setenv("XCOMPOSECACHE", before->c_str(), 1);
    else
      unsetenv("XCOMPOSECACHE");
    fs::remove_all(dir);
  }
  static std::string Env() {
    const char* v = std::getenv("XCOMPOSECACHE");
    return v ? v : "(unset)";
  }
};

}  // namespace

TEST_F(ComposeCacheTest, TheGamesFolderIsMadeAndNamedWhereTheUserNamesNone) {
  const fs::path folder = dir / "cache" / "compose";
  EXPECT_TRUE(eng::sdl::ShareComposeCache(folder));
  EXPECT_EQ(Env(), folder.string());
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ComposeCacheTest, TheUsersOwnCacheAndAFolderThatCannotBeMadeLeaveTheEnvironmentAlone) {
  setenv("XCOMPOSECACHE", "/somewhere/of/theirs", 1);
  EXPECT_FALSE(eng::sdl::ShareComposeCache(dir / "compose"));
  EXPECT_EQ(Env(), "/somewhere/of/theirs");
  EXPECT_FALSE(fs::exists(dir / "compose"));

  unsetenv("XCOMPOSECACHE");
  // A regular file stands where a folder is wanted, first as the parent and then as the folder
  // itself; neither may set the variable.
  std::ofstream(dir / "file") << "not a folder";
  EXPECT_FALSE(eng::sdl::ShareComposeCache(dir / "file" / "compose"));
  EXPECT_FALSE(eng::sdl::ShareComposeCache(dir / "file"));
  EXPECT_EQ(Env(), "(unset)");
}
