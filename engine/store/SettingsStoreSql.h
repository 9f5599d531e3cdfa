#pragma once
// Private to the settings store: how SettingsStore.cpp, its writer (SettingsStoreWriter.cpp) and its
// repair (SettingsStoreRepair.cpp) read and write the settings table through SQLite. Everyone else
// goes through SettingsStore.h.
//
// Each call works on the connection or statement it is given and keeps no state; errors come back as
// SQLite result codes, or as none for a row the store cannot read.
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace eng::settings_sql {

// What a settings table made by the store's schema looks like: its columns, then everything hanging
// on it. A damaged schema can still read (a renamed column, a stray trigger or index) while every
// write fails.
inline constexpr const char* kShape =
    "key:TEXT:1:1;type:TEXT:1:0;value::0:0;|index:sqlite_autoindex_settings_1;table:settings;";

// Runs one statement to its end; its first row's first column goes to answer. A SQLite result code.
int ExecSingle(sqlite3* db, const char* sql, std::string* answer);
// Steps a prepared statement once and resets it: true when it is done.
bool StepDone(sqlite3_stmt* st);

// The statements a connection writes the table with.
struct Statements {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
};
int Prepare(sqlite3* db, Statements* st);
void Finalize(Statements* st);
// Writes changes inside the transaction begun: false at the first statement that fails.
bool WriteChanges(Statements& st, bool clearAll,
                  const std::map<std::string, std::optional<std::variant<int, float, std::string>>>& changes);

// The table's columns, then what hangs on it, spelled as kShape is.
int TableShape(sqlite3* db, std::string* shape);

// The value of a row as the store reads it; none when the type and the value do not agree.
std::optional<std::variant<int, float, std::string>> RowValue(sqlite3_stmt* st, int typeCol, int valueCol);

// A text column's bytes, embedded zeros included; empty for NULL.
std::string ColumnText(sqlite3_stmt* st, int col);

}  // namespace eng::settings_sql
