/*
 * Turns resource keys into files under the data folder or its Resources subfolder, and reads them
 * at once or on one worker thread. An asynchronous load files a slot and a job together; the
 * worker fills the slot, and PumpCompletions later runs the callback on its caller's thread. The
 * mutex mu_ guards slots, jobs and flags and is released during file reads and callbacks, while
 * dirMu_ guards just the folder. After Shutdown, new loads are read inside the call that files
 * them.
 */
#include "engine/res/Resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Platform.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTextExts[] = {".json", ".txt"};
constexpr const char* kImageExts[] = {".svg", ".png"};

// Looks at the last path part alone: "v1.2/level" has no extension, but "level.1" has one and so
// never gets ".json" added.
bool HasExtension(const std::string& key) { return fs::path(key).filename().has_extension(); }

std::optional<std::string> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // Drops a UTF-8 byte order mark, so the text begins with its first real character.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace

Resources& Resources::Get() {
  static Resources shared;
  return shared;
}

Resources::~Resources() { Shutdown(); }

void Resources::SetDataDir(const fs::path& dir) {
  std::lock_guard<std::mutex> lock(dirMu_);
  // Setting the same folder again keeps the version. The bump is made under the lock, so a reader
  // who sees the new number and then calls DataDir waits until the folder is stored.
  if (dataDir_ != dir) dirVersion_.fetch_add(1, std::memory_order_acq_rel);
  dataDir_ = dir;
}

fs::path Resources::DataDir() const {
  std::lock_guard<std::mutex> lock(dirMu_);
  return dataDir_;
}

