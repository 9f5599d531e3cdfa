/*
 * Moves windows through their closed, shown and hidden states and calls the matching hooks.
 * SetView connects the view and its root canvas first; Show and Hide then toggle that canvas,
 * while Open and Close call only their hooks. Repeating the current state does nothing.
 */
#include "ui/UIBase.h"

#include "engine/util/Log.h"

// The handle guards the raw canvas pointer, which would dangle once the root node is destroyed.
eng::Canvas* UIBaseWindow::RootCanvas() const { return rootHandle_ ? rootCanvas_ : nullptr; }

eng::Node* UIBaseWindow::UIGo() const { return BaseView ? BaseView->UIGo.get() : nullptr; }

void UIBaseWindow::Show() {
  if (WindowStatus == UIWindowStatus::Shown) return;
  WindowStatus = UIWindowStatus::Shown;
  if (auto* c = RootCanvas()) {
    c->enabled = true;
    c->node()->setAsLastSibling();
    eng::Node::markChanged();
  }
  OnShow();
}

void UIBaseWindow::Hide() {
  if (WindowStatus == UIWindowStatus::Hidden) return;
  WindowStatus = UIWindowStatus::Hidden;
  if (auto* c = RootCanvas()) {
    c->enabled = false;
    eng::Node::markChanged();
  }
  OnHide();
}

void UIBaseWindow::Close(const UIParams& uiParams) {
  if (WindowStatus == UIWindowStatus::Closed) return;
  WindowStatus = UIWindowStatus::Closed;
  OnClose(uiParams);
}

void UIBaseWindow::Open(const UIParams& uiParams) {
  // The status stays Closed here; Show is what changes it.
  if (WindowStatus == UIWindowStatus::Closed) OnOpen(uiParams);
}

void UIBaseWindow::SetView(std::shared_ptr<UIView> view) {
  BaseView = std::move(view);
  eng::Node* root = UIGo();
  // Show and hide switch the root canvas; a screen made without one gets a plain one that draws in
  // its layer's batch.
  rootCanvas_ = root ? root->getOrAdd<eng::Canvas>() : nullptr;
  rootHandle_ = root ? root->handle() : eng::NodeHandle();
  // The typed view must be attached before OnCreate, which may use it.
  AttachTypedView();
  OnCreate();
}

void LogWrongViewType(std::string_view window) {
  eng::Log::Errorf("{0}: its view is not of the window's view type", window);
}
