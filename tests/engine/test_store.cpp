#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/store/SettingsFrameLog.h"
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
    // What the first half of a truncated file holds is read back; the others hold nothing readable.
    if (std::string(c.name) == "truncated") {
      EXPECT_GT(s.All().size(), 100u);
      for (auto& e : s.All()) EXPECT_EQ(e.value, std::string(1000, 'v')) << e.key;
    } else {
      EXPECT_TRUE(s.All().empty());
    }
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

namespace {

// What another connection reads from the file: the store's durability as the disk sees it.
std::map<std::string, std::string> OnDisk(const std::string& file) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

void Exec(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_busy_timeout(db, 2000);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Writes that make a file grow fail while this lives, as on a full disk (EFBIG instead of ENOSPC).
struct DiskFull {
  rlimit old{};
  explicit DiskFull(const std::string& file) {
    std::error_code ec;
    std::uintmax_t size = std::max(fs::file_size(file, ec), fs::file_size(file + "-wal", ec));
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    rlimit full{static_cast<rlim_t>(size), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
  }
  ~DiskFull() { setrlimit(RLIMIT_FSIZE, &old); }
};

// SQLite's disk while this lives: the syncs a store asks for can be held back (until Release()) or
// fail; the rest goes to the system's disk as before. Records whether the creating thread synced.
class SyncDisk {
 public:
  SyncDisk() : owner_(std::this_thread::get_id()) {
    self_ = this;
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "tm-sync-disk";
    vfs_.xOpen = Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SyncDisk() {
    Release();
    sqlite3_vfs_unregister(&vfs_);
    self_ = nullptr;
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mu_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      held_ = false;
    }
    cv_.notify_all();
  }
  void FailWith(int code) {
    std::lock_guard<std::mutex> lock(mu_);
    fail_ = code;
  }
  // Until a sync of another thread waits at the held disk; false after a few seconds.
  bool AwaitHeldSync() {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ > 0; });
  }
  int ownerSyncs() {
    std::lock_guard<std::mutex> lock(mu_);
    return ownerSyncs_;
  }

 private:
  // The system's file comes first in ours, so its own methods work on it unchanged.
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    int rc = self_->base_->xOpen(self_->base_, name, f, flags, out);
    if (rc != SQLITE_OK || !f->pMethods) return rc;
    // Journals and the database use different methods: each gets its copy.
    Methods* m = self_->methods_;
    while (m->real && m->real != f->pMethods) ++m;
    if (!m->real) {
      m->real = f->pMethods;
      m->ours = *f->pMethods;
      m->ours.xSync = Sync;
    }
    f->pMethods = &m->ours;
    return rc;
  }
  static int Sync(sqlite3_file* f, int flags) {
    SyncDisk& d = *self_;
    const Methods* m = d.methods_;
    while (&m->ours != f->pMethods) ++m;
    std::unique_lock<std::mutex> lock(d.mu_);
    if (std::this_thread::get_id() == d.owner_) {
      ++d.ownerSyncs_;
    } else {
      ++d.waiting_;
      d.cv_.notify_all();
      d.cv_.wait(lock, [&] { return !d.held_; });
      --d.waiting_;
    }
    if (d.fail_ != SQLITE_OK) return d.fail_;
    lock.unlock();
    return m->real->xSync(f, flags);
  }

  struct Methods {
    const sqlite3_io_methods* real = nullptr;
    sqlite3_io_methods ours{};
  };
  static inline SyncDisk* self_ = nullptr;
  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  Methods methods_[8];
  std::thread::id owner_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  int fail_ = SQLITE_OK;
  int waiting_ = 0, ownerSyncs_ = 0;
};

