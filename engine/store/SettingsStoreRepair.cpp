// Salvage and repair of a file that is not a valid store: it is read through a copy (padded when cut
// short, its table definition put back as the store made it), and every row that can still be read
// goes into a fresh file.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "engine/store/SettingsStore.h"
#include "engine/store/SettingsStoreSql.h"
#include "engine/util/Log.h"

namespace eng {
namespace fs = std::filesystem;
using namespace settings_sql;  // the table's reading, shared with the store

namespace settings_sql {

int TableShape(sqlite3* db, std::string* shape) {
  shape->clear();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('settings')", -1,
                              &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    *shape +=
        ColumnText(st, 0) + ":" + ColumnText(st, 1) + ":" + ColumnText(st, 2) + ":" + ColumnText(st, 3) + ";";
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc;
  *shape += "|";
  rc = sqlite3_prepare_v2(
      db,
      "SELECT type, name FROM sqlite_schema WHERE tbl_name = 'settings' COLLATE NOCASE ORDER BY type, name",
      -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) *shape += ColumnText(st, 0) + ":" + ColumnText(st, 1) + ";";
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace settings_sql

namespace {

// A file cut short (a full disk, a copy broken off) reads as malformed as a whole; padded with
// zeros to the size its header gives, every page that survived can be read again.
void PadToHeaderSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[100] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return;
  std::uint64_t page = (std::uint64_t{h[16]} << 8) | h[17];
  if (page == 1) page = 65536;
  std::uint64_t pages = (std::uint64_t{h[28]} << 24) | (std::uint64_t{h[29]} << 16) | (h[30] << 8) | h[31];
  std::error_code ec;
  std::uint64_t size = fs::file_size(file, ec);
  if (ec || page < 512 || (page & (page - 1)) != 0) return;
  std::uint64_t want = std::max((size + page - 1) / page * page, pages * page);
  // A header that claims far more than the file holds is itself damage: padding stays small.
  if (want > size && want <= std::max<std::uint64_t>(size * 4, std::uint64_t{16} << 20))
    fs::resize_file(file, want, ec);
}

// On the salvage copy only: a damaged table definition reads every row through the wrong columns, so
// it is put back as the store made it, and what else hangs on the table is dropped.
void RepairShape(const std::string& copy) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    std::string shape;
    if (TableShape(db, &shape) == SQLITE_OK && shape != kShape && shape != "|") {
      sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
      sqlite3_exec(db,
                   "PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_schema SET sql = 'CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, "
                   "type TEXT NOT NULL, value)' WHERE type = 'table' AND name = 'settings' COLLATE NOCASE;"
                   "DELETE FROM sqlite_schema WHERE tbl_name = 'settings' COLLATE NOCASE AND type <> 'table' "
                   "AND name <> 'sqlite_autoindex_settings_1';"
                   "PRAGMA writable_schema = OFF;",
                   nullptr, nullptr, nullptr);
    }
  }
  sqlite3_close(db);
}

}  // namespace

