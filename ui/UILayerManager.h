#pragma once
#include "engine/core/Node.h"
#include "ui/UIBase.h"

// The four holders the windows are drawn in: Normal below Window below Window2 below Tip.
class UILayerManager : public eng::Component {
 public:
  static constexpr const char* kNormalLayer = "NormalLayer";
  static constexpr const char* kTipLayer = "TipLayer";
  static constexpr const char* kWindowLayer = "WindowLayer";
  static constexpr const char* kWindow2Layer = "Window2Layer";

  eng::NodeHandle NormalLayer;
  eng::NodeHandle TipLayer;
  eng::NodeHandle WindowLayer;
  eng::NodeHandle Window2Layer;

  // Adds the manager to the UI root and finds the holders among its children by name.
  static UILayerManager* AttachTo(eng::Node* uiRoot);

  eng::Node* Holder(UILayer layer) const;
  // Moves the window's root under the layer's holder (None: where it is) and makes it fill its parent.
  void SetLayer(UIBaseWindow* window, UILayer layer);
};