int CountLines(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

// The page numbers of the table's leaf pages (type 13) in a closed database file.
// Pages of one b-tree kind: 13 a table's leaves, 10 an index's leaves.
std::vector<std::size_t> PagesOfKind(const std::string& file, char kind) {
  std::string bytes = ReadFile(file);
  std::size_t page = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  std::vector<std::size_t> out;
  for (std::size_t p = 1; (p + 1) * page <= bytes.size(); ++p)
    if (bytes[p * page] == kind) out.push_back(p);
  return out;
}

std::vector<std::size_t> TableLeafPages(const std::string& file) { return PagesOfKind(file, 13); }

void Scribble(const std::string& file, std::size_t page) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(page * 4096));
  std::string junk(4096, '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace

// The frame loop commits at the end of every frame: another reader sees the frame's writes once the
// writer has committed them.
TEST_F(StoreTest, TheFrameLoopCommitsEveryFrameWithFullSync) {
  auto& s = SettingsStore::Get();
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.synchronous(), 2);  // FULL: committed frames survive a power loss
  s.SetInt("frame.1", 1);
  EXPECT_TRUE(OnDisk(file).empty());
  eng::Engine::Get().Step(eng::Engine::kFixedDt);
  // The frame handed everything to the writer; Flush() has nothing left to commit, only waits.
  EXPECT_EQ(s.pendingCount(), 0u);
  ASSERT_TRUE(s.Flush());
  EXPECT_EQ(OnDisk(file), (std::map<std::string, std::string>{{"frame.1", "1"}}));
  s.SetString("frame.2", "two");
  eng::Engine::Get().Step(eng::Engine::kFixedDt);
  EXPECT_EQ(s.pendingCount(), 0u);
  ASSERT_TRUE(s.Flush());
  EXPECT_EQ(OnDisk(file).at("frame.2"), "two");
  s.Close();

  // The journal is the write-ahead log, and NORMAL is used only when asked for.
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
  SettingsStore normal;
  ASSERT_TRUE(normal.Open(file, false));
  EXPECT_EQ(normal.synchronous(), 1);
}

// A commit that fails answers false, keeps its changes, is logged once with its cause and then ever
// more rarely, is retried with a growing pause, and lands once the disk has room again.
TEST_F(StoreTest, AFailedCommitIsAnsweredLoggedSparinglyAndRetriedWithNothingLost) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  s.SetInt("before", 1);
  ASSERT_TRUE(s.Flush());
  eng::Log::TakeLines();
  {
    DiskFull full(file);
    s.SetString("big", std::string(4 << 20, 'b'));
    s.SetInt("level", 7);
    s.DeleteKey("before");
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(s.pendingCount(), 3u);
    for (int i = 0; i < 300; ++i) s.EndFrame();
    // 300 frames: retries 1, 2, 4 … 64 frames apart, not 300 of them.
    EXPECT_GT(s.failedCommits(), 5);
    EXPECT_LT(s.failedCommits(), 15);
    auto lines = eng::Log::TakeLines();
    EXPECT_EQ(CountLines(lines, "saving to " + file + " failed ("), 1);
    EXPECT_LE(CountLines(lines, "saving still fails"), 4);
    EXPECT_EQ(s.GetInt("level"), 7);  // memory has it all along
  }
  for (int i = 0; i < 70; ++i) s.EndFrame();
  EXPECT_EQ(s.failedCommits(), 0);
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "nothing was lost"));
  auto disk = OnDisk(file);
  EXPECT_EQ(disk.at("level"), "7");
  EXPECT_EQ(disk.at("big").size(), std::size_t{4 << 20});
  EXPECT_EQ(disk.count("before"), 0u);
}

// The store writes its changes, never the whole table: a row it did not write survives its commits,
// failed ones included.
TEST_F(StoreTest, CommitsWriteOnlyWhatChanged) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  s.SetInt("mine", 1);
  ASSERT_TRUE(s.Flush());
  Exec(file, "INSERT INTO settings (key, type, value) VALUES ('theirs', 'int', 5)");
  {
    DiskFull full(file);
    s.SetString("mine", std::string(4 << 20, 'm'));
    EXPECT_FALSE(s.Flush());
  }
  EXPECT_TRUE(s.Flush());
  s.SetInt("mine", 2);
  EXPECT_TRUE(s.Flush());
  auto disk = OnDisk(file);
  EXPECT_EQ(disk.at("theirs"), "5");
  EXPECT_EQ(disk.at("mine"), "2");
}

