#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/store/SettingsStoreSql.h"
#include "engine/util/Compat.h"
#include "engine/util/FileRead.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "engine/util/Platform.h"

namespace eng {
namespace fs = std::filesystem;
using namespace settings_sql;  // the table's reading, shared with the repair

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";

// The index is that of the Value variant: 0 int, 1 float, 2 string. The same words go into the
// type column and RowValue compares against them, so reordering the variant or renaming a word
// makes existing rows unreadable.
const char* TypeName(std::size_t index) {
  static const char* names[] = {"int", "float", "string"};
  return names[index];
}

std::string FloatText(float f) {
  char buf[32];
  auto r = ToChars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == 1) return BitCast<std::uint32_t>(std::get<1>(a)) == BitCast<std::uint32_t>(std::get<1>(b));
  return a == b;
}

// Errors that say the file itself is bad; anything else (locks, permissions, I/O) leaves it alone.
bool IsBadFile(int code) {
  // The low byte is the primary result code; extended codes add detail above it.
  // SQLITE_CORRUPT_INDEX, for example, is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // a foreign table of the same name
    case SQLITE_MISMATCH:
      return true;
    default:
      return false;
  }
}

// Read-only though file and folder may be written: a damaged header says so, not the system.
bool ReadOnlyByContent(int code, const std::string& file) {
  if ((code & 0xff) != SQLITE_READONLY) return false;
  fs::path path(file);
  // A bare file name has no parent path, so the current directory is tested. The folder matters
  // because SQLite creates its journal files beside the database.
  std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  return ::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

// Device and inode together name a file independently of its path. When stat fails, the outputs
// keep their old contents.
bool Identity(const std::string& file, std::uint64_t* dev, std::uint64_t* ino) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  *dev = static_cast<std::uint64_t>(st.st_dev);
  *ino = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// Frames between retries after n failed commits in a row: 1, 2, 4 … 64 (about a second).
std::uint64_t RetryDelay(int n) { return std::uint64_t{1} << std::min(n - 1, 6); }

}  // namespace

namespace settings_sql {

// Runs a statement to its end and hands back the first column of the first row. Answer stays
// untouched when there is no row, becomes empty for NULL, and may be null when the caller needs no
// result. Success is reported as SQLITE_OK, not SQLITE_DONE.
int ExecSingle(sqlite3* db, const char* sql, std::string* answer) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    if (answer) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      *answer = t ? reinterpret_cast<const char*>(t) : "";
    }
    // Further rows are stepped through and dropped, so an error that appears after the first row
    // still reaches the caller.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs a prepared statement once and makes it ready for reuse. Clearing the bindings matters
// because text is bound as SQLITE_STATIC: otherwise the statement would keep pointers to strings
// the caller may free.
bool StepDone(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

std::optional<std::variant<int, float, std::string>> RowValue(sqlite3_stmt* st, int typeCol, int valueCol) {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, typeCol));
  std::string type = t ? t : "";
  int vt = sqlite3_column_type(st, valueCol);
  sqlite3_int64 n = sqlite3_column_int64(st, valueCol);
  if (type == "int" && vt == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
  if (type == "float" && vt == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX)
    return BitCast<float>(static_cast<std::uint32_t>(n));
  if (type == "string" && vt == SQLITE_TEXT) {
    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, valueCol));
    return std::string(v ? v : "", static_cast<std::size_t>(sqlite3_column_bytes(st, valueCol)));
  }
  return std::nullopt;
}

std::string ColumnText(sqlite3_stmt* st, int col) {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

int Prepare(sqlite3* db, Statements* st) {
  struct {
    sqlite3_stmt** st;
    const char* sql;
  } statements[] = {
      {&st->upsert, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)"},
      {&st->remove, "DELETE FROM settings WHERE key = ?1"},
      {&st->removeAll, "DELETE FROM settings"},
      {&st->begin, "BEGIN IMMEDIATE"},
      {&st->commit, "COMMIT"},
  };
  for (auto& s : statements)
    if (int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr); rc != SQLITE_OK)
      return rc;
  return SQLITE_OK;
}