// Reads the rows of a damaged file in rowid order; where a page cannot be read, the scan jumps ahead in
// growing steps until it lands past it. Then the keys the index still knows tell what was lost.
bool SettingsStore::Salvage(const std::string& file, bool syncFull) {
  std::map<std::string, Value> rows;
  std::set<std::string> known;
  // What the count of lost entries rests on: the key index names every key only when it reads to its
  // end; without it, the pages the scan jumped over may have held keys nothing names any more.
  bool indexWhole = false;
  int unreadable = 0;
  // Read from a copy: opening the damaged file could replay its journal into it, and it is kept as found.
  const std::string copy = file + ".salvage";
  std::error_code ignore;
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ignore);
  fs::remove(copy + "-wal", ignore);
  fs::remove(copy + "-shm", ignore);
  if (fs::exists(file + "-wal", ignore)) fs::copy_file(file + "-wal", copy + "-wal", ignore);
  PadToHeaderSize(copy);
  RepairShape(copy);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* scan = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT rowid, key, type, value FROM settings WHERE rowid >= ?1 ORDER BY rowid",
                           -1, &scan, nullptr) == SQLITE_OK) {
      // A damaged tree may answer out of order or in circles: the scan only moves forward, and the
      // rows and jumps it spends are bounded.
      constexpr std::size_t kMaxRows = 1 << 20;
      constexpr int kMaxJumps = 10000;
      sqlite3_int64 next = INT64_MIN, step = 1;
      std::size_t seen = 0;
      bool done = false;
      for (int jumps = 0; !done && jumps < kMaxJumps && seen < kMaxRows; ++jumps) {
        sqlite3_bind_int64(scan, 1, next);
        int rc = SQLITE_DONE;
        bool moved = false;
        while (seen < kMaxRows && (rc = sqlite3_step(scan)) == SQLITE_ROW) {
          ++seen;
          sqlite3_int64 id = sqlite3_column_int64(scan, 0);
          if (id < next) continue;
          if (auto v = RowValue(scan, 2, 3)) rows[ColumnText(scan, 1)] = std::move(*v);
          moved = true;
          if (id == INT64_MAX) {
            done = true;
            break;
          }
          next = id + 1;
        }
        sqlite3_reset(scan);
        if (rc == SQLITE_DONE) break;
        ++unreadable;
        step = moved ? 1 : step * 2;
        if (next > INT64_MAX - step || step > (sqlite3_int64{1} << 40)) break;
        next += step;
      }
    }
    sqlite3_finalize(scan);
    sqlite3_stmt* keys = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM settings ORDER BY key", -1, &keys, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(keys)) == SQLITE_ROW) known.insert(ColumnText(keys, 0));
      indexWhole = rc == SQLITE_DONE;
    }
    sqlite3_finalize(keys);
  }
  sqlite3_close(db);
  for (const char* part : {"", "-wal", "-shm"}) fs::remove(copy + part, ignore);

  std::error_code ec;
  fs::rename(file, file + ".corrupt", ec);
  if (ec) {
    Log::Error("settings: cannot move " + file + " aside: " + ec.message() +
               "; settings are kept in memory only");
    return false;
  }
  // The journal belongs to the damaged file; it must not be replayed into the fresh one.
  fs::rename(file + "-wal", file + ".corrupt-wal", ignore);
  fs::remove(file + "-shm", ignore);
  int code = SQLITE_OK;
  std::string error;
  if (!OpenAt(file, syncFull, &code, &error)) {
    Log::Error("settings: cannot create " + file + " (" + error + "); settings are kept in memory only");
    return false;
  }
  std::string lost;
  std::size_t lostCount = 0;
  for (const auto& key : known)
    if (!rows.count(key) && lostCount++ < 50) lost += (lostCount > 1 ? ", \"" : "\"") + key + "\"";
  if (lostCount > 50) lost += " and " + std::to_string(lostCount - 50) + " more";
  for (auto& [key, value] : rows) {
    values_[key] = value;
    pending_[key] = std::move(value);
  }
  std::string note;
  if (!FlushLocked()) note = "; not yet written";
  std::string outcome;
  if (lostCount)
    outcome = "; lost " + std::to_string(lostCount) + (indexWhole ? "" : " or more") + ": " + lost;
  else if (rows.empty())
    outcome = "; nothing could be read";
  else if (indexWhole)
    outcome = "; no entry lost";
  else
    outcome =
        "; the key index is damaged too, so entries may be lost that cannot be named" +
        (unreadable ? " (" + std::to_string(unreadable) + " unreadable parts were skipped)" : std::string());
  Log::Error("settings: salvaged " + std::to_string(rows.size()) + " entries of the damaged " + file +
             " (kept as " + file + ".corrupt)" + note + outcome);
  return true;
}

}  // namespace eng
