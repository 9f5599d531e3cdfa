// Walking the tree, placing each include on a floor and judging it.
#include "tools/layercheck/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace layercheck {
namespace {

// Extensions match exactly, with the dot and in this case, so a name such as `A.CPP` is not
// listed.
const std::set<std::string> kSourceExtensions = {".h",   ".hh",  ".hpp", ".hxx", ".h++", ".inl", ".ipp",
                                                 ".tpp", ".inc", ".c",   ".cc",  ".cpp", ".cxx", ".c++"};

// The floors table with what each floor may include worked out: the floors below it, however far.
class Table {
 public:
  // The table keeps a reference to floors and pointers into its vector, so floors must outlive the
  // table and stay unchanged while it is used.
  Table(const Floors& floors, std::vector<std::string>& problems) : floors_(floors) {
    for (const Floor& f : floors.floors) {
      byName_[f.name] = &f;
      for (const std::string& folder : f.folders) {
        // emplace keeps the first entry, so a folder listed twice is reported and FloorOf goes on
        // answering with the floor that came first.
        auto [it, fresh] = byFolder_.emplace(folder, &f);
        if (!fresh)
          problems.push_back("floors table: folder " + folder + " is on both " + it->second->name + " and " +
                             f.name);
      }
    }
    // A second pass, because a floor may stand on one listed after it: byName_ has to be complete
    // before any name is looked up.
    for (const Floor& f : floors.floors) {
      std::set<std::string> seen;
      std::vector<std::string> todo = f.below;
      while (!todo.empty()) {
        std::string n = todo.back();
        todo.pop_back();
        auto it = byName_.find(n);
        if (it == byName_.end()) {
          problems.push_back("floors table: " + f.name + " stands on " + n + ", which is no floor");
          continue;
        }
        // A floor reached by two paths is expanded once, and this is also what ends the loop when
        // floors stand on each other in a circle.
        if (!seen.insert(n).second) continue;
        for (const std::string& b : it->second->below) todo.push_back(b);
        // Single-header exceptions pass upwards: a floor may include whatever file a floor below
        // it may.
        for (const std::string& file : it->second->files) files_[f.name].insert(file);
      }
      // The search starts from f.below and not from f, so f's own name gets into seen only when
      // some chain leads back to it.
      if (seen.count(f.name)) problems.push_back("floors table: " + f.name + " stands on itself");
      for (const std::string& file : f.files) files_[f.name].insert(file);
      // Each floor gets an entry, even an empty one; May and Below rely on that, since at() throws
      // on a missing key.
      below_[f.name] = std::move(seen);
    }
  }

  const Floor* FloorOf(const std::string& folder) const {
    auto it = byFolder_.find(folder);
    return it == byFolder_.end() ? nullptr : it->second;
  }

  bool NotCode(const std::string& path) const {
    // The added slash keeps the match to whole folder names: `a/b` covers `a/b/c.h` but not
    // `a/bc.h`.
    for (const std::string& n : floors_.notCode)
      if (path == n || path.rfind(n + "/", 0) == 0) return true;
    return false;
  }

  // file is the path relative to the root, spelled as in the table's files lists. It matters only
  // when the floors alone do not allow the include.
  bool May(const Floor& from, const Floor& to, const std::string& file) const {
    if (&from == &to || below_.at(from.name).count(to.name)) return true;
    auto it = files_.find(from.name);
    return it != files_.end() && it->second.count(file);
  }

  bool Below(const Floor& lower, const Floor& upper) const { return below_.at(upper.name).count(lower.name); }

  // The first folders of the table's paths: an include starting with one is a project header.
  std::set<std::string> TopFolders() const {
    std::set<std::string> tops;
    // `a/b/c` gives `a`; without a slash find returns npos and substr keeps the whole name.
    auto add = [&](const std::string& p) { tops.insert(p.substr(0, p.find('/'))); };
    for (const Floor& f : floors_.floors)
      for (const std::string& folder : f.folders) add(folder);
    for (const std::string& n : floors_.notCode) add(n);
    return tops;
  }