void Finalize(Statements* st) {
  for (sqlite3_stmt** s : {&st->upsert, &st->remove, &st->removeAll, &st->begin, &st->commit}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

bool WriteChanges(
    Statements& st, bool clearAll,
    const std::map<std::string, std::optional<std::variant<int, float, std::string>>>& changes) {
  if (clearAll && !StepDone(st.removeAll)) return false;
  for (const auto& [key, value] : changes) {
    if (!value) {
      sqlite3_bind_text(st.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (!StepDone(st.remove)) return false;
      continue;
    }
    sqlite3_bind_text(st.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(st.upsert, 2, TypeName(value->index()), -1, SQLITE_STATIC);
    switch (value->index()) {
      case 0:
        sqlite3_bind_int64(st.upsert, 3, std::get<0>(*value));
        break;
      case 1:
        sqlite3_bind_int64(st.upsert, 3, BitCast<std::uint32_t>(std::get<1>(*value)));
        break;
      default: {
        const std::string& v = std::get<2>(*value);
        sqlite3_bind_text(st.upsert, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      }
    }
    if (!StepDone(st.upsert)) return false;
  }
  return true;
}

}  // namespace settings_sql

// Built on first use and destroyed at program exit, where the destructor's Close makes a last
// attempt to commit.
SettingsStore& SettingsStore::Get() {
  static SettingsStore shared;
  return shared;
}

SettingsStore::~SettingsStore() { Close(); }

bool SettingsStore::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return db_ != nullptr;
}

std::string SettingsStore::File() const {
  std::lock_guard<std::mutex> lock(mu_);
  return file_;
}

SettingsStore::OpenError SettingsStore::lastOpenError() const {
  std::lock_guard<std::mutex> lock(mu_);
  return openError_;
}

bool SettingsStore::OpenDefault() { return Open(Paths::SettingsFile().string()); }

bool SettingsStore::Lock(const std::string& file) {
  std::lock_guard<std::mutex> lock(mu_);
  return LockLocked(file);
}

bool SettingsStore::LockLocked(const std::string& file) {
  if (lockFd_ >= 0 && lockedFile_ == file) return true;
  Unlock();
  std::error_code ec;
  fs::path path(file);
  if (path.has_parent_path()) CreatePrivateFolders(path.parent_path(), ec);
  // Without the lock a second copy could play the profile too and one's writes would be lost, so a
  // lock file that cannot be held (a folder, a link, no permission) refuses the profile as one in use
  // does. A link is not followed: a dangling one would create its target wherever it points.
  const std::string lockFile = file + ".lock";
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  // On a read-only disk no copy can write the profile; a lock file already there is held for reading.
  if (fd < 0 && errno == EROFS) {
    fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // None there, and none can be made: no copy can write this disk, so there is nothing to lose by
    // playing its stored game unlocked. Open then finds the file cannot be written and plays it read-only.
    if (fd < 0 && errno == ENOENT) {
      Log::Warn("settings: " + file + " is on a read-only disk with no lock file; it is read unlocked");
      return true;
    }
  }
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string why =
        fd < 0 ? std::error_code(errno, std::generic_category()).message() : "not a regular file";
    if (fd >= 0) ::close(fd);
    openError_ = OpenError::NoLock;
    Log::Error("settings: cannot lock " + lockFile + " (" + why + "); the profile is not opened");
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    openError_ = OpenError::InUse;
    Log::Error("settings: " + file + " is in use by another copy of the game");
    return false;
  }
  lockFd_ = fd;
  lockedFile_ = file;
  return true;
}

void SettingsStore::Unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
  lockFd_ = -1;
  lockedFile_.clear();
}

bool SettingsStore::Open(const std::string& file, bool syncFull) {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
  openError_ = OpenError::None;
  openFailed_ = true;  // until the file is open
  if (!LockLocked(file)) return false;
  auto unavailable = [&] {
    openError_ = OpenError::Unavailable;
    return false;
  };

  std::error_code ec;
  fs::path path(file);
  if (path.has_parent_path()) CreatePrivateFolders(path.parent_path(), ec);
  if (ec) {
    Log::Error("settings: cannot create the folder of " + file + ": " + ec.message() +
               "; settings are kept in memory only");
    return unavailable();
  }

  // SQLite would create the file with 0644; made here first, it and its journal stay the player's.
  // Where it cannot be made, opening says why.
  CreatePrivateFile(path, nullptr);
  int code = SQLITE_OK;
  std::string error;
  if (OpenAt(file, syncFull, &code, &error)) {
    ReplayFrameLog();
    return true;
  }
  if (!IsBadFile(code) && !ReadOnlyByContent(code, file)) {
    // A profile that can be read but not written (a read-only folder or disk) still holds the
    // player's game: it plays from the stored values, and nothing is saved.
    if (fs::is_regular_file(file, ec) && LoadReadOnly(file)) {
      Log::Error("settings: " + file + " cannot be written (" + error +
                 "); the stored game plays and nothing of it is saved");
      return false;
    }
    Log::Error("settings: cannot open " + file + " (" + error + "); settings are kept in memory only");
    return unavailable();
  }
  Log::Error("settings: " + file + " is damaged (" + error +
             "); salvaging what can be read into a fresh file");
  if (!Salvage(file, syncFull)) return unavailable();
  ReplayFrameLog();
  return true;
}

bool SettingsStore::OpenReadOnly(const std::string& file) {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
  openError_ = OpenError::None;
  openFailed_ = true;
  if (!LockLocked(file)) return false;
  if (LoadReadOnly(file)) return true;
  openError_ = OpenError::Unavailable;
  return false;
}

// The values of file through a connection that never writes; the store then keeps every change in
// memory. A WAL file the folder cannot give its shared memory is read as it lies on disk.
bool SettingsStore::LoadReadOnly(const std::string& file) {
  std::error_code ec;
  fs::path whole = fs::absolute(file, ec);
  if (ec) whole = file;
  std::string uri = "file:";
  for (char c : whole.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += hex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  for (const std::string& name : {uri + "?mode=ro", uri + "?immutable=1"}) {
    values_.clear();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      std::string check, error;
      bool ok = ExecSingle(db_, "PRAGMA quick_check", &check) == SQLITE_OK && check == "ok" &&
                LoadAll(&error) == SQLITE_OK;
      sqlite3_close(db_);
      db_ = nullptr;
      if (ok) {
        readOnly_ = true;
        openError_ = OpenError::ReadOnly;
        return true;
      }
    } else {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  values_.clear();
  return false;
}

bool SettingsStore::readOnly() const {
  std::lock_guard<std::mutex> lock(mu_);
  return readOnly_;
}

SettingsStore::SaveProblem SettingsStore::saveProblem() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (readOnly_) return SaveProblem::ReadOnly;
  if (failures_ > 0) {
    // A write past the disk's room or a file size limit may come back as an I/O error.
    const bool full = (lastFailure_ & 0xff) == SQLITE_FULL || lastErrno_ == ENOSPC || lastErrno_ == EDQUOT ||
                      lastErrno_ == EFBIG;
    return full ? SaveProblem::DiskFull : SaveProblem::Failing;
  }
  if (openFailed_) return SaveProblem::Failing;
  return SaveProblem::None;
}

bool SettingsStore::OpenAt(const std::string& file, bool syncFull, int* code, std::string* error) {
  values_.clear();
  auto fail = [&](int rc, std::string what) {
    *code = rc;
    *error = std::move(what);
    if (db_ && sqlite3_errcode(db_) != SQLITE_OK) *error += std::string(": ") + sqlite3_errmsg(db_);
    CloseDb();
    return false;
  };
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);

  // Check before anything writes, so a bad file is kept exactly as it was found.
  std::string check;
  if ((rc = ExecSingle(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
  if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + check);
  std::string existing;
  rc = ExecSingle(
      db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings' COLLATE NOCASE",
      &existing);
  if (rc != SQLITE_OK) return fail(rc, "schema");
  if (existing != "0") {
    std::string shape;
    if ((rc = TableShape(db_, &shape)) != SQLITE_OK) return fail(rc, "schema");
    if (shape != kShape) return fail(SQLITE_CORRUPT, "schema: the settings table reads as " + shape);
  }

  std::string mode;
  if ((rc = ExecSingle(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
  if (mode != "wal") Log::Warn("settings: " + file + " cannot use WAL (journal mode " + mode + ")");
  rc = ExecSingle(db_, syncFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr);
  if (rc != SQLITE_OK) return fail(rc, "synchronous");
  if ((rc = ExecSingle(db_, kSchema, nullptr)) != SQLITE_OK) return fail(rc, "create table");

  if ((rc = Prepare(db_, &st_)) != SQLITE_OK) return fail(rc, "prepare");
  std::string loadError;
  if ((rc = LoadAll(&loadError)) != SQLITE_OK) return fail(rc, "read: " + loadError);
  file_ = file;
  syncFull_ = syncFull;
  Identity(file, &dev_, &ino_);
  openFailed_ = false;
  checkFrame_ = frame_ + kCheckEvery;
  if (mode == "wal") StartWriter(syncFull);
  return true;
}

// Fills values_ from the table. A row whose type and value disagree is skipped with a warning and
// stays in the file, while a read error fails the whole load.
int SettingsStore::LoadAll(std::string* error) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return rc;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string key = ColumnText(st, 0);
    if (auto v = RowValue(st, 1, 2))
      values_[key] = std::move(*v);
    else
      Log::Warn("settings: skipping unreadable entry \"" + key + "\" of type \"" + ColumnText(st, 1) + "\"");
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  // A half-read table must not pass for the complete set of settings.
  if (rc != SQLITE_DONE) values_.clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SettingsStore::CloseDb() {
  StopWriter();
  Finalize(&st_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  file_.clear();
}

void SettingsStore::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
}

void SettingsStore::CloseLocked() {
  // A log whose frames could not all be committed is kept for the next opening.
  if (db_ && FlushLocked()) log_.Clear();
  log_.Close();
  CloseDb();
  Unlock();
  values_.clear();
  pending_.clear();
  clearAll_ = false;
  openFailed_ = unsaved_ = readOnly_ = false;
  failures_ = 0;
}

void SettingsStore::WarnMemoryOnce() const {
  if (db_ || readOnly_ || warnedMemory_) return;
  warnedMemory_ = true;
  Log::Warn("settings: the store was used before it was opened; values are kept in memory only");
}

// One transaction with exactly the changes; on failure it is rolled back and the changes stay.
bool SettingsStore::CommitPending(std::string* error, int* code) {
  auto fail = [&](const char* what) {
    *error = std::string(what) + ": " + sqlite3_errmsg(db_);
    *code = sqlite3_extended_errcode(db_);
    lastErrno_ = sqlite3_system_errno(db_);
    if (!sqlite3_get_autocommit(db_)) ExecSingle(db_, "ROLLBACK", nullptr);
    return false;
  };
  if (!sqlite3_get_autocommit(db_)) ExecSingle(db_, "ROLLBACK", nullptr);
  if (!StepDone(st_.begin)) return fail("begin");
  if (!WriteChanges(st_, clearAll_, pending_)) return fail("write");
  if (!StepDone(st_.commit)) return fail("commit");
  return true;
}

void SettingsStore::CommitFailed(const std::string& error) {
  // Raised before RetryDelay is called, which shifts by n - 1 and so needs n of at least 1. A
  // third failure at frame 100 waits 4 frames, until 104; from the seventh on the wait is 64.
  ++failures_;
  retryFrame_ = frame_ + RetryDelay(failures_);
  // Once with the cause, then ever more rarely: a full disk must not flood the log.
  if (failures_ == 1)
    Log::Error("settings: saving to " + file_ + " failed (" + error + "); " +
               std::to_string(pending_.size()) + " changes are kept and tried again");
  else if ((failures_ & (failures_ - 1)) == 0)
    Log::Error("settings: saving still fails after " + std::to_string(failures_) + " tries (" + error + ")");
}

// A deleted file can still be written through the open descriptor, so SQLite may report success
// for data that no path leads to. Comparing the identity behind the path reveals this; a failing
// stat counts as replaced.
bool SettingsStore::FileReplaced() {
  std::uint64_t dev = 0, ino = 0;
  return !Identity(file_, &dev, &ino) || dev != dev_ || ino != ino_;
}

// A fresh file gets every value in memory: the old one went away under the game, or turned out
// damaged in a way the check at opening does not see (moveAside keeps it as file + ".corrupt").
void SettingsStore::Recreate(bool moveAside) {
  std::string file = file_;
  CloseDb();
  auto keep = std::move(values_);
  log_.Clear();  // every value goes into the fresh file from memory
  std::error_code ignore;
  if (moveAside) {
    fs::rename(file, file + ".corrupt", ignore);
    fs::rename(file + "-wal", file + ".corrupt-wal", ignore);
  }
  fs::remove(file + "-wal", ignore);
  fs::remove(file + "-shm", ignore);
  int code = SQLITE_OK;
  std::string error;
  if (!OpenAt(file, syncFull_, &code, &error)) {
    Log::Error("settings: cannot create " + file + " again (" + error +
               "); settings are kept in memory only");
    openFailed_ = unsaved_ = true;
    values_ = std::move(keep);
    pending_.clear();
    return;
  }
  for (auto& [key, value] : values_)
    if (!keep.count(key)) pending_[key] = std::nullopt;
  values_ = std::move(keep);
  for (auto& [key, value] : values_) pending_[key] = value;
}

// Commits on the calling thread, after everything handed to the writer, so the order holds.
bool SettingsStore::CommitLocked() {
  if (!db_) return !openFailed_ || !unsaved_;
  DrainWriter();
  TakeWriterResults();
  if (FileReplaced()) {
    Log::Error("settings: " + file_ +
               " was deleted or replaced while the game ran; writing every value again");
    Recreate(false);
    if (!db_) return false;
  }
  checkFrame_ = frame_ + kCheckEvery;
  if (pending_.empty() && !clearAll_) return true;
  std::string error;
  int code = SQLITE_OK;
  bool ok = CommitPending(&error, &code);
  if (!ok && ((IsBadFile(code) && (code & 0xff) != SQLITE_ERROR) || ReadOnlyByContent(code, file_))) {
    // Retrying could never succeed, and every later change would be lost with it.
    Log::Error("settings: " + file_ + " is damaged (" + error + "); kept as " + file_ +
               ".corrupt, every value goes into a fresh file");
    Recreate(true);
    if (!db_) return false;
    ok = CommitPending(&error, &code);
  }
  if (!ok) {
    lastFailure_ = code;
    CommitFailed(error);
    return false;
  }
  if (failures_ > 0)
    Log::Info("settings: saved again after " + std::to_string(failures_) + " failed tries; nothing was lost");
  failures_ = 0;
  pending_.clear();
  clearAll_ = false;
  // Committed past the log: what it holds must not be committed over this again.
  log_.Clear();
  return true;
}

// Hands the changes over and waits for the writer's commit; on the calling thread where there is no
// writer or commits fail.
bool SettingsStore::FlushLocked() {
  TakeWriterResults();
  if (failures_ > 0 || !HandOver()) return CommitLocked();
  DrainWriter();
  TakeWriterResults();
  // A file found damaged only by writing is replaced at once, as a commit on the spot does.
  const bool damaged = (IsBadFile(lastFailure_) && (lastFailure_ & 0xff) != SQLITE_ERROR) ||
                       ReadOnlyByContent(lastFailure_, file_);
  if (failures_ > 0 && damaged) return CommitLocked();
  return failures_ == 0 && pending_.empty() && !clearAll_;
}

bool SettingsStore::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  return FlushLocked();
}

void SettingsStore::EndFrame() {
  std::lock_guard<std::mutex> lock(mu_);
  ++frame_;
  if (!db_) return;
  TakeWriterResults();
  if (failures_ > 0 && frame_ < retryFrame_) return;
  if (pending_.empty() && !clearAll_ && frame_ < checkFrame_) return;
  if (failures_ == 0 && HandOver()) return;
  CommitLocked();
}

std::size_t SettingsStore::pendingCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  // A pending DeleteAll counts as one, and a key changed several times counts once: DeleteAll
  // followed by writes to two keys gives 3.
  return pending_.size() + (clearAll_ ? 1 : 0);
}

int SettingsStore::failedCommits() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failures_;
}

int SettingsStore::synchronous() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!db_) return -1;
  if (writer_.thread.joinable()) return writerLevel_;
  std::string level;
  if (ExecSingle(db_, "PRAGMA synchronous", &level) != SQLITE_OK) return -1;
  return std::atoi(level.c_str());
}

// The shared path of the setters. Several writes to a key between commits overwrite one entry in
// pending_, so the last value is what reaches the file. Storing another type under an existing key
// counts as a change and replaces it.
void SettingsStore::Put(const std::string& key, Value value) {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
  // Screens often store the same record every frame; an unchanged value costs nothing.
  if (it != values_.end() && SameValue(it->second, value)) return;
  // Changes are queued only for an open database. In memory-only use pending_ would grow with no
  // commit to empty it.
  if (db_) pending_[key] = value;
  if (openFailed_) unsaved_ = true;
  values_[key] = std::move(value);
}

void SettingsStore::SetInt(const std::string& key, int value) { Put(key, value); }
void SettingsStore::SetFloat(const std::string& key, float value) { Put(key, value); }
void SettingsStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }

int SettingsStore::GetInt(const std::string& key, int def) const {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
  // The type is tested before std::get, which throws when the variant holds another alternative.
  return it != values_.end() && it->second.index() == 0 ? std::get<0>(it->second) : def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
  return it != values_.end() && it->second.index() == 1 ? std::get<1>(it->second) : def;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
  return it != values_.end() && it->second.index() == 2 ? std::get<2>(it->second) : def;
}

bool SettingsStore::HasKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  return values_.count(key) != 0;
}

void SettingsStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  // Deleting an absent key queues nothing and so causes no transaction.
  if (values_.erase(key) == 0) return;
  if (db_) pending_[key] = std::nullopt;
  if (openFailed_) unsaved_ = true;
}

void SettingsStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  values_.clear();
  // Earlier changes are made pointless by the wipe, and CommitPending runs the wipe first, so an
  // older write left here would bring its key back.
  pending_.clear();
  if (db_) clearAll_ = true;
  if (openFailed_) unsaved_ = true;
}
std::vector<SettingsStore::Entry> SettingsStore::All() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    Entry e{key, TypeName(value.index()), {}};
    switch (value.index()) {
      case 0:
        e.value = std::to_string(std::get<0>(value));
        break;
      case 1:
        e.value = FloatText(std::get<1>(value));
        break;
      default:
        e.value = std::get<2>(value);
    }
    out.push_back(std::move(e));
  }
  // values_ is an unordered map; sorting gives the same order on each call for the same keys.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

}  // namespace eng
