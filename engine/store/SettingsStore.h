#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/store/SettingsFrameLog.h"
#include "engine/store/SettingsStoreSql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The per-app key-value settings store (int, float and string values under string keys).
//
//   auto& s = SettingsStore::Get();
//   if (!s.Lock(file)) exit(3);   // another copy of the game plays this profile
//   s.Open(file);
//   s.SetInt("level", 3);          // memory now, the file at the end of the frame
//   if (!s.Flush()) ...            // false: not on disk (yet); it is kept and tried again
//
// Reads come from an in-memory copy and never touch the disk. Writes update that copy and are kept
// as changes; EndFrame() (the frame loop calls it once per frame) or Flush() commits the changes, and
// only those, in one SQLite transaction, so a frame's writes land together. The database runs in WAL
// mode with synchronous=FULL, which keeps committed frames across a power loss. The transaction is a
// writer thread's: the end of a frame writes its changes to the frame log beside the file (file +
// "-frames", one write into the system's cache, which a kill -9 of the game does not lose; the next
// opening commits what it holds) and hands them over, so a frame never waits for SQLite or the disk.
// Flush() waits: it answers once everything so far is committed and synced. Without threads (the
// browser build) or without a frame log, the commit is made on the frame, as it is while commits fail.
// SQL is only ever run through prepared statements with bound values.
//
// Failures: a commit that fails (a full disk, I/O errors) is rolled back, its changes are kept, and
// Flush() answers false. A commit that fails after the hand-over is one too: its changes are kept
// again, and the next EndFrame() (or the Flush() waiting for it) reports it. It is logged once with its
// cause, then again after 2, 4, 8… failures in a row; EndFrame() retries after 1, 2, 4… frames up to about a
// second apart, Flush() at once. Nothing written is lost while the game runs. A database file deleted or
// replaced while the game runs is noticed at the next commit (or within a second) and written again from
// memory; one that turns out damaged only when written (an index the check at opening does not read) is kept
// as file + ".corrupt" and replaced by a fresh file with every value in memory.
//
// One game per profile: Open() (or Lock() before it) holds an exclusive lock on file + ".lock". A
// second store on the same file, in this process or another, is refused without touching anything;
// lastOpenError() then says InUse. A lock file that cannot be opened and held (a folder, a symbolic
// link, no permission) refuses the profile the same way, as NoLock: without the lock nothing would
// keep a second copy out.
//
// Reading a key stored with another type answers the default. Floats are stored as their bit
// pattern, so every float (NaN payloads, -0) reads back bit for bit.
//
// Until Open() the store lives in memory only (tests, headless tools) and warns once. Open() replaces
// the in-memory values with the file's. A file that is not a valid store (corrupt pages, not a
// database, foreign schema) is salvaged: every row that can still be read goes into a fresh file, the
// damaged one is kept beside it as file + ".corrupt", and the keys that were lost are logged. A file
// that cannot be opened for other reasons (locked, no permission, a folder) is left alone and the
// store runs in memory only; Open() then answers false and so does every Flush() with unsaved
// writes. A file that can be read but not written (a read-only folder or disk) still gives its values:
// the stored game plays, lastOpenError() says ReadOnly, and nothing is saved. Close() commits and returns to
// an empty memory-only store, once the writer has committed all it was handed.
class SettingsStore {
 public:
  struct Entry {
    std::string key;
    std::string type;   // "int", "float" or "string"
    std::string value;  // decimal int, shortest round-trip float text, or the string
    bool operator==(const Entry&) const = default;
  };
  enum class OpenError { None, InUse, NoLock, ReadOnly, Unavailable };
  // Why the player's progress is not being saved, for the player to be told.
  enum class SaveProblem { None, ReadOnly, DiskFull, Failing };

  static SettingsStore& Get();
  SettingsStore() = default;
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Takes the profile's lock for file without opening it; false when another store holds it or the
  // lock file cannot be held.
  bool Lock(const std::string& file);
  // syncFull=false uses synchronous=NORMAL: still durable when the process is killed, not on power loss.
  bool Open(const std::string& file, bool syncFull = true);
  // Reads file's values without ever writing it, as Open() does with a profile it cannot write; true
  // when they were read. Every change then stays in memory.
  bool OpenReadOnly(const std::string& file);
  // Opens Paths::SettingsFile().
  bool OpenDefault();
  void Close();
  bool IsOpen() const;
  std::string File() const;
  OpenError lastOpenError() const;
  // The values came from a file that cannot be written.
  bool readOnly() const;
  // ReadOnly as above; DiskFull or Failing while commits fail (by a full disk or otherwise), Failing
  // too when Open() found no file to keep the values in.
  SaveProblem saveProblem() const;