 private:
  const Floors& floors_;
  std::map<std::string, const Floor*> byName_, byFolder_;
  std::map<std::string, std::set<std::string>> below_, files_;
};

std::string Generic(const fs::path& p) { return p.generic_string(); }

// `a/b/c.h` gives `a/b`, and a file directly in the root gives the empty string, which Check
// reports as "(the root)" when no floor lists it.
std::string Folder(const std::string& rel) {
  std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? "" : rel.substr(0, slash);
}

std::string Spelled(const Include& inc) {
  if (inc.computed) return "#include " + inc.name;
  return inc.angle ? "#include <" + inc.name + ">" : "#include \"" + inc.name + "\"";
}

// A CMake binary folder anywhere in the tree holds CMake's own probe sources.
bool IsBuildFolder(const fs::path& dir, const std::string& rel) {
  // The error_code overload does not throw on a file system error but returns false, so such a
  // folder counts as an ordinary one.
  std::error_code ec;
  return rel == "build" || fs::exists(dir / "CMakeCache.txt", ec);
}

struct Walk {
  std::vector<std::string> files;  // relative, sorted
  std::set<std::string> topFolders;
};

Walk ListSources(const fs::path& root, const Table& table, std::vector<std::string>& problems) {
  Walk w;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, ec), end;
  if (ec) {
    problems.push_back(Generic(root) + ": cannot read the folder: " + ec.message());
    return w;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      problems.push_back(Generic(root) + ": the walk stopped: " + ec.message());
      break;
    }
    std::string rel = Generic(it->path().lexically_relative(root));
    std::string name = it->path().filename().string();
    // A symbolic link to a folder passes this test too, but the iterator's default options do not
    // descend into it.
    if (it->is_directory(ec)) {
      if (name.starts_with(".") || IsBuildFolder(it->path(), rel) || table.NotCode(rel)) {
        // continue alone would skip only the folder's own entry; this call keeps the iterator out
        // of its contents.
        it.disable_recursion_pending();
        continue;
      }
      // Depth 0 means directly under the root. Check adds these names to the table's top folders,
      // so a missing header under one is reported and not taken for a system header.
      if (it.depth() == 0) w.topFolders.insert(name);
      continue;
    }
    if (name.starts_with(".")) continue;
    if (it->is_regular_file(ec) && kSourceExtensions.count(it->path().extension().string()))
      w.files.push_back(rel);
  }
  // Directory iteration has no specified order; sorting keeps the report the same from run to run.
  std::sort(w.files.begin(), w.files.end());
  return w;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  // Binary mode leaves line ends as they are in the file; Splice handles each kind itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where an include lands: a file of the tree (rel set), a system header (system set), or a
// reason it cannot be placed.
struct Landing {
  std::string rel;
  bool system = false;
  std::string unplaceable;
};

// The first candidate that is a regular file decides, even if it lies outside the tree. Only when
// none exists does the spelling tell a project header from a system one.
Landing Resolve(const fs::path& root, const fs::path& canonRoot, const std::string& fromFolder,
                const Include& inc, const std::set<std::string>& projectTops) {
  Landing l;
  if (inc.computed) {
    l.unplaceable = "a computed include cannot be placed; name the header";
    return l;
  }
  fs::path name(inc.name);
  if (inc.name.empty()) {
    l.unplaceable = "names no header";
    return l;
  }
  if (name.is_absolute()) {
    l.unplaceable = "an absolute path cannot be placed; name the header from the source root";
    return l;
  }
  std::vector<fs::path> candidates;
  if (!inc.angle) candidates.push_back(root / fromFolder / name);
  candidates.push_back(root / name);
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(c, ec)) continue;
    // Links and `..` are resolved before the floor is chosen, so the file really reached is
    // judged. canonRoot is resolved as well, or the two paths could not be compared.
    fs::path canon = fs::weakly_canonical(c, ec);
    if (ec) canon = c.lexically_normal();
    fs::path rel = canon.lexically_relative(canonRoot);
    // lexically_relative gives an empty path when the two share no root, and one starting with
    // `..` when canon lies outside canonRoot.
    if (rel.empty() || *rel.begin() == "..") {
      l.unplaceable = "reaches " + Generic(canon) + ", outside the source tree";
      return l;
    }
    l.rel = Generic(rel);
    return l;
  }
  std::string first = Generic(*name.begin());
  if (first == "." || first == ".." || projectTops.count(first)) {
    l.unplaceable = "names no file of the tree";
    return l;
  }
  l.system = true;
  return l;
}

}  // namespace

