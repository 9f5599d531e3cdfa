// The settings store's writer thread: the frames handed over at their end are committed on a
// connection of its own, in order, several in one transaction when it falls behind; the frame log
// keeps them across a kill meanwhile.
#include <sqlite3.h>

#include <cstdlib>
#include <utility>

#include "engine/store/SettingsStore.h"
#include "engine/util/Log.h"
#include "engine/util/Platform.h"

namespace eng {
using namespace settings_sql;  // the table's writing, shared with the store

// The frames a killed game ended but did not see committed: they go into memory as its last changes
// and are committed with the next frame.
void SettingsStore::ReplayFrameLog() {
  if (!kHaveThreads || !db_ || !log_.Open(file_ + "-frames")) return;
  const std::vector<settings_log::Frame> frames = log_.Read();
  for (const settings_log::Frame& f : frames) {
    if (f.clearAll) {
      values_.clear();
      pending_.clear();
      clearAll_ = true;
    }
    for (const auto& [key, value] : f.changes) {
      if (value)
        values_[key] = *value;
      else
        values_.erase(key);
      pending_[key] = value;
    }
  }
  if (!frames.empty())
    Log::Info("settings: " + std::to_string(frames.size()) +
              " frames ended before the game stopped are saved now");
}

// A connection of the writer's own with the durability asked for; without it (or without threads)
// every commit is made on the frame.
bool SettingsStore::StartWriter(bool syncFull) {
  StopWriter();
  if (!kHaveThreads) return false;
  sqlite3* db = nullptr;
  std::string level;
  bool ok = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    ok = ExecSingle(db, syncFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr) ==
             SQLITE_OK &&
         ExecSingle(db, "PRAGMA synchronous", &level) == SQLITE_OK && Prepare(db, &writer_.st) == SQLITE_OK;
  }
  if (!ok) {
    Log::Warn("settings: no writer thread for " + file_ + "; every commit is made on the frame");
    Finalize(&writer_.st);
    sqlite3_close(db);
    return false;
  }
  writerLevel_ = std::atoi(level.c_str());
  writer_.db = db;
  writer_.queue.clear();
  writer_.appended = writer_.resolved = 0;
  writer_.failed.clear();
  writer_.failedClear = writer_.stop = false;
  writer_.thread = std::thread([this] { WriterLoop(); });
  return true;
}

// Drains: everything handed over is committed (or has failed) before the writer ends.
void SettingsStore::StopWriter() {
  if (!writer_.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(writer_.mu);
    writer_.stop = true;
  }
  writer_.wake.notify_one();
  writer_.thread.join();
  Finalize(&writer_.st);
  sqlite3_close(writer_.db);
  writer_.db = nullptr;
  writer_.failed.clear();
  writer_.failedClear = false;
  writerLevel_ = -1;
}

void SettingsStore::WriterLoop() {
  std::vector<settings_log::Frame> frames;
  std::unique_lock<std::mutex> lock(writer_.mu);
  for (;;) {
    writer_.wake.wait(lock, [&] { return writer_.stop || !writer_.queue.empty(); });
    if (writer_.queue.empty()) return;
    frames.swap(writer_.queue);  // the queue keeps the capacity the frames had
    lock.unlock();
    Writer& w = writer_;
    if (!sqlite3_get_autocommit(w.db)) ExecSingle(w.db, "ROLLBACK", nullptr);
    bool ok = StepDone(w.st.begin);
    for (const settings_log::Frame& f : frames) ok = ok && WriteChanges(w.st, f.clearAll, f.changes);
    ok = ok && StepDone(w.st.commit);
    const int code = ok ? SQLITE_OK : sqlite3_extended_errcode(w.db);
    const int sysErrno = ok ? 0 : sqlite3_system_errno(w.db);
    const std::string error = ok ? "" : std::string("write: ") + sqlite3_errmsg(w.db);
    if (!ok && !sqlite3_get_autocommit(w.db)) ExecSingle(w.db, "ROLLBACK", nullptr);
    lock.lock();
    if (!ok) {
      for (settings_log::Frame& f : frames) {
        w.failed.merge(f.changes);
        w.failedClear = w.failedClear || f.clearAll;
      }
      w.code = code;
      w.sysErrno = sysErrno;
      w.error = error;
    }
    w.resolved = frames.back().seq;
    frames.clear();
    w.done.notify_all();
  }
}

void SettingsStore::DrainWriter() {
  if (!writer_.thread.joinable()) return;
  std::unique_lock<std::mutex> lock(writer_.mu);
  writer_.done.wait(lock, [&] { return writer_.resolved == writer_.appended; });
}

// The frame's changes go to the log, then to the writer; false when they cannot (no writer, no
// log, a frame larger than the log), and the caller commits them itself.
bool SettingsStore::HandOver() {
  if (!writer_.thread.joinable() || !log_.IsOpen()) return false;
  if (frame_ >= checkFrame_) {
    checkFrame_ = frame_ + kCheckEvery;
    if (FileReplaced()) return false;  // the commit on the spot writes it again
  }
  if (pending_.empty() && !clearAll_) return true;
  std::uint64_t seq = 0;
  bool caughtUp = false;
  {
    std::lock_guard<std::mutex> lock(writer_.mu);
    seq = writer_.appended + 1;
    caughtUp = writer_.resolved == writer_.appended;
  }
  if (caughtUp) log_.Restart();
  if (!log_.Append(seq, clearAll_, pending_)) {
    if (caughtUp) return false;
    DrainWriter();
    log_.Restart();
    if (!log_.Append(seq, clearAll_, pending_)) return false;
  }
  {
    std::lock_guard<std::mutex> lock(writer_.mu);
    writer_.queue.push_back({seq, clearAll_, std::move(pending_)});
    writer_.appended = seq;
  }
  writer_.wake.notify_one();
  pending_.clear();
  clearAll_ = false;
  return true;
}

// A commit of the writer that failed: its changes are pending again, with the values memory holds
// now, and count as a failed commit; the retries are made on the frame until one succeeds.
void SettingsStore::TakeWriterResults() {
  Changes failed;
  bool clear = false;
  int code = 0, sysErrno = 0;
  std::string error;
  {
    std::lock_guard<std::mutex> lock(writer_.mu);
    if (writer_.failed.empty() && !writer_.failedClear) return;
    failed = std::move(writer_.failed);
    writer_.failed.clear();
    clear = std::exchange(writer_.failedClear, false);
    code = writer_.code;
    sysErrno = writer_.sysErrno;
    error = writer_.error;
  }
  if (clear) {
    clearAll_ = true;
    for (const auto& [key, value] : values_) pending_.try_emplace(key, value);
  }
  for (const auto& [key, unused] : failed) {
    auto it = values_.find(key);
    pending_.try_emplace(key, it != values_.end() ? std::optional<Value>(it->second) : std::nullopt);
  }
  lastFailure_ = code;
  lastErrno_ = sysErrno;
  CommitFailed(error);
}

}  // namespace eng
