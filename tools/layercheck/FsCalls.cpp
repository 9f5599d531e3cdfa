// Finding file system calls that throw. The paths the game touches come from the profile, the
// options and replays, so any of them can be a loop of links, a folder that cannot be searched or
// a name too long: a throwing std::filesystem call there ends the game. The error_code overloads
// take one more argument, the std::error_code last, so a call passes when its last argument is a
// name the same file declares as an error_code.
#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/layercheck/LayerCheck.h"

namespace layercheck {
namespace {

// The calls and iterator types that have an error_code overload and throw without it.
const std::set<std::string, std::less<>> kThrowing = {
    "absolute",
    "canonical",
    "copy",
    "copy_file",
    "create_directories",
    "create_directory",
    "current_path",
    "directory_iterator",
    "equivalent",
    "exists",
    "file_size",
    "is_directory",
    "is_empty",
    "is_fifo",
    "is_other",
    "is_regular_file",
    "is_symlink",
    "last_write_time",
    "permissions",
    "read_symlink",
    "recursive_directory_iterator",
    "remove",
    "remove_all",
    "rename",
    "resize_file",
    "space",
    "status",
    "symlink_status",
    "temp_directory_path",
    "weakly_canonical",
    "create_symlink",
    "create_hard_link",
    "hard_link_count",
    "copy_symlink",
};

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments and the insides of literals blanked, newlines kept, so positions and
// line numbers stay those of the file.
std::string Blank(std::string_view src) {
  std::string out(src);
  std::size_t i = 0;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < src.size()) {
    if (src.compare(i, 2, "//") == 0) {
      std::size_t e = src.find('\n', i);
      if (e == std::string_view::npos) e = src.size();
      blank(i, e);
      i = e;
    } else if (src.compare(i, 2, "/*") == 0) {
      std::size_t e = src.find("*/", i + 2);
      e = e == std::string_view::npos ? src.size() : e + 2;
      blank(i, e);
      i = e;
    } else if (src[i] == 'R' && i + 1 < src.size() && src[i + 1] == '"' && (i == 0 || !IsIdent(src[i - 1]))) {
      std::size_t open = src.find('(', i + 2);
      if (open == std::string_view::npos) break;
      std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
      std::size_t e = src.find(close, open);
      e = e == std::string_view::npos ? src.size() : e + close.size();
      blank(i + 1, e);
      i = e;
    } else if (src[i] == '"' ||
               (src[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(src[i - 1]))))) {
      // A quote after a hex digit is a digit separator (1'000), not a character literal.
      const char q = src[i];
      std::size_t e = i + 1;
      while (e < src.size() && src[e] != q && src[e] != '\n') e += src[e] == '\\' ? 2 : 1;
      blank(i + 1, e);
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The top-level arguments of a call whose '(' stands at open, or nothing when it never closes.
std::optional<std::vector<std::string>> Arguments(const std::string& text, std::size_t open) {
  std::vector<std::string> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        if (args.size() == 1 && args[0].find_first_not_of(" \t\n") == std::string::npos) args.clear();
        return args;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back().push_back(c);
  }
  return std::nullopt;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\n");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::vector<FsCall> FindThrowingFsCalls(std::string_view source) {
  const std::string text = Blank(source);
  std::set<std::string> codes;
  static const std::regex kCode(R"(error_code\s*&?\s*([A-Za-z_]\w*))");
  for (std::sregex_iterator m(text.begin(), text.end(), kCode), end; m != end; ++m) codes.insert((*m)[1]);

  // fs::name( or std::filesystem::name(, and the iterator declared as `fs::directory_iterator it(`.
  static const std::regex kCall(
      R"((?:\bfs|\bstd\s*::\s*filesystem)\s*::\s*([a-z_]+)(?:\s+[A-Za-z_]\w*)?\s*\()");
  std::vector<FsCall> out;
  for (std::sregex_iterator m(text.begin(), text.end(), kCall), end; m != end; ++m) {
    const std::string name = (*m)[1];
    if (!kThrowing.count(name)) continue;
    const std::size_t at = static_cast<std::size_t>(m->position(0));
    const std::size_t open = at + static_cast<std::size_t>(m->length(0)) - 1;
    auto args = Arguments(text, open);
    // A call of no arguments: current_path() and temp_directory_path() throw, the iterators'
    // end value does not.
    const bool iterator = name.ends_with("directory_iterator");
    if (args && args->empty() && iterator) continue;
    if (args && !args->empty() && codes.count(Trim(args->back()))) continue;
    FsCall call;
    call.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    call.name = name;
    out.push_back(call);
  }
  return out;
}

}  // namespace layercheck
