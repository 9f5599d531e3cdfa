/*
 * Finds the layer holders once, keeps handles to them and moves window roots under them; AttachTo
 * has to run before UIManager's Awake, which fetches this component from the same node.
 */
#include "ui/UILayerManager.h"

#include "engine/util/Log.h"

UILayerManager* UILayerManager::AttachTo(eng::Node* uiRoot) {
  if (!uiRoot) return nullptr;
  auto* m = uiRoot->getOrAdd<UILayerManager>();
  auto find = [uiRoot](const char* name) {
    eng::Node* n = uiRoot->find(name);
    if (!n) eng::Log::Errorf("UILayerManager: the UI root has no \"{0}\"", name);
    return n ? n->handle() : eng::NodeHandle();
  };
  // A name not found leaves an empty handle, and SetLayer then logs an error for that layer.
  m->NormalLayer = find(kNormalLayer);
  m->TipLayer = find(kTipLayer);
  m->WindowLayer = find(kWindowLayer);
  m->Window2Layer = find(kWindow2Layer);
  return m;
}

eng::Node* UILayerManager::Holder(UILayer layer) const {
  switch (layer) {
    case UILayer::Normal:
      return NormalLayer.get();
    case UILayer::Tip:
      return TipLayer.get();
    case UILayer::Window:
      return WindowLayer.get();
    case UILayer::Window2:
      return Window2Layer.get();
    case UILayer::None:
      break;
  }
  return nullptr;
}

void UILayerManager::SetLayer(UIBaseWindow* window, UILayer layer) {
  eng::Node* go = window ? window->UIGo() : nullptr;
  if (!go) return;
  if (layer != UILayer::None) {
    if (eng::Node* holder = Holder(layer))
      go->setParent(holder);
    else
      eng::Log::Errorf("UILayerManager: no holder for the layer of {0}", window->TypeName());
  }
  // Stretching comes after the move so the window fills its new parent; with None or a missing
  // holder it fills the parent it already has.
  go->stretchToParent();
  eng::Node::markChanged();
}