Report Check(const fs::path& rootIn, const Floors& floors) {
  Report r;
  // Built before the root is looked at, so mistakes in the table are reported even when the folder
  // does not exist.
  Table table(floors, r.problems);
  std::error_code ec;
  fs::path root = rootIn.lexically_normal();
  if (!fs::is_directory(root, ec)) {
    r.problems.push_back(Generic(root) + ": no such folder");
    return r;
  }
  fs::path canonRoot = fs::canonical(root, ec);
  if (ec) canonRoot = root;
  Walk walk = ListSources(root, table, r.problems);
  std::set<std::string> projectTops = table.TopFolders();
  projectTops.insert(walk.topFolders.begin(), walk.topFolders.end());
  if (walk.files.empty()) {
    // An empty walk counts as a problem; otherwise a wrong path would pass as a tree without
    // faults.
    r.problems.push_back(Generic(root) + ": no C++ file found; nothing was checked");
    return r;
  }

  for (const std::string& file : walk.files) {
    // Counted before any test, so files on no floor and unreadable ones are in the total too.
    ++r.files;
    std::string folder = Folder(file);
    const Floor* from = table.FloorOf(folder);
    if (!from) {
      r.problems.push_back(file + ": folder " + (folder.empty() ? "(the root)" : folder) +
                           " is on no floor; add it to the floors table (tools/layercheck/Floors.cpp)");
      continue;
    }
    std::optional<std::string> text = ReadFile(root / file);
    if (!text) {
      r.problems.push_back(file + ": cannot read the file");
      continue;
    }
    // Test, benchmark and fuzzing harnesses make their own temporary folders and may stop on a throw.
    if (!file.starts_with("tests/") && !file.starts_with("bench/") && !file.starts_with("fuzz/"))
      for (const FsCall& call : FindThrowingFsCalls(*text))
        r.problems.push_back(file + ":" + std::to_string(call.line) + ": fs::" + call.name +
                             " throws on a bad path; pass a std::error_code");
    for (const Include& inc : FindIncludes(*text)) {
      std::string where = file + ":" + std::to_string(inc.line) + ": " + Spelled(inc);
      Landing l = Resolve(root, canonRoot, folder, inc, projectTops);
      if (l.system) continue;
      if (!l.unplaceable.empty()) {
        r.problems.push_back(where + " (floor " + from->name + "): " + l.unplaceable);
        continue;
      }
      // System headers and includes that could not be placed have already left the loop, so they
      // are not in this count.
      ++r.includes;
      std::string toFolder = Folder(l.rel);
      // The not-code list is asked first and wins even if a floor also lists the folder.
      const Floor* to = table.NotCode(l.rel) ? nullptr : table.FloorOf(toFolder);
      if (!to) {
        r.problems.push_back(where + " (floor " + from->name + "): reaches " + l.rel +
                             ", which is on no floor");
        continue;
      }
      if (table.May(*from, *to, l.rel)) continue;
      // Only the wording depends on this: the target either stands on the including floor,
      // directly or through others, or has no such tie to it.
      std::string how = table.Below(*from, *to) ? "which lies above floor " : "which is not below floor ";
      r.problems.push_back(where + ": reaches " + l.rel + " on floor " + to->name + ", " + how + from->name);
    }
  }
  return r;
}

}  // namespace layercheck
