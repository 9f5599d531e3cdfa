/*
 * Turns frames of setting changes into checksummed binary records in one file and reads them back.
 * Append builds a whole record in memory and writes it at tail_, the offset both share with Open,
 * Close and Clear; Read instead walks from offset zero and stops at the first record that fails a
 * test. Because Open keeps the file's bytes but sets tail_ to zero, old frames have to be read
 * before the first Append overwrites them.
 */
#include "engine/store/SettingsFrameLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/util/Compat.h"

namespace eng::settings_log {
namespace {

constexpr std::uint32_t kMark = 0x544d4652;  // "TMFR"
// Beyond this the writer is far behind: the frame is committed on the spot instead.
constexpr std::uint64_t kMaxBytes = std::uint64_t{4} << 20;
constexpr std::size_t kHead = 8;  // mark, body length
// These numbers are stored in the file, so reordering them would make existing logs read wrongly.
enum Kind : std::uint8_t { kDelete, kInt, kFloat, kString };

// Least significant byte first whatever the machine: 0x544d4652 goes out as 52 46 4d 54.
// Reader::U32 undoes it.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint64_t Checksum(const char* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  return h;
}

// Reads what a record's body holds, bounds checked: a damaged body reads as none.
class Reader {
 public:
  Reader(const char* p, std::size_t n) : p_(p), end_(p + n) {}
  bool U8(std::uint8_t* v) {
    if (end_ - p_ < 1) return false;
    *v = static_cast<std::uint8_t>(*p_++);
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (end_ - p_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= std::uint32_t{static_cast<unsigned char>(*p_++)} << (8 * i);
    return true;
  }
  bool U64(std::uint64_t* v) {
    std::uint32_t lo = 0, hi = 0;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = (std::uint64_t{hi} << 32) | lo;
    return true;
  }
  bool Text(std::string* s) {
    std::uint32_t n = 0;
    // The length is compared with the bytes left before anything is copied, so a damaged length
    // cannot read past the body.
    if (!U32(&n) || static_cast<std::size_t>(end_ - p_) < n) return false;
    s->assign(p_, n);
    p_ += n;
    return true;
  }
  bool Done() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

bool ReadBody(const char* p, std::size_t n, Frame* f) {
  Reader r(p, n);
  std::uint8_t clear = 0;
  std::uint32_t count = 0;
  if (!r.U64(&f->seq) || !r.U8(&clear) || !r.U32(&count)) return false;
  f->clearAll = clear != 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t kind = 0;
    std::string key;
    std::uint32_t bits = 0;
    if (!r.U8(&kind) || !r.Text(&key)) return false;
    switch (kind) {
      case kDelete:
        f->changes[key] = std::nullopt;
        break;
      case kInt:
        if (!r.U32(&bits)) return false;
        // Negative values survive the trip through unsigned bits: -1 is stored as 0xffffffff and
        // comes back as -1.
        f->changes[key] = Value(static_cast<int>(bits));
        break;
      case kFloat:
        if (!r.U32(&bits)) return false;
        f->changes[key] = Value(BitCast<float>(bits));
        break;
      case kString: {
        std::string s;
        if (!r.Text(&s)) return false;
        f->changes[key] = Value(std::move(s));
        break;
      }
      default:
        return false;
    }
  }
  // Bytes left over after the last change mean the count and the length disagree, so the body is
  // refused.
  return r.Done();
}

bool WriteAll(int fd, const char* p, std::size_t n, std::uint64_t at) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure too; otherwise the loop could spin forever. A short
    // write goes on from where it stopped.
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    at += static_cast<std::uint64_t>(w);
  }
  return true;
}

}  // namespace

FrameLog::~FrameLog() { Close(); }

bool FrameLog::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st {};
  // Anything but a regular file is closed again, which sets fd_ to -1 and so makes the result
  // false.
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
  tail_ = 0;
  return fd_ >= 0;
}

void FrameLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  tail_ = 0;
}

std::vector<Frame> FrameLog::Read() const {
  std::vector<Frame> frames;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return frames;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Append stays within kMaxBytes, so twice that covers a whole log while bounding the memory a
  // strangely large file can take.
  std::string bytes(static_cast<std::size_t>(std::min(size, kMaxBytes + kMaxBytes)), '\0');
  ssize_t got = ::pread(fd_, bytes.data(), bytes.size(), 0);
  if (got <= 0) return frames;
  bytes.resize(static_cast<std::size_t>(got));
  std::size_t at = 0;
  while (bytes.size() - at >= kHead + 8) {
    Reader head(bytes.data() + at, kHead);
    std::uint32_t mark = 0, length = 0;
    head.U32(&mark);
    head.U32(&length);
    // The loop condition guarantees at least 16 bytes here, so the subtraction cannot wrap below
    // zero.
    if (mark != kMark || bytes.size() - at - kHead - 8 < length) break;
    const char* body = bytes.data() + at + kHead;
    Reader tail(body + length, 8);
    std::uint64_t sum = 0;
    tail.U64(&sum);
    Frame f;
    if (sum != Checksum(body, length) || !ReadBody(body, length, &f)) break;
    // Example: the log held 5, 6, 7 of equal size and frame 8 overwrote 5. Record 6 is still
    // whole, but 6 is not 8 + 1, so only 8 is returned.
    if (!frames.empty() && f.seq != frames.back().seq + 1) break;  // an older chain goes on here
    frames.push_back(std::move(f));
    at += kHead + length + 8;
  }
  return frames;
}

bool FrameLog::Append(std::uint64_t seq, bool clearAll, const Changes& changes) {
  if (fd_ < 0) return false;
  std::string& r = record_;
  r.clear();
  Put32(r, kMark);
  Put32(r, 0);  // the body's length, once known
  Put64(r, seq);
  r += static_cast<char>(clearAll ? 1 : 0);
  Put32(r, static_cast<std::uint32_t>(changes.size()));
  for (const auto& [key, value] : changes) {
    // The variant's order decides the kind: index 0 is int, 1 float, 2 string. Floats are stored
    // as their bits, so no rounding occurs.
    const Kind kind = !value ? kDelete : value->index() == 0 ? kInt : value->index() == 1 ? kFloat : kString;
    r += static_cast<char>(kind);
    Put32(r, static_cast<std::uint32_t>(key.size()));
    r += key;
    if (kind == kInt) Put32(r, static_cast<std::uint32_t>(std::get<0>(*value)));
    if (kind == kFloat) Put32(r, BitCast<std::uint32_t>(std::get<1>(*value)));
    if (kind == kString) {
      const std::string& s = std::get<2>(*value);
      Put32(r, static_cast<std::uint32_t>(s.size()));
      r += s;
    }
  }
  // One int change under a two-letter key gives 13 + 1 + 4 + 2 + 4 = 24 bytes of body, and a
  // record of 40 with head and checksum.
  const std::size_t length = r.size() - kHead;
  if (tail_ + r.size() + 8 > kMaxBytes) return false;
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
  Put64(r, Checksum(r.data() + kHead, length));
  // On failure tail_ stays put, so the next Append writes over the partial record.
  if (!WriteAll(fd_, r.data(), r.size(), tail_)) return false;
  tail_ += r.size();
  return true;
}

void FrameLog::Clear() {
  tail_ = 0;
  if (fd_ < 0) return;
  const char zero[4] = {};
  // Zeroing the first mark is enough: Read stops there and never reaches the records behind it.
  WriteAll(fd_, zero, sizeof zero, 0);
}

}  // namespace eng::settings_log