// One game per profile: a second store on the file is refused and changes nothing.
TEST_F(StoreTest, ASecondCopyOnTheSameProfileIsRefusedAndChangesNothing) {
  SettingsStore first;
  ASSERT_TRUE(first.Open(file));
  first.SetInt("progress", 12);
  ASSERT_TRUE(first.Flush());
  std::string before = ReadFile(file);

  SettingsStore second;
  EXPECT_FALSE(second.Lock(file));
  EXPECT_FALSE(second.Open(file));
  EXPECT_EQ(second.lastOpenError(), SettingsStore::OpenError::InUse);
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "is in use by another copy of the game"));
  second.SetInt("progress", 0);
  EXPECT_FALSE(second.Flush());  // kept in memory only, and it says so
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(OnDisk(file).at("progress"), "12");

  first.Close();
  SettingsStore third;
  EXPECT_TRUE(third.Open(file));
  EXPECT_EQ(third.GetInt("progress"), 12);
}

// A lock file that cannot be held would let a second copy in unseen: the profile is refused as one in
// use is, the file is not created, and a later open, once the lock file is sound, reads it whole.
TEST_F(StoreTest, ALockFileThatCannotBeHeldRefusesTheProfile) {
  struct Case {
    const char* name;
    void (*make)(const std::string& lock);
  };
  const Case cases[] = {
      {"a folder", [](const std::string& lock) { fs::create_directories(lock); }},
      {"a dangling link", [](const std::string& lock) { fs::create_symlink(lock + ".gone", lock); }},
      {"a link to a file",
       [](const std::string& lock) {
         std::ofstream(lock + ".elsewhere").put('x');
         fs::create_symlink(lock + ".elsewhere", lock);
       }},
      {"a pipe", [](const std::string& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
      {"unwritable",
       [](const std::string& lock) {
         std::ofstream(lock).put('x');
         fs::permissions(lock, fs::perms::owner_read);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "unwritable" && geteuid() == 0) continue;  // root writes it anyway
    fs::remove_all(dir / "profile");
    fs::create_directories(dir / "profile");
    const std::string lock = file + ".lock";
    c.make(lock);
    SettingsStore s;
    EXPECT_FALSE(s.Lock(file));
    EXPECT_FALSE(s.Open(file));
    EXPECT_EQ(s.lastOpenError(), SettingsStore::OpenError::NoLock);
    EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "ERROR: settings: cannot lock " + lock));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(lock + ".gone"));
    s.SetInt("progress", 1);
    EXPECT_FALSE(s.Flush());

    fs::remove_all(lock);
    SettingsStore sound;
    EXPECT_TRUE(sound.Open(file));
    EXPECT_EQ(sound.lastOpenError(), SettingsStore::OpenError::None);
  }
}

// A profile that cannot be written still holds the player's game: its values are read, changes stay
// in memory, the file is never touched, and the store says why nothing is saved.
TEST_F(StoreTest, AProfileThatCannotBeWrittenPlaysItsStoredValuesReadOnly) {
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetInt("progress", 12);
    s.SetString("device", "abc");
    ASSERT_TRUE(s.Flush());
  }
  const std::string before = ReadFile(file);
  SettingsStore s;
  EXPECT_TRUE(s.OpenReadOnly(file));
  EXPECT_TRUE(s.readOnly());
  EXPECT_EQ(s.lastOpenError(), SettingsStore::OpenError::ReadOnly);
  EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::ReadOnly);
  EXPECT_EQ(s.GetInt("progress"), 12);
  EXPECT_EQ(s.GetString("device"), "abc");
  s.SetInt("progress", 13);
  EXPECT_EQ(s.GetInt("progress"), 13);
  EXPECT_FALSE(s.Flush());
  EXPECT_FALSE(AnyLineHas(eng::Log::TakeLines(), "used before it was opened"));
  s.Close();
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_FALSE(s.readOnly());
  // A second copy is kept out of a read-only profile as of any other.
  SettingsStore reader;
  ASSERT_TRUE(reader.OpenReadOnly(file));
  SettingsStore second;
  EXPECT_FALSE(second.OpenReadOnly(file));
  EXPECT_EQ(second.lastOpenError(), SettingsStore::OpenError::InUse);
}

