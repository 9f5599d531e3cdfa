#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"

namespace fs = std::filesystem;
using eng::SettingsStore;

namespace {

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tm_store_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = (dir / "profile" / "settings.sqlite").string();
    eng::Log::TakeLines();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string file;
};

const std::uint32_t kFloatBits[] = {
    0x00000000, 0x80000000,              // +0, -0
    0x3dcccccd, 0xbf800000,              // 0.1, -1
    0x00000001, 0x007fffff,              // smallest subnormal, largest subnormal
    0x7f7fffff, 0xff7fffff,              // +-FLT_MAX
    0x7f800000, 0xff800000,              // +-inf
    0x7fc00000, 0x7fc12345, 0xffc00001,  // NaNs with payloads and sign
};

const std::string kStrings[] = {
    "",
    "it's \"quoted\"",
    "'); DROP TABLE settings; --",
    "打开{0} 失败",
    "emoji 🎉 and ünïcødé",
    "line1\nline2\r\n\ttab",
    "back\\slash %s %d ?1 :name @x $y",
    R"({"soundEffectsOn":true,"list":[1,2,3]})",
    std::string(200000, 'x'),
};

// The frames every test store goes through; the child of the kill test runs the same.
void WriteFrames(SettingsStore& s) {
  // Frame 1: every kind of value, keys that would break hand-built SQL.
  s.SetInt("int.min", INT_MIN);
  s.SetInt("int.max", INT_MAX);
  s.SetInt("int.zero", 0);
  s.SetInt("int.neg", -1);
  for (std::size_t i = 0; i < std::size(kFloatBits); ++i)
    s.SetFloat("float." + std::to_string(i), std::bit_cast<float>(kFloatBits[i]));
  for (std::size_t i = 0; i < std::size(kStrings); ++i)
    s.SetString("string." + std::to_string(i), kStrings[i]);
  s.SetString("", "empty key");
  s.SetString("key with 'quotes' and \"more\"", "q");
  s.SetInt("键", 42);
  s.SetInt("doomed", 1);
  s.DeleteKey("doomed");
  s.SetInt("retyped", 1);
  s.EndFrame();
  // Frame 2: a type change, a delete of an earlier frame's key, committed by Flush.
  s.SetString("retyped", "now a string");
  s.DeleteKey("int.neg");
  s.SetInt("int.neg", -2);
  s.SetString("later", "x");
  s.DeleteKey("later");
  s.Flush();
  // Frame 3: an ordinary end of frame.
  s.SetFloat("last", 3.25f);
  s.EndFrame();
}

}  // namespace

TEST_F(StoreTest, EndedFramesSurviveSigkill) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SettingsStore s;
    if (!s.Open(file)) _exit(3);
    WriteFrames(s);
    s.SetInt("unfinished.frame", 1);  // never ended: must not show up
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  SettingsStore expected;  // memory only: what the child's frames hold
  WriteFrames(expected);

  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.All(), expected.All());
  EXPECT_FALSE(s.HasKey("unfinished.frame"));
  EXPECT_FALSE(s.HasKey("doomed"));
  EXPECT_EQ(s.GetInt("int.min"), INT_MIN);
  EXPECT_EQ(s.GetInt("int.neg"), -2);
  EXPECT_EQ(s.GetString("retyped"), "now a string");
  EXPECT_EQ(s.GetString(""), "empty key");
  for (std::size_t i = 0; i < std::size(kFloatBits); ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.GetFloat("float." + std::to_string(i), 99)), kFloatBits[i]) << i;
  for (std::size_t i = 0; i < std::size(kStrings); ++i)
    EXPECT_EQ(s.GetString("string." + std::to_string(i), "<none>"), kStrings[i]) << i;
}

