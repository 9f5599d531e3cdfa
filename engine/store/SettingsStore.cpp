#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/util/Log.h"
#include "engine/util/Paths.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";

const char* TypeName(std::size_t index) {
  static const char* names[] = {"int", "float", "string"};
  return names[index];
}

std::string FloatText(float f) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == 1)
    return std::bit_cast<std::uint32_t>(std::get<1>(a)) == std::bit_cast<std::uint32_t>(std::get<1>(b));
  return a == b;
}

// Errors that say the file itself is bad; anything else (locks, permissions, I/O) leaves it alone.
bool IsBadFile(int code) {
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
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool StepDone(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

}  // namespace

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

bool SettingsStore::OpenDefault() { return Open(Paths::SettingsFile().string()); }

bool SettingsStore::Open(const std::string& file, bool syncFull) {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();

  std::error_code ec;
  fs::path path(file);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) {
    Log::Error("settings: cannot create the folder of " + file + ": " + ec.message() +
               "; settings are kept in memory only");
    return false;
  }

  int code = SQLITE_OK;
  std::string error;
  if (OpenAt(file, syncFull, &code, &error)) return true;
  if (!IsBadFile(code)) {
    Log::Error("settings: cannot open " + file + " (" + error + "); settings are kept in memory only");
    return false;
  }

  Log::Error("settings: " + file + " is not a valid settings store (" + error + "); moving it to " + file +
             ".corrupt and starting afresh");
  fs::rename(file, file + ".corrupt", ec);
  if (ec) {
    Log::Error("settings: cannot move " + file + " aside: " + ec.message() +
               "; settings are kept in memory only");
    return false;
  }
  // The journal belongs to the bad file; it must not be replayed into the fresh one.
  std::error_code ignore;
  fs::rename(file + "-wal", file + ".corrupt-wal", ignore);
  fs::remove(file + "-shm", ignore);
  if (OpenAt(file, syncFull, &code, &error)) return true;
  Log::Error("settings: cannot create " + file + " (" + error + "); settings are kept in memory only");
  return false;
}

