// Reading #include directives the way the preprocessor does (translation phases 2 and 3, then the
// directive): a check that read raw lines would miss `# include`, a directive continued with a
// backslash or one with a comment between `#` and `include`.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "tools/layercheck/LayerCheck.h"

namespace layercheck {
namespace {

// A line as the preprocessor sees it, with the physical line of each of its characters.
struct Logical {
  std::string text;
  std::vector<int> lines;
  void Put(char c, int line) {
    text.push_back(c);
    lines.push_back(line);
  }
};

struct Spliced {
  std::string text;
  std::vector<int> lines;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Phase 2: a backslash before the end of a line joins it to the next; GCC and clang allow blanks
// between the two. \r\n and a lone \r end a line too.
Spliced Splice(std::string_view src) {
  Spliced out;
  int line = 1;
  for (std::size_t i = 0; i < src.size(); ++i) {
    char c = src[i];
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < src.size() && IsBlank(src[j])) ++j;
      if (j < src.size() && (src[j] == '\n' || src[j] == '\r')) {
        if (src[j] == '\r' && j + 1 < src.size() && src[j + 1] == '\n') ++j;
        i = j;
        ++line;
        continue;
      }
    }
    if (c == '\r') {
      if (i + 1 < src.size() && src[i + 1] == '\n') continue;
      c = '\n';
    }
    out.text.push_back(c);
    out.lines.push_back(line);
    if (c == '\n') ++line;
  }
  return out;
}

// The identifier (or number) that ends s, which decides what a following quote opens.
std::string_view TrailingIdent(const std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && IsIdent(s[n - 1])) --n;
  return std::string_view(s).substr(n);
}

// The part of a directive before its header name: blanks, `#` or its digraph `%:`, blanks, the
// keyword, blanks. Returns where the last blanks end, or npos when text starts no such directive.
// C++17 dropped trigraphs, so `??=` starts nothing.
std::size_t DirectiveNameStart(const std::string& text) {
  std::size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  if (text.compare(p, 1, "#") == 0)
    p += 1;
  else if (text.compare(p, 2, "%:") == 0)
    p += 2;
  else
    return std::string::npos;
  while (p < text.size() && IsBlank(text[p])) ++p;
  std::size_t k = p;
  while (k < text.size() && IsIdent(text[k])) ++k;
  std::string_view word = std::string_view(text).substr(p, k - p);
  if (word != "include" && word != "include_next" && word != "import") return std::string::npos;
  while (k < text.size() && IsBlank(text[k])) ++k;
  return k;
}

// Phase 3: comments become one blank (a block comment may join lines), and literals are copied
// whole so that a quote or slash inside them opens nothing. A header name right after an include
// keyword is copied verbatim, as the preprocessor reads it: <a//b.h> holds no comment.
std::vector<Logical> LogicalLines(const Spliced& s) {
  std::vector<Logical> out(1);
  const std::string& t = s.text;
  auto at = [&](std::size_t i) { return s.lines[i]; };
  std::size_t i = 0;
  auto copyUntil = [&](char close, bool escapes) {
    // Copies the opening character and everything up to the closing one or the end of the line.
    out.back().Put(t[i], at(i));
    ++i;
    while (i < t.size() && t[i] != '\n') {
      char c = t[i];
      out.back().Put(c, at(i));
      ++i;
      if (escapes && c == '\\' && i < t.size() && t[i] != '\n') {
        out.back().Put(t[i], at(i));
        ++i;
      } else if (c == close) {
        return;
      }
    }
  };
  while (i < t.size()) {
    char c = t[i];
    Logical& cur = out.back();
    if (c == '\n') {
      out.emplace_back();
      ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      cur.Put(' ', at(i));
      std::size_t end = t.find("*/", i + 2);
      i = end == std::string::npos ? t.size() : end + 2;
    } else if ((c == '<' || c == '"') && DirectiveNameStart(cur.text) == cur.text.size()) {
      copyUntil(c == '<' ? '>' : '"', false);
    } else if (c == '"') {
      std::string_view prefix = TrailingIdent(cur.text);
      bool raw = prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR";
      std::size_t open = raw ? t.find('(', i + 1) : std::string::npos;
      if (raw && open != std::string::npos) {
        // R"delim( ... )delim" may run over many lines; they stay in this logical line.
        std::string close = ")" + t.substr(i + 1, open - i - 1) + "\"";
        std::size_t end = t.find(close, open);
        end = end == std::string::npos ? t.size() : end + close.size();
        for (; i < end; ++i) cur.Put(t[i], at(i));
      } else {
        copyUntil('"', true);
      }
    } else if (c == '\'') {
      // After a digit or a name the quote is a digit separator (1'000), unless the name is an
      // encoding prefix (u8'a').
      std::string_view prefix = TrailingIdent(cur.text);
      if (prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L") {
        copyUntil('\'', true);
      } else {
        cur.Put(c, at(i));
        ++i;
      }
    } else {
      cur.Put(c, at(i));
      ++i;
    }
  }
  return out;
}

}  // namespace

std::vector<Include> FindIncludes(std::string_view text) {
  std::vector<Include> found;
  for (const Logical& l : LogicalLines(Splice(text))) {
    std::size_t p = DirectiveNameStart(l.text);
    if (p == std::string::npos) continue;
    Include inc;
    std::size_t hash = l.text.find_first_not_of(" \t\f\v");
    inc.line = l.lines[hash];
    char open = p < l.text.size() ? l.text[p] : '\0';
    std::size_t close = std::string::npos;
    if (open == '"' || open == '<') close = l.text.find(open == '"' ? '"' : '>', p + 1);
    if (close == std::string::npos) {
      std::size_t end = l.text.find_last_not_of(" \t\f\v");
      inc.computed = true;
      inc.name = end == std::string::npos || end < p ? "" : l.text.substr(p, end + 1 - p);
    } else {
      inc.angle = open == '<';
      inc.name = l.text.substr(p + 1, close - p - 1);
    }
    found.push_back(std::move(inc));
  }
  return found;
}

}  // namespace layercheck