// A full disk is told apart from other failures, and the problem ends with the next good commit.
TEST_F(StoreTest, AFullDiskIsTheSaveProblemUntilACommitSucceeds) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::None);
  s.SetInt("x", 1);
  ASSERT_TRUE(s.Flush());
  {
    DiskFull full(file);
    s.SetString("big", std::string(4 << 20, 'b'));
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::DiskFull);
  }
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::None);
}

// A database deleted under the running game is noticed and written again from memory, whether or
// not the game writes meanwhile.
TEST_F(StoreTest, ADatabaseDeletedWhileRunningIsWrittenAgain) {
  for (bool writes : {true, false}) {
    SCOPED_TRACE(writes);
    SettingsStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetInt("level", 4);
    s.SetString("wallet", "{\"cash\":3}");
    ASSERT_TRUE(s.Flush());
    for (const char* part : {"", "-wal", "-shm"}) fs::remove(file + part);
    if (writes) s.SetInt("later", 1);
    for (int i = 0; i < 61; ++i) s.EndFrame();
    EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "was deleted or replaced"));
    auto disk = OnDisk(file);
    EXPECT_EQ(disk.at("level"), "4");
    EXPECT_EQ(disk.at("wallet"), "{\"cash\":3}");
    EXPECT_EQ(disk.count("later"), writes ? 1u : 0u);
    s.Close();
    fs::remove_all(dir / "profile");
  }
}

// One damaged page costs the rows on it, not the whole store: the rest is salvaged into a fresh
// file, the damaged one kept beside it, the lost keys logged.
TEST_F(StoreTest, ADamagedPageIsSalvagedRowByRow) {
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetString("game_user_classic_tripleTile", R"({"classicLevel":3})");
    for (int i = 0; i < 400; ++i) s.SetString("row" + std::to_string(1000 + i), std::string(300, 'r'));
    s.Close();
  }
  auto leaves = TableLeafPages(file);
  ASSERT_GE(leaves.size(), 6u);
  Scribble(file, leaves[leaves.size() / 2]);
  std::string damaged = ReadFile(file);
  eng::Log::TakeLines();

  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  auto lines = eng::Log::TakeLines();
  EXPECT_EQ(s.GetString("game_user_classic_tripleTile"), R"({"classicLevel":3})");
  std::size_t kept = s.All().size();
  EXPECT_GT(kept, 300u);
  EXPECT_LT(kept, 401u);
  EXPECT_TRUE(AnyLineHas(lines, "salvaged " + std::to_string(kept) + " entries"));
  EXPECT_TRUE(AnyLineHas(lines, "lost " + std::to_string(401 - kept) + ": \"row"));
  EXPECT_EQ(ReadFile(file + ".corrupt"), damaged);
  // The fresh file holds what was salvaged.
  s.Close();
  EXPECT_EQ(OnDisk(file).size(), kept);
}

// With the key index damaged as well, nothing can name every key the file held: the message must not
// say that nothing was lost.
TEST_F(StoreTest, ALossThatCannotBeCountedIsNotCalledNone) {
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(file));
    for (int i = 0; i < 400; ++i) s.SetString("row" + std::to_string(1000 + i), std::string(300, 'r'));
    s.Close();
  }
  auto leaves = TableLeafPages(file);
  ASSERT_GE(leaves.size(), 6u);
  Scribble(file, leaves[leaves.size() / 2]);
  for (std::size_t p : PagesOfKind(file, 10)) Scribble(file, p);
  eng::Log::TakeLines();

  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  auto lines = eng::Log::TakeLines();
  EXPECT_LT(s.All().size(), 400u);
  EXPECT_FALSE(AnyLineHas(lines, "no entry lost"));
  EXPECT_TRUE(AnyLineHas(lines, "or more") || AnyLineHas(lines, "cannot be named"))
      << ::testing::PrintToString(lines);
  s.Close();
}

