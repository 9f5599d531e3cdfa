#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The per-app key-value settings store (int, float and string values under string keys).
//
// Reads come from an in-memory copy and never touch the disk. Writes update that copy and go into a
// SQLite transaction that EndFrame() (the frame loop calls it once per frame) or Flush() commits, so a
// frame's writes land together and are durable once the frame has ended: the database runs in WAL
// mode with synchronous=FULL, which also keeps committed frames across a power loss. SQL is only ever
// run through prepared statements with bound values.
//
// Reading a key stored with another type answers the default. Floats are stored as their bit
// pattern, so every float (NaN payloads, -0) reads back bit for bit.
//
// Until Open() the store lives in memory only (tests, headless tools) and warns once. Open() replaces
// the in-memory values with the file's. A file that is not a valid store (not a database, corrupt,
// foreign schema) is logged, moved aside to file + ".corrupt" and replaced by a fresh one. A file that
// cannot be opened for other reasons (locked, no permission, a folder) is left alone and the store
// runs in memory only; Open() then answers false. Close() commits and returns to an empty
// memory-only store.
class SettingsStore {
 public:
  struct Entry {
    std::string key;
    std::string type;   // "int", "float" or "string"
    std::string value;  // decimal int, shortest round-trip float text, or the string
    bool operator==(const Entry&) const = default;
  };

  static SettingsStore& Get();
  SettingsStore() = default;
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // syncFull=false uses synchronous=NORMAL: still durable when the process is killed, not on power loss.
  bool Open(const std::string& file, bool syncFull = true);
  // Opens Paths::SettingsFile().
  bool OpenDefault();
  void Close();
  bool IsOpen() const;
  std::string File() const;

  int GetInt(const std::string& key, int def = 0) const;
  void SetInt(const std::string& key, int value);
  float GetFloat(const std::string& key, float def = 0) const;
  void SetFloat(const std::string& key, float value);
  std::string GetString(const std::string& key, const std::string& def = "") const;
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Commits the writes so far, now.
  void Flush();
  // End of a frame: commits what the frame wrote.
  void EndFrame() { Flush(); }

  // Every entry, sorted by key.
  std::vector<Entry> All() const;

 private:
  using Value = std::variant<int, float, std::string>;

  void WarnMemoryOnce() const;
  void Put(const std::string& key, Value value);
  bool OpenAt(const std::string& file, bool syncFull, int* errorCode, std::string* error);
  int LoadAll(std::string* error);
  void CloseDb();
  bool Begin();
  bool Commit();
  bool WriteRow(const std::string& key, const Value& value);
  bool RewriteAll();
  void FlushLocked();
  void CloseLocked();
  void Failed(const char* what);

  mutable std::mutex mu_;
  std::unordered_map<std::string, Value> values_;
  std::string file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  bool inTxn_ = false;
  // A write or commit failed: the next Flush rewrites the whole table from memory.
  bool resync_ = false;
  mutable bool warnedMemory_ = false;
};

}  // namespace eng
