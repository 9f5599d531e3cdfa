#pragma once
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/util/Log.h"
#include "foundation/MonoSingleton.h"
#include "ui/UIBase.h"
#include "ui/UILayerManager.h"
#include "ui/UILoader.h"

class UIFirstWindow;

// Opens, shows, hides and closes the windows, at most one open window per window class, and steps
// every open window each frame. Lives on the UI root; its start opens the first page.
class UIManager : public MonoSingleton<UIManager> {
 public:
  static constexpr const char* kNodeName = "UIRoot";

  eng::Node* UIRoot = nullptr;
  UILayerManager* LayerManager = nullptr;
  UIFirstWindow* firstWindow = nullptr;
  inline static bool keptAcrossScenes = false;

  // The open window of T shown (show) or hidden; else a new one, opened with uiParams. None on failure.
  template <class T>
  static std::shared_ptr<T> OpenUI(const UIParams& uiParams = {}, bool show = true);
  // As OpenUI, with the screen loaded asynchronously; callback gets the window or none.
  template <class T>
  static void OpenUIAsync(std::function<void(std::shared_ptr<T>)> callback, UIParams uiParams = {},
                          bool show = true);
  // The open window of T; when none, one opened with the parameter true and shown.
  template <class T>
  static std::shared_ptr<T> GetUI();
  template <class T>
  static void ShowUI();
  template <class T>
  static void HideUI();
  template <class T>
  static void CloseUI(const UIParams& uiParams = {});
  // Closes the open window of the given window's class.
  static void CloseUI(const std::shared_ptr<UIBaseWindow>& window, const UIParams& uiParams = {});

  static std::shared_ptr<UIBaseWindow> Find(std::type_index type);
  // The open windows, in the order they were opened.
  static std::vector<std::shared_ptr<UIBaseWindow>> OpenWindows();

  // OnUpdate of every open window; an exception ends this frame's pass.
  void Tick();
  void Update(float) override { Tick(); }
  bool WantsUpdate() const override { return true; }

  // Closes every window and forgets the manager, its root, the navigation and the loader caches (tests).
  static void ResetForTests();

 protected:
  void Awake() override;

 private:
  static void CloseType(std::type_index type, const UIParams& uiParams);
  static void Register(std::type_index type, std::shared_ptr<UIBaseWindow> window);
  // Into its layer, OnOpen when still closed, then hidden (and shown when show is true). When any of
  // it throws, the window is closed and its screen destroyed, and the answer is false.
  static bool Attach(UIBaseWindow& window, const UIParams& uiParams, bool show = false);
  static void LogOpenFailed(std::string_view name);
};

template <class T>
std::shared_ptr<T> UIManager::OpenUI(const UIParams& uiParams, bool show) {
  if (auto open = Find(typeid(T))) {
    if (show)
      open->Show();
    else
      open->Hide();
    return std::static_pointer_cast<T>(open);
  }
  std::shared_ptr<T> window = UILoader::LoadUIWindow<T>();
  if (!window) {
    LogOpenFailed(T::kTypeName);
    return nullptr;
  }
  if (!Attach(*window, uiParams, show)) {
    LogOpenFailed(T::kTypeName);
    return nullptr;
  }
  Register(typeid(T), window);
  return window;
}

template <class T>
void UIManager::OpenUIAsync(std::function<void(std::shared_ptr<T>)> callback, UIParams uiParams, bool show) {
  auto give = [callback = std::move(callback)](std::shared_ptr<T> w) {
    if (callback) callback(std::move(w));
  };
  auto showOrHide = [show](UIBaseWindow& w) {
    if (show)
      w.Show();
    else
      w.Hide();
  };
  if (auto open = Find(typeid(T))) {
    showOrHide(*open);
    return give(std::static_pointer_cast<T>(open));
  }
  UILoader::LoadUIWindowAsync<T>(
      [give, showOrHide, uiParams = std::move(uiParams)](std::shared_ptr<T> window) {
        if (!window) {
          LogOpenFailed(T::kTypeName);
          return give(nullptr);
        }
        // Opened at once while this one loaded: one window per class, so the late one is dropped.
        if (auto open = Find(typeid(T))) {
          UILoader::DestroyUIWindow(window.get());
          showOrHide(*open);
          return give(std::static_pointer_cast<T>(open));
        }
        if (!Attach(*window, uiParams)) {
          LogOpenFailed(T::kTypeName);
          return give(nullptr);
        }
        Register(typeid(T), window);
        showOrHide(*window);
        if (eng::Node* go = window->UIGo()) go->setLocalPosition({5000, 0});
        give(window);
      });
}

template <class T>
std::shared_ptr<T> UIManager::GetUI() {
  if (auto open = Find(typeid(T))) return std::static_pointer_cast<T>(open);
  return OpenUI<T>(true, true);
}

template <class T>
void UIManager::ShowUI() {
  auto w = Find(typeid(T));
  if (!w) w = OpenUI<T>(true, true);
  if (w) w->Show();
}

template <class T>
void UIManager::HideUI() {
  auto w = Find(typeid(T));
  if (!w) w = OpenUI<T>(false, true);
  if (w) w->Hide();
}

template <class T>
void UIManager::CloseUI(const UIParams& uiParams) {
  CloseType(typeid(T), uiParams);
}