// Found by fuzzing: a file that passes the check at opening and reads whole, but whose index is
// damaged so that every write fails. Retrying would lose every change for good; the store moves it
// aside and writes everything it holds into a fresh file.
TEST_F(StoreTest, AFileDamagedOnlyForWritingIsReplacedWithEverythingInMemory) {
  fs::create_directories(dir / "profile");
  fs::copy_file(fs::path(TM_TEST_FIXTURES) / "store" / "damaged_on_write.sqlite", file);
  SettingsStore s;
  ASSERT_TRUE(s.Open(file, false));
  auto before = s.All();
  ASSERT_FALSE(before.empty());
  s.SetString("progress", "level 9");
  EXPECT_TRUE(s.Flush());
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "every value goes into a fresh file"));
  EXPECT_TRUE(fs::exists(file + ".corrupt"));
  s.SetInt("later", 1);
  EXPECT_TRUE(s.Flush());
  auto all = s.All();
  s.Close();
  SettingsStore again;
  ASSERT_TRUE(again.Open(file, false));
  EXPECT_EQ(again.All(), all);
  EXPECT_EQ(again.GetString("progress"), "level 9");
  EXPECT_EQ(again.All().size(), before.size() + 2);
}

// Found by fuzzing: a damaged table definition (or something hung on the table) still reads, but every
// write fails, so retrying would lose each change. Such a file is salvaged through the definition the
// store made, and the damaged one kept.
TEST_F(StoreTest, ATableDamagedForWritingIsSalvagedThroughItsOwnDefinition) {
  const char* damage[] = {
      ("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE settings (key TEXT PRIMARY "
       "KEY NOT NULL, type TE,T NOT NULL, value)' WHERE name = 'settings'; PRAGMA writable_schema = OFF;"),
      "CREATE TRIGGER no_writes BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no'); END;",
      "CREATE UNIQUE INDEX one_per_type ON settings (type);",
  };
  for (const char* sql : damage) {
    SCOPED_TRACE(sql);
    fs::remove_all(dir / "profile");
    {
      SettingsStore s;
      ASSERT_TRUE(s.Open(file));
      s.SetString("game_user_classic_tripleTile", R"({"classicLevel":7})");
      s.SetInt("volume", 3);
      s.Close();
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    {
      SettingsStore s;
      ASSERT_TRUE(s.Open(file));
      EXPECT_EQ(s.GetString("game_user_classic_tripleTile"), R"({"classicLevel":7})");
      EXPECT_EQ(s.GetInt("volume"), 3);
      s.SetInt("later", 1);
      EXPECT_TRUE(s.Flush());
    }
    EXPECT_TRUE(fs::exists(file + ".corrupt"));
    SettingsStore again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_EQ(again.GetInt("later"), 1);
    EXPECT_EQ(again.GetInt("volume"), 3);
  }
}

// Found by fuzzing: a header whose write-version byte is unknown makes SQLite open the file read-only,
// and no change would ever be saved again. The folder and file may be written, so it is damage: the
// rows are salvaged into a fresh file.
TEST_F(StoreTest, AHeaderThatMakesTheFileReadOnlyIsSalvaged) {
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetString("game_user_classic_tripleTile", R"({"classicLevel":2})");
    s.Close();
  }
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(18);
    f.put('\x21');
  }
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.GetString("game_user_classic_tripleTile"), R"({"classicLevel":2})");
  s.SetInt("later", 1);
  EXPECT_TRUE(s.Flush());
  s.Close();
  EXPECT_TRUE(fs::exists(file + ".corrupt"));
  EXPECT_EQ(OnDisk(file).at("later"), "1");
}

