// langcheck: lays out every key of every language table in every label that shows it, headless, through
// the game's font chain, and checks the tables against keys.json and the code (LangCheck.h lists the
// issues). Exit code 0 when there is none.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "engine/util/Log.h"
#include "tools/langcheck/LangCheck.h"

namespace {

void Usage() {
  std::cerr << "usage: langcheck [--data DIR] [--source DIR] [--lang CODE]...\n"
               "  --data DIR     the data folder (default: the source tree's data/)\n"
               "  --source DIR   the source tree scanned for GetText(\"...\") (default: the source tree;\n"
               "                 \"\" skips the scan)\n"
               "  --lang CODE    check only this table (repeatable; default: all 41)\n"
               "  --show KEY     print how the key is laid out in each label (repeatable)\n";
}

}  // namespace

int main(int argc, char** argv) {
  langcheck::Options o;
  o.data = TM_SOURCE_DATA_DIR;
  o.source = TM_SOURCE_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      o.data = argv[++i];
    } else if (a == "--source" && i + 1 < argc) {
      o.source = argv[++i];
    } else if (a == "--lang" && i + 1 < argc) {
      o.langs.push_back(argv[++i]);
    } else if (a == "--show" && i + 1 < argc) {
      o.show.push_back(argv[++i]);
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else {
      Usage();
      return 1;
    }
  }
  // The engine's own lines (fonts, templates) are not the report.
  eng::Log::SetStderrLevel(eng::LogLevel::Error);
  auto t0 = std::chrono::steady_clock::now();
  langcheck::Report r = langcheck::Run(o);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto& l : r.layoutsShown) std::cout << l << "\n";
  std::map<std::string, int> byKind;
  for (auto& i : r.issues) {
    ++byKind[i.kind];
    std::cout << (i.lang.empty() ? "-" : i.lang) << ": " << i.kind << ": \"" << i.key << "\": " << i.detail
              << "\n";
  }
  std::printf("langcheck: %zu tables, %zu keys, %zu labels, %zu layouts in %.1f s: ", r.tables, r.keys,
              r.slots, r.layouts, s);
  if (r.ok()) {
    std::printf("PASS\n");
    return 0;
  }
  std::printf("%zu issues (", r.issues.size());
  bool first = true;
  for (auto& [kind, n] : byKind) std::printf("%s%s %d", first ? "" : ", ", kind.c_str(), n), first = false;
  std::printf(")\nFAIL\n");
  return 1;
}
