/*
 * Holds the one shared list of sorting layer names and turns a name into its position there, which
 * BuildDrawList compares first when it orders batches.
 */
#include "engine/core/Canvas.h"

#include <algorithm>

namespace eng {

namespace {
std::vector<std::string>& layers() {
  static std::vector<std::string> l{"Default", "Normal", "Window", "Window2", "Tip"};
  return l;
}
}  // namespace

const std::vector<std::string>& SortingLayers() { return layers(); }
void SetSortingLayers(std::vector<std::string> names) { layers() = std::move(names); }
int SortingLayerIndex(const std::string& name) {
  auto& l = layers();
  auto it = std::find(l.begin(), l.end(), name);
  if (it == l.end()) it = std::find(l.begin(), l.end(), "Default");
  // A replaced list may lack "Default" too, or be empty; the index is then 0, the backmost layer.
  return it == l.end() ? 0 : static_cast<int>(it - l.begin());
}

}  // namespace eng