// The end of a frame hands its commit to the writer: the frame's thread never syncs, however long
// the disk takes, and Flush() answers only once the commit is synced.
TEST_F(StoreTest, AFrameNeverWaitsForTheSyncAndFlushDoes) {
  SyncDisk disk;
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.synchronous(), 2);
  s.SetInt("before", 1);
  ASSERT_TRUE(s.Flush());
  const int openingSyncs = disk.ownerSyncs();

  disk.Hold();
  s.SetInt("level", 5);
  s.EndFrame();
  EXPECT_EQ(disk.ownerSyncs(), openingSyncs);
  EXPECT_TRUE(disk.AwaitHeldSync());
  EXPECT_EQ(s.pendingCount(), 0u);
  for (int i = 0; i < 100; ++i) {
    s.SetInt("frame", i);
    s.EndFrame();
  }
  EXPECT_EQ(disk.ownerSyncs(), openingSyncs);

  auto flushed = std::async(std::launch::async, [&] { return s.Flush(); });
  EXPECT_EQ(flushed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  disk.Release();
  EXPECT_TRUE(flushed.get());
  EXPECT_EQ(OnDisk(file).at("frame"), "99");
}

// A commit that fails after the hand-over is answered and logged as a failed commit, keeps the
// changes it held, and they are written again once the disk syncs.
TEST_F(StoreTest, ASyncThatFailsAfterTheHandOverIsReportedAndWrittenAgain) {
  SyncDisk disk;
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  s.SetInt("before", 1);
  ASSERT_TRUE(s.Flush());
  eng::Log::TakeLines();

  disk.FailWith(SQLITE_IOERR_FSYNC);
  struct Case {
    const char* name;
    bool flush;  // through Flush(), else through the end of a frame
  };
  for (const Case c : {Case{"flush", true}, Case{"frame", false}}) {
    SCOPED_TRACE(c.name);
    s.SetInt(std::string("level.") + c.name, 7);
    if (c.flush) {
      EXPECT_FALSE(s.Flush());
    } else {
      s.EndFrame();  // commits and hands over
      ASSERT_FALSE(s.Flush());
    }
    EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::Failing);
    EXPECT_GE(s.pendingCount(), 1u);
    EXPECT_GE(s.failedCommits(), 1);
    EXPECT_EQ(s.GetInt(std::string("level.") + c.name), 7);
  }
  auto lines = eng::Log::TakeLines();
  EXPECT_EQ(CountLines(lines, "saving to " + file + " failed ("), 1);

  disk.FailWith(SQLITE_OK);
  for (int i = 0; i < 70; ++i) s.EndFrame();
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(s.failedCommits(), 0);
  EXPECT_EQ(s.saveProblem(), SettingsStore::SaveProblem::None);
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "nothing was lost"));
  s.Close();
  auto disk2 = OnDisk(file);
  EXPECT_EQ(disk2.at("level.flush"), "7");
  EXPECT_EQ(disk2.at("level.frame"), "7");
}

// Closing waits for the commit under way and leaves every frame in the file.
TEST_F(StoreTest, ClosingDrainsTheSyncUnderWay) {
  SyncDisk disk;
  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  ASSERT_TRUE(s.Flush());
  disk.Hold();
  s.SetString("wallet", "{\"cash\":3}");
  s.EndFrame();
  ASSERT_TRUE(disk.AwaitHeldSync());
  auto closed = std::async(std::launch::async, [&] { s.Close(); });
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  disk.Release();
  closed.get();
  EXPECT_FALSE(fs::exists(file + "-wal"));  // copied into the file and removed
  EXPECT_EQ(OnDisk(file).at("wallet"), "{\"cash\":3}");
}

