// The profile's files as a hostile or broken disk leaves them: each thing that can stand at a name,
// opened the way the game opens its files, with the outcome it must give. Each open runs in a child
// process under an alarm, so a reader that blocks on a FIFO or reads /dev/zero without end fails
// the case instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/util/FileRead.h"
#include "engine/util/Log.h"

namespace fs = std::filesystem;
using eng::FileStatus;

namespace {

enum class Thing { Regular, Large, Missing, LinkLoop, Fifo, DevZero, Folder, Unsearchable, TooLong };

struct Profile {
  fs::path dir;
  fs::path file;  // where the thing stands
};

// Puts thing at dir/config/name (or, for the too-long row, under a name longer than PATH_MAX).
Profile Make(const fs::path& root, Thing thing) {
  Profile p{root, root / "config" / "remote-config.json"};
  fs::create_directories(root / "config");
  switch (thing) {
    case Thing::Regular:
      std::ofstream(p.file) << R"({"a":"1"})";
      break;
    case Thing::Large:
      std::ofstream(p.file) << std::string(5000, ' ');
      break;
    case Thing::Missing:
      break;
    case Thing::LinkLoop:
      fs::create_symlink(p.file.filename(), p.file);
      break;
    case Thing::Fifo:
      ::mkfifo(p.file.c_str(), 0644);
      break;
    case Thing::DevZero:
      fs::create_symlink("/dev/zero", p.file);
      break;
    case Thing::Folder:
      fs::create_directories(p.file);
      break;
    case Thing::Unsearchable:
      std::ofstream(p.file) << "{}";
      fs::permissions(root / "config", fs::perms::none);
      break;
    case Thing::TooLong:
      p.file = root / "config";
      for (int i = 0; i < 30; ++i) p.file /= std::string(200, 'd');
      p.file /= "remote-config.json";
      break;
  }
  return p;
}

// What the open answered in the child, or -1 when it did not return within the alarm.
int InChild(const std::function<int()>& open) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    ::_exit(open());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Row {
  const char* name;
  Thing thing;
  FileStatus read;  // what ReadRegularFile (cap 4096) answers
  bool writable;    // whether an append or a whole write may open it
};

const Row kRows[] = {
    {"a regular file", Thing::Regular, FileStatus::Ok, true},
    {"a file above the cap", Thing::Large, FileStatus::TooLarge, true},
    {"nothing", Thing::Missing, FileStatus::Missing, true},
    {"a link to itself", Thing::LinkLoop, FileStatus::Unreadable, false},
    {"a FIFO", Thing::Fifo, FileStatus::NotAFile, false},
    {"a link to /dev/zero", Thing::DevZero, FileStatus::NotAFile, false},
    {"a folder", Thing::Folder, FileStatus::NotAFile, false},
    {"a folder that cannot be searched", Thing::Unsearchable, FileStatus::Unreadable, false},
    {"a name longer than PATH_MAX", Thing::TooLong, FileStatus::Missing, false},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class HostileFile : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    if (GetParam().thing == Thing::Unsearchable && ::geteuid() == 0)
      GTEST_SKIP() << "root searches any folder, so permissions cannot make one unsearchable";
    root_ = fs::temp_directory_path() / ("tm_hostile_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    p_ = Make(root_, GetParam().thing);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "config", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  Profile p_;
};

TEST_P(HostileFile, ReadingTakesOnlyARegularFileUnderItsCap) {
  const Row& row = GetParam();
  int got = InChild([&] {
    eng::FileText t = eng::ReadRegularFile(p_.file, 4096);
    if (t.status == FileStatus::Ok && t.text != R"({"a":"1"})") return 100;
    if (t.status != FileStatus::Ok && (t.why.empty() || !t.text.empty())) return 101;
    return static_cast<int>(t.status);
  });
  EXPECT_EQ(got, static_cast<int>(row.read)) << "-1: the read blocked or ran without end";
}

TEST_P(HostileFile, AppendingAndWritingOpenOnlyARegularFile) {
  const Row& row = GetParam();
  for (auto open : {eng::OpenForAppend, eng::OpenForWrite}) {
    int got = InChild([&] {
      std::string why;
      std::FILE* f = open(p_.file, &why);
      if (!f) return why.empty() ? 101 : 0;
      bool wrote = std::fputs("line\n", f) >= 0;
      return std::fclose(f) == 0 && wrote ? 1 : 102;
    });
    EXPECT_EQ(got, row.writable ? 1 : 0) << "-1: the open blocked; 0: refused; 1: written";
  }
}

TEST_P(HostileFile, TheLogOpensOnlyARegularFile) {
  const Row& row = GetParam();
  int got = InChild([&] {
    eng::Log::SetStderrLevel(eng::LogLevel::Error);
    bool opened = eng::Log::OpenFile(p_.file);
    eng::Log::CloseFile();
    return opened ? 1 : 0;
  });
  EXPECT_EQ(got, row.writable ? 1 : 0) << "-1: the open blocked";
}

INSTANTIATE_TEST_SUITE_P(Profile, HostileFile, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

TEST(FileRead, AFileThatGrowsPastItsCapIsRefused) {
  // /proc files report size 0 to fstat and then give their bytes: the read itself stops at the cap.
  eng::FileText t = eng::ReadRegularFile("/proc/self/maps", 16);
  EXPECT_EQ(t.status, FileStatus::TooLarge) << t.why;
  EXPECT_TRUE(t.text.empty());
}

// What the game creates in a profile is the player's alone, whatever the umask lets through; what
// already stands keeps the mode the player gave it.
TEST(PrivateFiles, NewFoldersAndFilesAreThePlayersAlone) {
  const fs::path root = fs::temp_directory_path() / ("tm_private_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "kept");
  fs::permissions(root / "kept", fs::perms(0755));
  const mode_t old = ::umask(022);
  auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  std::error_code ec;
  EXPECT_TRUE(eng::CreatePrivateFolders(root / "kept" / "a" / "b", ec)) << ec.message();
  EXPECT_EQ(mode(root / "kept"), 0755u);
  EXPECT_EQ(mode(root / "kept" / "a"), 0700u);
  EXPECT_EQ(mode(root / "kept" / "a" / "b"), 0700u);
  EXPECT_TRUE(eng::CreatePrivateFolders(root / "kept" / "a", ec));  // already there

  // A file in the way is an error, not a folder made beside it.
  std::ofstream(root / "plain") << "x";
  EXPECT_FALSE(eng::CreatePrivateFolders(root / "plain", ec));
  EXPECT_FALSE(eng::CreatePrivateFolders(root / "plain" / "under", ec));

  EXPECT_TRUE(eng::CreatePrivateFile(root / "kept" / "a" / "store", nullptr));
  EXPECT_EQ(mode(root / "kept" / "a" / "store"), 0600u);
  fs::permissions(root / "plain", fs::perms(0644));
  EXPECT_TRUE(eng::CreatePrivateFile(root / "plain", nullptr));
  EXPECT_EQ(mode(root / "plain"), 0644u);
  // A dangling link is never followed to create its target.
  fs::create_symlink(root / "elsewhere", root / "link");
  eng::CreatePrivateFile(root / "link", nullptr);
  EXPECT_FALSE(fs::exists(root / "elsewhere"));

  std::FILE* f = eng::OpenForAppend(root / "kept" / "log", nullptr);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(mode(root / "kept" / "log"), 0600u);
  ::umask(old);
  fs::remove_all(root);
}

// An appended file keeps one older copy at its cap: the newest lines are in NAME, the ones before in
// NAME.1, nothing older, and the log rotates as it writes, not only when it opens.
TEST(PrivateFiles, AppendedFilesRotateAtTheirCap) {
  const fs::path root = fs::temp_directory_path() / ("tm_rotate_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path file = root / "events.jsonl";
  auto append = [&](const std::string& text) {
    std::FILE* f = eng::OpenForAppendRotating(file, 100, nullptr);
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  };
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  append(std::string(60, 'a'));
  append(std::string(60, 'b'));  // 60 < 100: still one file
  EXPECT_FALSE(fs::exists(root / "events.jsonl.1"));
  append("c");  // 120 >= 100: the full file becomes .1
  EXPECT_EQ(read(root / "events.jsonl.1"), std::string(60, 'a') + std::string(60, 'b'));
  EXPECT_EQ(read(file), "c");
  append(std::string(120, 'd'));
  append("e");  // the older .1 is replaced
  EXPECT_EQ(read(root / "events.jsonl.1"), "c" + std::string(120, 'd'));
  EXPECT_EQ(read(file), "e");

  const fs::path log = root / "game.log";
  int got = InChild([&] {
    eng::Log::SetStderrLevel(eng::LogLevel::Error);
    eng::Log::SetFileCap(400);
    if (!eng::Log::OpenFile(log)) return 0;
    for (int i = 0; i < 30; ++i) eng::Log::Info("line " + std::to_string(i) + std::string(40, '.'));
    eng::Log::CloseFile();
    return 1;
  });
  ASSERT_EQ(got, 1);
  EXPECT_LE(fs::file_size(log), 400u + 80u);
  EXPECT_LE(fs::file_size(root / "game.log.1"), 400u + 80u);
  EXPECT_NE(read(log).find("line 29"), std::string::npos);
  EXPECT_EQ(read(root / "game.log.1").find("line 0."), std::string::npos);  // older than one file: gone
  fs::remove_all(root);
}

}  // namespace
