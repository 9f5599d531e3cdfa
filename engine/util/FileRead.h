#pragma once
// Opening the files of the profile and the data folder without trusting what stands at the path.
//
//   eng::FileText t = eng::ReadRegularFile(Paths::ConfigHome() / "attribution.json", 64 << 10);
//   if (t.status == eng::FileStatus::Missing) ...      // nothing there: the defaults
//   else if (t.status != eng::FileStatus::Ok) ...      // t.why says what stood there instead
//
// Any name can be a FIFO, a link to /dev/zero, a folder, a loop of links or a name too long. Every
// open here is non-blocking (a FIFO with no writer cannot stall the main thread) and keeps the file
// only when the opened descriptor is a regular file (fstat, so a link swapped in after a check
// changes nothing). A reader takes a cap per kind of file: a larger file is refused as damaged, and
// a file that grows while read is cut at the cap and refused too, so no read runs without end.
// Nothing throws; a refusal is a status and a reason.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace eng {

enum class FileStatus {
  Ok,
  Missing,     // no such file (or a folder on the way is missing, or the name is too long)
  NotAFile,    // a FIFO, a device, a socket or a folder stands at the path
  TooLarge,    // above the cap for its kind: damaged
  Unreadable,  // permissions, a loop of links, an I/O error
};

struct FileText {
  FileStatus status = FileStatus::Missing;
  std::string text;  // the bytes when Ok
  std::string why;   // for the log when not Ok: the path and the reason
};

// A regular file's whole bytes when it holds at most maxBytes.
FileText ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// The opened file for reading with fread, when it is regular and at most maxBytes; nullptr with
// status and why set otherwise. The caller closes it.
std::FILE* OpenRegularFile(const std::filesystem::path& file, std::size_t maxBytes, FileStatus* status,
                           std::string* why);

// A file for appending lines (the log, the analytics events): created when missing, refused (nullptr,
// why set) when something other than a regular file stands at the path. The caller closes it.
std::FILE* OpenForAppend(const std::filesystem::path& file, std::string* why);

// The same for writing a file whole (emptied first), as a temporary file before its rename.
std::FILE* OpenForWrite(const std::filesystem::path& file, std::string* why);

// Appending to a file that must not grow without end: when it already holds maxBytes or more, it
// becomes NAME.1 (the older NAME.1 goes) and a fresh NAME is begun, so at most two files of about
// maxBytes each are kept.
std::FILE* OpenForAppendRotating(const std::filesystem::path& file, std::size_t maxBytes, std::string* why);

// The profile holds the player's saves and ids: what the game creates is the player's alone.
// Folders are made 0700 and files 0600 (before the umask); folders and files that already stand
// are left as they are, since the player may have chosen otherwise.
constexpr unsigned kPrivateFolderMode = 0700;
constexpr unsigned kPrivateFileMode = 0600;

// Creates every missing folder of dir (as create_directories does), each 0700. False with ec set when
// one cannot be made or a non-folder stands in the way; true when dir already was a folder.
bool CreatePrivateFolders(const std::filesystem::path& dir, std::error_code& ec);

// Creates file empty with 0600 when nothing stands at the path, so a library that creates its files
// with a wider mode (SQLite) finds it there. Leaves an existing file alone; false only on an error.
bool CreatePrivateFile(const std::filesystem::path& file, std::string* why);

}  // namespace eng
