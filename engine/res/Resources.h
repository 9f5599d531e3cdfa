#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace eng {

// Game resources by key, relative to the data folder: "Datas/tripleLevel_0",
// "UIPrefab/UIHomePageWindow", "Textures/x". A key is looked up first under DataDir() and then under
// DataDir()/Resources (screen templates live there), first hit wins.
//
// Keys come from data files and the automation driver, so they must not pick a file outside the data
// folder: an empty or absolute key, one with a ".." segment, a backslash or a NUL is refused with a
// warning and answers none. A missing resource answers none with a warning; Exists() stays quiet.
//
// Text keys without an extension are tried as given, then with ".json" and ".txt". Image keys
// without an extension are tried with ".svg", then ".png". A UTF-8 byte order mark is dropped.
//
// Asynchronous text loads run on one worker thread, in filing order (without threads, as they are
// filed; engine/util/Platform.h). Their completions never run on
// the worker: PumpCompletions() (the frame loop calls it every frame, on the main thread) runs the
// finished ones, strictly in the order the loads were filed; a load that finishes early waits for the
// ones filed before it. The destructor stops the worker after its current file and drops the
// completions that have not run.
class Resources {
 public:
  using TextDone = std::function<void(std::optional<std::string>)>;

  static Resources& Get();
  Resources() = default;
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  void SetDataDir(const std::filesystem::path& dir);
  std::filesystem::path DataDir() const;
  // Changes with every SetDataDir: a cheap test, without copying the path, for caches that belong to
  // one data folder.
  std::uint64_t DataDirVersion() const { return dirVersion_.load(std::memory_order_acquire); }

  std::optional<std::string> LoadText(const std::string& key) const;
  // Parse errors are logged and give none.
  std::optional<nlohmann::json> LoadJson(const std::string& key) const;
  std::optional<std::filesystem::path> ImagePath(const std::string& key) const;
  // Keys ("Folder/sub/name", no extension) of every file under the folder and its subfolders whose
  // extension is one of exts (exact case, as ImagePath looks them up), sorted, each once.
  std::vector<std::string> ListFolder(const std::string& folderKey,
                                      const std::vector<std::string>& exts = {".svg", ".png"}) const;
  // Whether LoadText or ImagePath would find the key.
  bool Exists(const std::string& key) const;
  // The key's file when it is a safe key and the file exists (no extension guessing).
  std::optional<std::filesystem::path> Resolve(const std::string& key) const;
  static bool IsSafeKey(const std::string& key);

  void LoadTextAsync(const std::string& key, TextDone done);
  // Runs the completions that are ready, in filing order; returns how many ran.
  std::size_t PumpCompletions();
  // Loads filed whose completion has not run yet.
  std::size_t PendingAsync() const;
  // Blocks until the worker has read every filed key (tests only; then PumpCompletions).
  void WaitIdleForTests();
  void Shutdown();

 private:
  struct Job {
    std::uint64_t id;
    std::string key;
  };
  struct Slot {
    std::uint64_t id;
    TextDone done;
    bool finished = false;
    std::optional<std::string> result;
  };
  std::optional<std::filesystem::path> FindFile(const std::string& key, const char* const* exts,
                                                std::size_t extCount, bool tryAsGiven) const;
  void WorkerLoop();

  mutable std::mutex dirMu_;
  std::filesystem::path dataDir_;
  std::atomic<std::uint64_t> dirVersion_{1};

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::deque<Slot> slots_;
  std::uint64_t nextId_ = 1;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace eng
