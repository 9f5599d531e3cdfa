#pragma once
// The floor check: every #include of the tree's C++ files names a header of its own floor or of one
// below it (docs/ARCHITECTURE.md), however the include is spelled.
//
//   layercheck::Report r = layercheck::Check(sourceDir, layercheck::TreeFloors());
//   for (auto& p : r.problems) std::cout << p << '\n';   // none: every include points down
//
// The files come from walking the tree (.h .hpp .inl .cpp .cc ... files; dot-folders, build/, CMake
// binary folders and the not-code folders skipped), so neither git nor a configured build is needed.
// A directive is read as the preprocessor reads it: continued lines joined, comments gone, `#` (or
// `%:`) with any blanks around it, include, include_next or import, then a quoted or angle header
// name. A quoted name is looked up beside the including file, then at the root (the one include
// folder of the build); an angle name at the root. Symbolic links are followed to the file they
// name. A name found nowhere is a system header (<vector>, <SDL2/SDL.h>) unless it is written
// relative or starts with a folder of the tree's root or of the floors table: then it is a project
// header that cannot be placed.
//
// Problems, each naming file:line, the include and the floors: an include above or beside its
// floor; a file in a folder no floor holds; an include that cannot be placed (no such file, a file in
// no floor, outside the tree, absolute, or a computed `#include MACRO`); a tree with no C++ file.
// Nothing throws: an unreadable file or folder is a problem too.
//
// The same walk refuses, outside tests/, every std::filesystem call that throws (see FsCalls.cpp):
// each call of a function with an error_code overload must pass one.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layercheck {

// One floor: the folders it holds (exact, relative to the root; a subfolder is a folder of its own)
// and what it may include besides itself.
struct Floor {
  std::string name;
  std::vector<std::string> folders;
  std::vector<std::string> below;  // floors directly below; the floors below them follow
  std::vector<std::string> files;  // single headers of a floor not below it
};

struct Floors {
  std::vector<Floor> floors;
  // Folders the check does not walk and no floor may include from: the test fixtures, which break
  // the floors on purpose.
  std::vector<std::string> notCode;
};

// The floors of this source tree.
const Floors& TreeFloors();

struct Report {
  int files = 0;
  int includes = 0;  // project includes placed and checked
  std::vector<std::string> problems;
};

Report Check(const std::filesystem::path& root, const Floors& floors);

// One #include directive as the preprocessor sees it. computed: no quoted or angle name follows
// (`#include HEADER`); name then holds the rest of the line.
struct Include {
  int line = 0;  // where its `#` stands
  bool angle = false;
  bool computed = false;
  std::string name;
};

std::vector<Include> FindIncludes(std::string_view text);

// A std::filesystem call (fs:: or std::filesystem::) of a function with an error_code overload
// whose last argument is no std::error_code declared in the same text: it throws on a bad path.
struct FsCall {
  int line = 0;
  std::string name;
};

std::vector<FsCall> FindThrowingFsCalls(std::string_view text);

}  // namespace layercheck
