#include "engine/util/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {
namespace {

FileStatus StatusOf(int err) {
  return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG ? FileStatus::Missing
                                                                : FileStatus::Unreadable;
}

std::string Why(const std::filesystem::path& file, const std::string& reason) {
  return file.string() + ": " + reason;
}

// The open descriptor's kind, "" when it is a regular file.
std::string NotRegular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
  return "not a regular file";
}

}  // namespace

std::FILE* OpenRegularFile(const std::filesystem::path& file, std::size_t maxBytes, FileStatus* status,
                           std::string* why) {
  FileStatus ignoredStatus;
  std::string ignoredWhy;
  if (!status) status = &ignoredStatus;
  if (!why) why = &ignoredWhy;
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *status = StatusOf(errno);
    *why = Why(file, std::strerror(errno));
    return nullptr;
  }
  // A folder opens read-only on Linux; the kind is checked on what was opened.
  if (std::string kind = NotRegular(fd); !kind.empty()) {
    ::close(fd);
    *status = FileStatus::NotAFile;
    *why = Why(file, kind);
    return nullptr;
  }
  struct stat st {};
  ::fstat(fd, &st);
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    *status = FileStatus::TooLarge;
    *why = Why(file, "larger than " + std::to_string(maxBytes) + " bytes");
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    *status = FileStatus::Unreadable;
    *why = Why(file, std::strerror(errno));
    ::close(fd);
    return nullptr;
  }
  *status = FileStatus::Ok;
  return f;
}

FileText ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileText out;
  std::FILE* f = OpenRegularFile(file, maxBytes, &out.status, &out.why);
  if (!f) return out;
  char buffer[16384];
  std::size_t n;
  // One byte past the cap tells a file that grew since the fstat.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out.text.append(buffer, n);
    if (out.text.size() > maxBytes) break;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (out.text.size() > maxBytes) {
    out = FileText{FileStatus::TooLarge, "", Why(file, "larger than " + std::to_string(maxBytes) + " bytes")};
  } else if (failed) {
    out = FileText{FileStatus::Unreadable, "", Why(file, "read error")};
  }
  return out;
}

namespace {

std::FILE* OpenWriting(const std::filesystem::path& file, int flags, const char* mode, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  // Non-blocking: a FIFO with no reader fails at once (ENXIO) instead of waiting for one.
  int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, kPrivateFileMode);
  if (fd < 0) {
    *why = Why(file, errno == ENXIO ? "a pipe, not a file" : std::strerror(errno));
    return nullptr;
  }
  if (std::string kind = NotRegular(fd); !kind.empty()) {
    ::close(fd);
    *why = Why(file, kind);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    *why = Why(file, std::strerror(errno));
    ::close(fd);
  }
  return f;
}

}  // namespace

std::FILE* OpenForAppend(const std::filesystem::path& file, std::string* why) {
  return OpenWriting(file, O_APPEND, "a", why);
}

std::FILE* OpenForWrite(const std::filesystem::path& file, std::string* why) {
  return OpenWriting(file, O_TRUNC, "wb", why);
}

std::FILE* OpenForAppendRotating(const std::filesystem::path& file, std::size_t maxBytes, std::string* why) {
  std::FILE* f = OpenForAppend(file, why);
  if (!f) return nullptr;
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || static_cast<std::uintmax_t>(st.st_size) < maxBytes) return f;
  std::fclose(f);
  std::filesystem::path old = file;
  old += ".1";
  // A failed rename (a folder named NAME.1, say) keeps appending to the one file: the cap is a
  // courtesy to the disk, never a reason to lose the lines.
  (void)std::rename(file.c_str(), old.c_str());
  return OpenForAppend(file, why);
}

bool CreatePrivateFolders(const std::filesystem::path& dir, std::error_code& ec) {
  ec.clear();
  if (dir.empty()) return true;
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    // The root is there; a browser's file system answers its mkdir with EINVAL rather than EEXIST.
    if (built == built.root_path()) continue;
    if (::mkdir(built.c_str(), kPrivateFolderMode) == 0) continue;
    if (errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return false;
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

bool CreatePrivateFile(const std::filesystem::path& file, std::string* why) {
  int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) return ::close(fd) == 0;
  if (errno == EEXIST) return true;
  if (why) *why = Why(file, std::strerror(errno));
  return false;
}

}  // namespace eng
