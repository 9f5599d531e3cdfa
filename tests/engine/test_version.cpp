// --version speaks for the LICENSE file beside the sources: the same holder and the same licence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/loop/Options.h"

namespace {

TEST(Version, NamesTheHolderAndLicenceOfTheLicenseFile) {
  const std::filesystem::path license = std::filesystem::path(TM_TEST_FIXTURES) / ".." / ".." / "LICENSE";
  std::ifstream in(license);
  ASSERT_TRUE(in) << license;
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str(), version = eng::VersionText();
  EXPECT_EQ(file.rfind("MIT License\n", 0), 0u) << file;
  EXPECT_NE(version.find("License MIT"), std::string::npos) << version;
  const auto at = version.find("Copyright");
  ASSERT_NE(at, std::string::npos) << version;
  // Taken without its newline; the one added below makes a holder's name cut short fail.
  const std::string copyright = version.substr(at, version.find('\n', at) - at);
  EXPECT_NE(file.find(copyright + "\n"), std::string::npos) << copyright;
}

}  // namespace