  int GetInt(const std::string& key, int def = 0) const;
  void SetInt(const std::string& key, int value);
  float GetFloat(const std::string& key, float def = 0) const;
  void SetFloat(const std::string& key, float value);
  std::string GetString(const std::string& key, const std::string& def = "") const;
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Commits the changes so far, now, and waits for the writer. True when every write is on disk (or
  // the store is memory-only by choice, never opened).
  bool Flush();
  // End of a frame: hands what the frame wrote to the writer, or waits out the back-off after
  // failures.
  void EndFrame();
  // Writes not yet committed.
  std::size_t pendingCount() const;
  // Commits that failed in a row; 0 after a success.
  int failedCommits() const;
  // The synchronous level commits are made with (0 off, 1 normal, 2 full, 3 extra): the writer's
  // connection where it writes, the store's own otherwise; -1 when not open.
  int synchronous() const;

  // Every entry, sorted by key.
  std::vector<Entry> All() const;

 private:
  using Value = std::variant<int, float, std::string>;
  using Changes = settings_log::Changes;
  // Frames between checks that the file is still there while nothing is written.
  static constexpr std::uint64_t kCheckEvery = 60;

  // What the main thread and the writer share, under the writer's own mutex: the writer never takes
  // mu_, so the store can wait for it while holding mu_.
  struct Writer {
    std::thread thread;
    sqlite3* db = nullptr;  // the writer's own connection
    settings_sql::Statements st;
    std::mutex mu;
    std::condition_variable wake, done;
    std::vector<settings_log::Frame> queue;
    std::uint64_t appended = 0, resolved = 0;
    // The keys of frames whose commit failed, for the main thread to keep again.
    Changes failed;
    bool failedClear = false, stop = false;
    int code = 0, sysErrno = 0;
    std::string error;
  };

  void WarnMemoryOnce() const;
  void Put(const std::string& key, Value value);
  bool OpenAt(const std::string& file, bool syncFull, int* errorCode, std::string* error);
  bool LoadReadOnly(const std::string& file);
  int LoadAll(std::string* error);
  bool Salvage(const std::string& file, bool syncFull);
  bool LockLocked(const std::string& file);
  void Unlock();
  void CloseDb();
  bool WriteRow(const std::string& key, const Value& value);
  bool CommitPending(std::string* error, int* code);
  bool CommitLocked();
  bool FlushLocked();
  void ReplayFrameLog();
  bool StartWriter(bool syncFull);
  void StopWriter();
  void WriterLoop();
  void DrainWriter();
  bool HandOver();
  void TakeWriterResults();
  void CloseLocked();
  void CommitFailed(const std::string& error);
  bool FileReplaced();
  void Recreate(bool moveAside);

  mutable std::mutex mu_;
  std::unordered_map<std::string, Value> values_;
  // Changes since the last commit.
  Changes pending_;
  bool clearAll_ = false;
  std::string file_;
  bool syncFull_ = true;
  sqlite3* db_ = nullptr;
  settings_sql::Statements st_;
  // The file as it was opened, to notice it being deleted or replaced.
  std::uint64_t dev_ = 0, ino_ = 0;
  int lockFd_ = -1;
  std::string lockedFile_;
  OpenError openError_ = OpenError::None;
  // Open() was asked and failed: writes live in memory only and Flush() says so.
  bool openFailed_ = false;
  bool unsaved_ = false;
  bool readOnly_ = false;
  int failures_ = 0;
  int writerLevel_ = -1;
  settings_log::FrameLog log_;
  Writer writer_;
  int lastFailure_ = 0, lastErrno_ = 0;
  std::uint64_t frame_ = 0, retryFrame_ = 0, checkFrame_ = 0;
  mutable bool warnedMemory_ = false;
};

}  // namespace eng
