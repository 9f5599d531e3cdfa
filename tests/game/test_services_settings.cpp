#include <gtest/gtest.h>

#include <filesystem>

#include "GameTestSupport.h"
#include "sdk/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

class ServicesSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { gametest::ResetGame(); }
  void TearDown() override {
    fs::remove(file_);
    gametest::ResetGame();
  }
  static double Latency() {
    return sdk::ServicesSettings().Section("attribution").Number("latency", 1.5, 0, 600);
  }
  fs::path file_ = gametest::DataDir() / "settings" / "services.json";
};

}  // namespace

// The stand-ins ask for their tuning on every call: the file is parsed once, and again only when it is
// another file. A rewrite that keeps its size and time is not seen, which shows nothing read it again.
TEST_F(ServicesSettingsTest, TheFileIsReadOnceAndAgainOnlyWhenItChanges) {
  fs::create_directories(file_.parent_path());
  gametest::WriteFile(file_, R"({"attribution": {"latency": 2}})");
  EXPECT_EQ(Latency(), 2);
  const auto written = fs::last_write_time(file_);
  gametest::WriteFile(file_, R"({"attribution": {"latency": 7}})");
  fs::last_write_time(file_, written);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Latency(), 2) << "read again on use " << i;

  fs::last_write_time(file_, written + std::chrono::seconds(1));
  EXPECT_EQ(Latency(), 7) << "a rewritten file is read again";
  fs::remove(file_);
  EXPECT_EQ(Latency(), 1.5) << "a removed file gives the defaults";
}
