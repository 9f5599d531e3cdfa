// layercheck: every #include of the source tree points to its own floor or one below it.
//   layercheck SOURCE-DIR      exit 0 when every include points down, 1 on any problem
#include <iostream>

#include "tools/layercheck/LayerCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layercheck SOURCE-DIR\n";
    return 2;
  }
  layercheck::Report r = layercheck::Check(argv[1], layercheck::TreeFloors());
  for (const std::string& p : r.problems) std::cout << "FAIL: " << p << '\n';
  if (!r.problems.empty()) {
    std::cout << "layercheck: " << r.problems.size() << " problem(s) in " << r.files << " files\n";
    return 1;
  }
  std::cout << "layercheck: " << r.files << " files, " << r.includes
            << " project includes, every one points down\n";
  return 0;
}
