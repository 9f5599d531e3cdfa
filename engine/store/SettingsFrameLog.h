#pragma once
// Private to the settings store: the frames it has ended and handed to its writer thread, kept in a
// file beside the database (file + "-frames") until the writer has committed them. Writing a frame
// there is one write into the system's file cache, which outlives the game when it is killed: the end
// of a frame costs no SQLite transaction and never waits for the disk, and the next opening commits
// what the log still holds. A power loss is the writer's concern: its commits are synced.
//
// Each frame is one record: a mark, its length, its number, the changes and a checksum. Reading takes
// records from the start for as long as they are whole and numbered one after another, so a record cut
// short by a kill ends the log, and Restart() (the next frame overwrites the start) ends it there.
// Reads and writes never throw; a log that cannot be written makes Append() answer false.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng::settings_log {

using Value = std::variant<int, float, std::string>;
// Changes by key; none deletes the key.
using Changes = std::map<std::string, std::optional<Value>>;

struct Frame {
  std::uint64_t seq = 0;
  bool clearAll = false;  // the frame began by deleting every key
  Changes changes;
};

class FrameLog {
 public:
  FrameLog() = default;
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // Opens (or creates, private to the player) the log at path; false when it cannot be.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The frames the log holds, in order.
  std::vector<Frame> Read() const;
  // Writes one frame after the last; false when it does not fit or cannot be written.
  bool Append(std::uint64_t seq, bool clearAll, const Changes& changes);
  // The next frame goes to the start: what the log held is committed.
  void Restart() { tail_ = 0; }
  // Voids what the log holds on disk too: none of it is to be committed again.
  void Clear();

 private:
  int fd_ = -1;
  std::uint64_t tail_ = 0;
  std::string record_;  // reused from frame to frame
};

}  // namespace eng::settings_log
