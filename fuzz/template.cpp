// Screen templates: loaded by key (so a template may name itself) and built into a node tree.
#include "engine/core/Template.h"

#include "FuzzSupport.h"
#include "engine/core/Node.h"

namespace {
void Init() {}
void Run(std::string_view text) {
  fuzz::Write("UIPrefab/Fuzz.json", text);
  eng::Templates::ClearCache();
  if (auto t = eng::Templates::Load("UIPrefab/Fuzz")) {
    eng::Node root("Root");
    eng::Templates::Instantiate(*t, &root);
    if (root.childCount() != 1) abort();
  }
  eng::Node::FlushDestroyed();
}
}  // namespace

TM_FUZZ_HARNESS(Init, Run)