TEST_F(StoreTest, ReadingAnotherTypeAnswersTheDefault) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  s.SetInt("i", 5);
  s.SetFloat("f", 0.1f);
  s.SetString("s", "7");
  EXPECT_EQ(s.GetInt("i", -1), 5);
  EXPECT_EQ(s.GetFloat("i", 2.5f), 2.5f);
  EXPECT_EQ(s.GetString("i", "d"), "d");
  EXPECT_EQ(s.GetInt("f", -1), -1);
  EXPECT_EQ(s.GetString("f", "d"), "d");
  EXPECT_EQ(s.GetInt("s", -1), -1);
  EXPECT_EQ(s.GetFloat("s", 2.5f), 2.5f);
  EXPECT_EQ(s.GetInt("missing", -1), -1);
  EXPECT_EQ(s.GetInt("missing"), 0);
  for (const char* k : {"i", "f", "s"}) EXPECT_TRUE(s.HasKey(k));
  EXPECT_FALSE(s.HasKey("missing"));
  EXPECT_EQ(s.All(), (std::vector<SettingsStore::Entry>{
                         {"f", "float", "0.1"}, {"i", "int", "5"}, {"s", "string", "7"}}));
}

TEST_F(StoreTest, DeletesPersistAndCloseReturnsToAnEmptyMemoryStore) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_TRUE(fs::exists(file));  // folders created
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  s.SetInt("c", 3);
  s.EndFrame();
  s.DeleteKey("b");
  s.DeleteKey("never-there");
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.HasKey("a"));

  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.All(), (std::vector<SettingsStore::Entry>{{"a", "int", "1"}, {"c", "int", "3"}}));
  s.DeleteAll();
  s.SetString("after", "kept");  // written in the same frame as DeleteAll
  s.EndFrame();
  s.Close();

  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.All(), (std::vector<SettingsStore::Entry>{{"after", "string", "kept"}}));
}

TEST_F(StoreTest, OpeningAnotherFileCommitsThePreviousOne) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  s.SetInt("first", 1);  // no EndFrame
  std::string other = (dir / "other.sqlite").string();
  ASSERT_TRUE(s.Open(other));
  EXPECT_FALSE(s.HasKey("first"));
  EXPECT_EQ(s.File(), other);
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.GetInt("first"), 1);
}

TEST_F(StoreTest, WithoutOpenItWorksInMemoryAndWarnsOnce) {
  SettingsStore s;
  s.SetInt("x", 3);
  s.SetString("y", "z");
  s.EndFrame();
  EXPECT_EQ(s.GetInt("x"), 3);
  EXPECT_EQ(s.GetString("y"), "z");
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("x"));
  int warnings = 0;
  for (const auto& l : eng::Log::TakeLines()) warnings += l.find("memory only") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

namespace {
void WriteGarbage(const std::string& file) {
  std::ofstream(file, std::ios::binary) << std::string(4096, 'G');
}

void WriteForeignSchema(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE settings (a, b); INSERT INTO settings VALUES (1, 2);", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
}

void WriteTruncated(const std::string& file) {
  {
    SettingsStore s;
    s.Open(file);
    for (int i = 0; i < 300; ++i)
      s.SetString(std::string("k").append(std::to_string(i)), std::string(1000, 'v'));
    s.Close();  // checkpoints everything into the main file
  }
  fs::resize_file(file, fs::file_size(file) / 2);
}
}  // namespace

TEST_F(StoreTest, BadFilesAreMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    void (*make)(const std::string&);
  } cases[] = {
      {"garbage", WriteGarbage}, {"foreign schema", WriteForeignSchema}, {"truncated", WriteTruncated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "profile");
    fs::create_directories(dir / "profile");
    c.make(file);
    std::string before = ReadFile(file);
    eng::Log::TakeLines();

    SettingsStore s;
    EXPECT_TRUE(s.Open(file));
    EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "ERROR: settings:"));
    EXPECT_TRUE(s.All().empty());
    EXPECT_TRUE(ReadFile(file + ".corrupt") == before);  // moved untouched
    s.SetInt("fresh", 1);
    s.EndFrame();
    s.Close();
    ASSERT_TRUE(s.Open(file));
    EXPECT_EQ(s.GetInt("fresh"), 1);
  }
}

TEST_F(StoreTest, UnopenableFileIsLeftAloneAndTheStoreRunsInMemory) {
  fs::create_directories(file);  // a folder where the file should be
  SettingsStore s;
  EXPECT_FALSE(s.Open(file));
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "ERROR: settings: cannot open"));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_FALSE(fs::exists(file + ".corrupt"));
  EXPECT_FALSE(s.IsOpen());
  s.SetInt("x", 1);
  EXPECT_EQ(s.GetInt("x"), 1);
}