// Killed while the writer's commit waits for the disk, the game loses nothing it was told is saved
// and no frame it ended: the frames are in the frame log, which the next opening commits.
TEST_F(StoreTest, AKillDuringAPendingSyncLosesNothingAcknowledged) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    SyncDisk disk;
    SettingsStore s;
    if (!s.Open(file)) _exit(3);
    s.SetString("acknowledged", "saved");
    if (!s.Flush()) _exit(4);
    disk.Hold();
    for (int i = 0; i < 50; ++i) {
      s.SetInt("frame." + std::to_string(i), i);
      s.SetString("payload", std::string(1000 + i, 'p'));
      s.EndFrame();
    }
    if (!disk.AwaitHeldSync()) _exit(5);
    s.SetInt("unfinished.frame", 1);  // never ended: must not show up
    if (write(ready[1], "k", 1) != 1) _exit(6);
    for (;;) pause();
  }
  close(ready[1]);
  char k = 0;
  const bool childReady = read(ready[0], &k, 1) == 1;
  close(ready[0]);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(childReady) << "child status " << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  SettingsStore s;
  ASSERT_TRUE(s.Open(file));
  EXPECT_EQ(s.GetString("acknowledged"), "saved");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(s.GetInt("frame." + std::to_string(i), -1), i) << i;
  EXPECT_EQ(s.GetString("payload").size(), 1049u);
  EXPECT_FALSE(s.HasKey("unfinished.frame"));
}

// The frame log gives back the frames whole and in order, and ends at the first one that is not: cut
// short by a kill, damaged, or an older run of frames left behind a restart.
TEST_F(StoreTest, TheFrameLogEndsAtTheFirstFrameThatIsNotWhole) {
  using eng::settings_log::Changes;
  using eng::settings_log::FrameLog;
  const std::string path = (dir / "settings.sqlite-frames").string();
  const Changes first{{"level", 4}, {"gone", std::nullopt}};
  const Changes second{{"wallet", std::string("{\"cash\":3}")}, {"volume", 0.5f}};
  const Changes third{{"level", 5}, {"键 with 'quotes'", std::string(3000, 'x')}};
  struct Case {
    const char* name;
    void (*spoil)(FrameLog& log, const std::string& path);
    std::vector<std::uint64_t> read;  // the frames read back, by number
  };
  const Case cases[] = {
      {"whole", [](FrameLog&, const std::string&) {}, {1, 2, 3}},
      {"the last cut short",
       [](FrameLog&, const std::string& p) { fs::resize_file(p, fs::file_size(p) - 3); },
       {1, 2}},
      {"a byte of the last changed",
       [](FrameLog&, const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(fs::file_size(p) - 100));
         f.put('?');
       },
       {1, 2}},
      {"restarted with a shorter frame",
       [](FrameLog& log, const std::string&) {
         log.Restart();
         log.Append(4, false, Changes{{"level", 6}});
       },
       {4}},
      {"restarted with a frame as long as the first: the older ones after it are not read",
       [](FrameLog& log, const std::string&) {
         log.Restart();
         log.Append(4, false, Changes{{"level", 7}, {"gone", std::nullopt}});
       },
       {4}},
      {"cleared", [](FrameLog& log, const std::string&) { log.Clear(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    FrameLog log;
    ASSERT_TRUE(log.Open(path));
    ASSERT_TRUE(log.Append(1, false, first));
    ASSERT_TRUE(log.Append(2, true, second));
    ASSERT_TRUE(log.Append(3, false, third));
    c.spoil(log, path);
    FrameLog again;
    ASSERT_TRUE(again.Open(path));
    auto frames = again.Read();
    std::vector<std::uint64_t> read(frames.size());
    std::transform(frames.begin(), frames.end(), read.begin(), [](const auto& f) { return f.seq; });
    EXPECT_EQ(read, c.read);
    if (read.size() == 3) {
      EXPECT_EQ(frames[0].changes, first);
      EXPECT_FALSE(frames[0].clearAll);
      EXPECT_EQ(frames[1].changes, second);
      EXPECT_TRUE(frames[1].clearAll);
      EXPECT_EQ(frames[2].changes, third);
    }
  }
}