// Refuses a ".." only as a whole path part: "a/../b" fails at its second part, while "a/..b"
// passes.
bool Resources::IsSafeKey(const std::string& key) {
  if (key.empty() || key.front() == '/') return false;
  if (key.find('\\') != std::string::npos || key.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('/', start);
    if (end == std::string::npos) end = key.size();
    if (key.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::optional<fs::path> Resources::FindFile(const std::string& key, const char* const* exts,
                                            std::size_t extCount, bool tryAsGiven) const {
  fs::path root = DataDir();
  if (root.empty()) return std::nullopt;
  std::error_code ec;
  // The data folder wins over Resources, and within each the key as given comes before the added
  // extensions, in array order. The error code keeps a failed lookup from throwing.
  for (const fs::path& base : {root, root / "Resources"}) {
    if (tryAsGiven) {
      fs::path p = base / key;
      if (fs::is_regular_file(p, ec)) return p;
    }
    for (std::size_t i = 0; i < extCount; ++i) {
      fs::path p = base / (key + exts[i]);
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> Resources::Resolve(const std::string& key) const {
  if (!IsSafeKey(key)) return std::nullopt;
  return FindFile(key, nullptr, 0, true);
}

std::optional<std::string> Resources::LoadText(const std::string& key) const {
  if (!IsSafeKey(key)) {
    Log::Warn("refused resource key outside the data folder: \"" + key + "\"");
    return std::nullopt;
  }
  auto file = HasExtension(key) ? FindFile(key, nullptr, 0, true) : FindFile(key, kTextExts, 2, true);
  if (!file) {
    Log::Warn("resource not found: " + key + (DataDir().empty() ? " (no data folder set)" : ""));
    return std::nullopt;
  }
  auto text = ReadWhole(*file);
  if (!text) Log::Warn("cannot read resource " + file->string());
  return text;
}

std::optional<nlohmann::json> Resources::LoadJson(const std::string& key) const {
  auto text = LoadText(key);
  if (!text) return std::nullopt;
  bool ok = false;
  std::string error;
  // Success is judged by ok and not by the value, since null is itself valid JSON.
  nlohmann::json j = ParseOrNull(*text, &ok, &error);
  if (!ok) {
    Log::Error("resource " + key + " is not valid JSON: " + error);
    return std::nullopt;
  }
  return j;
}

std::optional<fs::path> Resources::ImagePath(const std::string& key) const {
  if (!IsSafeKey(key)) {
    Log::Warn("refused image key outside the data folder: \"" + key + "\"");
    return std::nullopt;
  }
  // Without an extension the bare name is not tried, so a file named just "icon" is no match for
  // "icon"; in the same folder "icon.svg" comes before "icon.png".
  auto file = HasExtension(key) ? FindFile(key, nullptr, 0, true) : FindFile(key, kImageExts, 2, false);
  if (!file) Log::Warn("image not found: " + key);
  return file;
}

bool Resources::Exists(const std::string& key) const {
  if (!IsSafeKey(key)) return false;
  if (HasExtension(key)) return FindFile(key, nullptr, 0, true).has_value();
  return FindFile(key, kTextExts, 2, true) || FindFile(key, kImageExts, 2, false);
}

std::vector<std::string> Resources::ListFolder(const std::string& folderKey,
                                               const std::vector<std::string>& exts) const {
  // "levels/" and "levels" list the same folder; "/" shrinks to nothing and is refused below.
  std::string folder = folderKey;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (!IsSafeKey(folder)) {
    Log::Warn("refused folder key outside the data folder: \"" + folderKey + "\"");
    return {};
  }
  fs::path root = DataDir();
  if (root.empty()) return {};
  std::set<std::string> wanted;
  for (const std::string& e : exts) wanted.insert(e);
  // The set sorts the keys and merges repeats, such as one found under both bases or with two
  // wanted extensions.
  std::set<std::string> keys;
  for (const fs::path& base : {root, root / "Resources"}) {
    fs::path dir = base / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const fs::path& p = it->path();
      // The compared extension includes its dot and its case, so exts must hold ".json" and not
      // "json".
      if (!wanted.count(p.extension().string())) continue;
      fs::path rel = p.lexically_relative(base);
      rel.replace_extension();
      keys.insert(rel.generic_string());
    }
  }
  return {keys.begin(), keys.end()};
}

void Resources::LoadTextAsync(const std::string& key, TextDone done) {
  std::unique_lock<std::mutex> lock(mu_);
  // Ids rise and slots are appended under the same lock, so slots_ stays sorted by id; the
  // worker's binary search and the pump's order rely on it.
  std::uint64_t id = nextId_++;
  slots_.push_back(Slot{id, std::move(done), false, std::nullopt});
  if (stop_ || !kHaveThreads) {
    // After shutdown, or on a platform without threads, there is no worker; the answer still arrives
    // through PumpCompletions.
    lock.unlock();
    auto text = LoadText(key);
    lock.lock();
    // Other threads may have changed slots_ during the unlocked read, so the slot is looked up
    // again by id.
    for (Slot& s : slots_)
      if (s.id == id) {
        s.result = std::move(text);
        s.finished = true;
        break;
      }
    return;
  }
  jobs_.push_back(Job{id, key});
  if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
  wake_.notify_one();
}

void Resources::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Covers the time when the job has left the queue but its result is not stored; without it
    // WaitIdleForTests could return too early.
    busy_ = true;
    lock.unlock();
    std::optional<std::string> text = LoadText(job.key);
    lock.lock();
    auto it = std::lower_bound(slots_.begin(), slots_.end(), job.id,
                               [](const Slot& s, std::uint64_t id) { return s.id < id; });
    if (it != slots_.end() && it->id == job.id) {
      it->result = std::move(text);
      it->finished = true;
    }
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

std::size_t Resources::PumpCompletions() {
  std::size_t ran = 0;
  std::uint64_t lastFiled;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // If nextId_ is 4, this pump stops after id 3. A callback's own load gets id 4 and waits, even
    // when it was read inline and is already finished.
    lastFiled = nextId_ - 1;
  }
  // Loads filed by a completion wait for the next frame, so one pump always ends.
  for (;;) {
    Slot slot;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Callbacks run in filing order: if load 1 is still being read, a finished load 2 waits
      // behind it.
      if (slots_.empty() || !slots_.front().finished || slots_.front().id > lastFiled) break;
      slot = std::move(slots_.front());
      slots_.pop_front();
    }
    ++ran;
    // Called without mu_, so a callback may file another load without deadlock.
    if (slot.done) slot.done(std::move(slot.result));
  }
  return ran;
}

std::size_t Resources::PendingAsync() const {
  std::lock_guard<std::mutex> lock(mu_);
  return slots_.size();
}

void Resources::WaitIdleForTests() {
  std::unique_lock<std::mutex> lock(mu_);
  // Idle means the reading is over; callbacks still wait for PumpCompletions.
  idle_.wait(lock, [this] { return (jobs_.empty() && !busy_) || stop_; });
}

void Resources::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // The lock is released by now because the worker needs it to finish its current job and see
  // stop_. A thread cannot join itself, hence the id check. Finished slots stay for a later pump,
  // and a repeated call finds nothing left to join.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  std::lock_guard<std::mutex> lock(mu_);
  // Loads the worker never read will not complete; drop them with their callbacks.
  std::erase_if(slots_, [](const Slot& s) { return !s.finished; });
}

}  // namespace eng
