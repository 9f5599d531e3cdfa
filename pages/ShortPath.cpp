/*
 * Shortens a path by text alone. The file and home are normalised and split into a fixed start
 * ("/" or "~/") and a list of parts, which Join puts together again. When the result counts more
 * than kShortPathChars characters, leading folders give way to "…".
 */
#include "pages/ShortPath.h"

#include <vector>

namespace fs = std::filesystem;

namespace {

// Characters as the player counts them: UTF-8 bytes that start a code point.
std::size_t Chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::vector<std::string> Parts(const fs::path& p) {
  std::vector<std::string> out;
  for (const fs::path& part : p)
    if (!part.empty() && part != ".") out.push_back(part.string());
  return out;
}

std::string Join(const std::string& start, const std::vector<std::string>& parts, std::size_t from) {
  std::string s = start;
  for (std::size_t i = from; i < parts.size(); ++i) s += (i > from ? "/" : "") + parts[i];
  return s;
}

}  // namespace

std::string ShortPath(const fs::path& file, const fs::path& home) {
  const fs::path f = file.lexically_normal();
  fs::path h = home.lexically_normal();
  if (!h.has_filename()) h = h.parent_path();  // "/home/ann/" is "/home/ann"
  std::string start = f.root_path().string();
  std::vector<std::string> parts = Parts(f.relative_path());
  if (h.is_absolute() && h != h.root_path()) {
    const fs::path below = f.lexically_relative(h);
    // From /home/ann, the file /home/anna/x is "../anna/x", so a first part of ".." means the file
    // is outside home and keeps its full path.
    if (!below.empty() && *below.begin() != "..") {
      parts = Parts(below);
      if (parts.empty()) return "~";
      start = "~/";
    }
  }
  std::string whole = Join(start, parts, 0);
  // A lone file name has no folder to drop, so it comes back whole even when too long.
  if (parts.size() < 2 || Chars(whole) <= kShortPathChars) return whole;
  // Folders drop from the front until the rest fits; the file's name stays.
  std::size_t from = parts.size() - 1;
  while (from > 0 && Chars(Join(start + "…/", parts, from - 1)) <= kShortPathChars) --from;
  return Join(start + "…/", parts, from);
}