bool SettingsStore::OpenAt(const std::string& file, bool syncFull, int* code, std::string* error) {
  values_.clear();
  auto fail = [&](int rc, std::string what) {
    *code = rc;
    *error = std::move(what);
    if (db_) *error += std::string(": ") + sqlite3_errmsg(db_);
    CloseDb();
    return false;
  };
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);

  // Check before anything writes, so a bad file is moved aside exactly as it was found.
  std::string check;
  if ((rc = ExecSingle(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
  if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + check);
  std::string existing;
  rc = ExecSingle(db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'",
                  &existing);
  if (rc != SQLITE_OK) return fail(rc, "schema");
  if (existing != "0") {
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return fail(rc, "schema");
  }

  std::string mode;
  if ((rc = ExecSingle(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
  if (mode != "wal") Log::Warn("settings: " + file + " cannot use WAL (journal mode " + mode + ")");
  rc = ExecSingle(db_, syncFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr);
  if (rc != SQLITE_OK) return fail(rc, "synchronous");
  if ((rc = ExecSingle(db_, kSchema, nullptr)) != SQLITE_OK) return fail(rc, "create table");

  struct {
    sqlite3_stmt** st;
    const char* sql;
  } statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)"},
      {&delete_, "DELETE FROM settings WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM settings"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
  };
  for (auto& s : statements)
    if ((rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr)) != SQLITE_OK)
      return fail(rc, "prepare");
  std::string loadError;
  if ((rc = LoadAll(&loadError)) != SQLITE_OK) return fail(rc, "read: " + loadError);
  file_ = file;
  return true;
}

int SettingsStore::LoadAll(std::string* error) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return rc;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int col) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
    };
    std::string key = text(0), type = text(1);
    int vt = sqlite3_column_type(st, 2);
    sqlite3_int64 n = sqlite3_column_int64(st, 2);
    if (type == "int" && vt == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) {
      values_[key] = static_cast<int>(n);
    } else if (type == "float" && vt == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX) {
      values_[key] = std::bit_cast<float>(static_cast<std::uint32_t>(n));
    } else if (type == "string" && vt == SQLITE_TEXT) {
      values_[key] = text(2);
    } else {
      Log::Warn("settings: skipping unreadable entry \"" + key + "\" of type \"" + type + "\"");
    }
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) values_.clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SettingsStore::CloseDb() {
  for (sqlite3_stmt** st : {&upsert_, &delete_, &deleteAll_, &begin_, &commit_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  inTxn_ = false;
  resync_ = false;
  file_.clear();
}

void SettingsStore::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
}

void SettingsStore::CloseLocked() {
  if (db_) {
    FlushLocked();
    if (inTxn_) ExecSingle(db_, "ROLLBACK", nullptr);
  }
  CloseDb();
  values_.clear();
}

void SettingsStore::WarnMemoryOnce() const {
  if (db_ || warnedMemory_) return;
  warnedMemory_ = true;
  Log::Warn("settings: the store was used before it was opened; values are kept in memory only");
}

void SettingsStore::Failed(const char* what) {
  Log::Error(std::string("settings: ") + what + " failed: " + sqlite3_errmsg(db_) +
             "; the next frame writes every value again");
  resync_ = true;
  // Some errors roll the transaction back on their own.
  if (sqlite3_get_autocommit(db_)) inTxn_ = false;
}

bool SettingsStore::Begin() {
  if (inTxn_) return true;
  if (!StepDone(begin_)) return false;
  inTxn_ = true;
  return true;
}

bool SettingsStore::Commit() {
  if (!inTxn_) return true;
  if (!StepDone(commit_)) return false;
  inTxn_ = false;
  return true;
}

bool SettingsStore::WriteRow(const std::string& key, const Value& value) {
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text(upsert_, 2, TypeName(value.index()), -1, SQLITE_STATIC);
  switch (value.index()) {
    case 0:
      sqlite3_bind_int64(upsert_, 3, std::get<0>(value));
      break;
    case 1:
      sqlite3_bind_int64(upsert_, 3, std::bit_cast<std::uint32_t>(std::get<1>(value)));
      break;
    default: {
      const std::string& s = std::get<2>(value);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
  }
  return StepDone(upsert_);
}

bool SettingsStore::RewriteAll() {
  if (inTxn_ || !sqlite3_get_autocommit(db_)) ExecSingle(db_, "ROLLBACK", nullptr);
  inTxn_ = false;
  if (!Begin() || !StepDone(deleteAll_)) return false;
  for (const auto& [key, value] : values_)
    if (!WriteRow(key, value)) return false;
  return Commit();
}

void SettingsStore::FlushLocked() {
  if (!db_) return;
  if (resync_) {
    if (RewriteAll()) {
      resync_ = false;
      Log::Info("settings: every value written again after an earlier failure");
    } else {
      Failed("rewrite");
    }
    return;
  }
  if (!Commit()) Failed("commit");
}

void SettingsStore::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  FlushLocked();
}

void SettingsStore::Put(const std::string& key, Value value) {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
  // Screens often store the same record every frame; an unchanged value costs no SQL.
  if (it != values_.end() && SameValue(it->second, value)) return;
  Value& slot = values_[key];
  slot = std::move(value);
  if (!db_ || resync_) return;
  if (!Begin() || !WriteRow(key, slot)) Failed("write");
}

void SettingsStore::SetInt(const std::string& key, int value) { Put(key, value); }
void SettingsStore::SetFloat(const std::string& key, float value) { Put(key, value); }
void SettingsStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }

int SettingsStore::GetInt(const std::string& key, int def) const {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  auto it = values_.find(key);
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
  if (values_.erase(key) == 0 || !db_ || resync_) return;
  if (!Begin()) return Failed("delete");
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (!StepDone(delete_)) Failed("delete");
}

void SettingsStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(mu_);
  WarnMemoryOnce();
  values_.clear();
  if (!db_ || resync_) return;
  if (!Begin() || !StepDone(deleteAll_)) Failed("delete all");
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
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

}  // namespace eng
