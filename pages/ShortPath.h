#pragma once
// A file's path as a toast shows it, short enough to stand whole on one line of the toast:
//
//   ShortPath("/home/ann/.local/state/tilemerge/replays/r.json", "/home/ann")   // "~/…/replays/r.json"
//
// The home folder reads "~", and only as a whole folder (/home/anna is not under /home/ann; a home of
// "/" is no home). A path still longer than kShortPathChars characters keeps its start ("~/" or "/"),
// "…" for the folders left out, and as many of its last folders as fit before the file's name, which
// always stays whole. Purely lexical: nothing on disk is read.
#include <cstddef>
#include <filesystem>
#include <string>

inline constexpr std::size_t kShortPathChars = 40;

std::string ShortPath(const std::filesystem::path& file, const std::filesystem::path& home);
