#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/UIBase.h"

enum class TabType { Home = 0 };

// The page stack of one tab: the bottom page stays, pages pushed on it hide what lies below.
class UINavigationController {
 public:
  explicit UINavigationController(std::shared_ptr<UIBaseWindow> bottom);

  std::shared_ptr<UIBaseWindow> TopWindow() const;
  int Count() const { return static_cast<int>(_windows.size()); }
  const std::vector<std::shared_ptr<UIBaseWindow>>& Windows() const { return _windows; }

  // Shows window (on the stack when push) and hides the page that was on top.
  void Push(const std::shared_ptr<UIBaseWindow>& window, bool push = true);
  // Takes the top entry off without hiding or closing it, then shows window (on the stack when push).
  void Replace(const std::shared_ptr<UIBaseWindow>& window, bool push = true);
  // Takes the top page off, shows the one below and closes the popped one.
  void Pop();
  void Remove(const std::shared_ptr<UIBaseWindow>& window);

 private:
  std::vector<std::shared_ptr<UIBaseWindow>> _windows;
};

// One page stack per tab; the game has the home tab only.
class UINavigation {
 public:
  static UINavigation& Get();

  UINavigationController* CurNavigationController() const;
  TabType CurTab() const { return _curTab; }
  void InitTab(TabType tab);
  std::unique_ptr<UINavigationController> CreateUINavigationController(TabType tab);
  void SwitchTab(TabType tab);

  // Opens the home tab's bottom page, shown. The home page lies above the framework, so the scene
  // that offers it sets this before the UI starts.
  std::function<std::shared_ptr<UIBaseWindow>()> homePage;

  // Forgets every stack (tests).
  static void ResetForTests();

 private:
  std::vector<TabType> _tabs{TabType::Home};
  std::map<TabType, std::unique_ptr<UINavigationController>> _navigationControllers;
  TabType _curTab = TabType::Home;
};
