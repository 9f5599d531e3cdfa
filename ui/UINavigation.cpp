/*
 * Keeps a stack of pages for each tab and shows or hides windows as pages come and go. The stacks
 * share ownership of their windows, apart from UIManager's registry of open ones; Pop is the one
 * step here that closes a window through it. The starting tab gets its stack from InitTab, which
 * needs homePage set by then, and callers then reach it through CurNavigationController.
 */
#include "ui/UINavigation.h"

#include <algorithm>

#include "engine/util/Log.h"
#include "ui/UIManager.h"

UINavigationController::UINavigationController(std::shared_ptr<UIBaseWindow> bottom) {
  if (bottom) _windows.push_back(std::move(bottom));
}

std::shared_ptr<UIBaseWindow> UINavigationController::TopWindow() const {
  return _windows.empty() ? nullptr : _windows.back();
}

void UINavigationController::Push(const std::shared_ptr<UIBaseWindow>& window, bool push) {
  if (!window) {
    eng::Log::Error("UINavigationController: no window to push");
    return;
  }
  // Read before the push: afterwards TopWindow would return the new page, and that one would be
  // hidden.
  auto top = TopWindow();
  // Pushing the page on top again would hide it under itself: it only shows.
  if (top == window) {
    window->Show();
    return;
  }
  // Without push the stack still ends in the page hidden below, so a later Pop takes that page,
  // not this window.
  if (push) _windows.push_back(window);
  window->Show();
  if (top) top->Hide();
}

void UINavigationController::Replace(const std::shared_ptr<UIBaseWindow>& window, bool push) {
  if (!_windows.empty()) _windows.pop_back();
  if (!window) {
    eng::Log::Error("UINavigationController: no window to put on top");
    return;
  }
  if (push) _windows.push_back(window);
  window->Show();
}

void UINavigationController::Pop() {
  // The bottom page is the tab itself; nothing lies below it to go back to.
  if (_windows.size() < 2) {
    eng::Log::Warn("UINavigationController: the bottom page stays");
    return;
  }
  // This reference keeps the window alive past pop_back, so it can be closed after the page below
  // is shown.
  auto popped = _windows.back();
  _windows.pop_back();
  _windows.back()->Show();
  UIManager::CloseUI(popped);
}

void UINavigationController::Remove(const std::shared_ptr<UIBaseWindow>& window) {
  // Drops every entry of the window, without hiding it or showing the page below.
  std::erase(_windows, window);
}

UINavigation& UINavigation::Get() {
  static UINavigation nav;
  return nav;
}

UINavigationController* UINavigation::CurNavigationController() const {
  auto it = _navigationControllers.find(_curTab);
  return it == _navigationControllers.end() ? nullptr : it->second.get();
}

void UINavigation::InitTab(TabType tab) {
  _curTab = tab;
  if (_navigationControllers.count(tab)) {
    eng::Log::Error("UINavigation: the tab has its stack already");
    return;
  }
  if (auto c = CreateUINavigationController(tab)) _navigationControllers[tab] = std::move(c);
}

std::unique_ptr<UINavigationController> UINavigation::CreateUINavigationController(TabType tab) {
  if (tab != TabType::Home) return nullptr;
  if (!homePage) {
    eng::Log::Error("UINavigation: the home tab has no page");
    return nullptr;
  }
  return std::make_unique<UINavigationController>(homePage());
}

void UINavigation::SwitchTab(TabType tab) {
  if (tab == _curTab) return;
  // Must precede the change of _curTab, by which CurNavigationController finds the stack.
  if (auto* cur = CurNavigationController())
    if (auto top = cur->TopWindow()) top->Hide();
  _curTab = tab;
  if (!_navigationControllers.count(tab))
    if (auto c = CreateUINavigationController(tab)) _navigationControllers[tab] = std::move(c);
}

void UINavigation::ResetForTests() {
  auto& nav = Get();
  nav._navigationControllers.clear();
  nav._curTab = TabType::Home;
}
