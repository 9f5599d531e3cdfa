#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "ui/UIBase.h"

// Builds windows: checks the class's declarations, creates the window and its view, instantiates the
// screen (a template is loaded once per run and kept) and binds the view's fields.
class UILoader {
 public:
  template <class T>
  static std::shared_ptr<T> LoadUIWindow();
  template <class T>
  static void LoadUIWindowAsync(std::function<void(std::shared_ptr<T>)> completion);
  static void DestroyUIWindow(UIBaseWindow* window);
  // Screens already present in the scene, used as they are instead of a new instance.
  static void RegisterCachedPrefabs(const std::vector<std::pair<std::string, eng::Node*>>& prefabs);

  // Forgets the loaded templates and registered screens (tests).
  static void ResetForTests();

 private:
  template <class T>
  static std::shared_ptr<T> Create(std::shared_ptr<UIView>& view);
  static bool CheckName(std::string_view name);
  static void LogNoAttribute(std::string_view name);
  static void LogCreateError(std::string_view name);
  // A registered screen, else an instance of the kept template, else none (needsLoad: not kept yet).
  static eng::Node* ScreenFromCache(const std::string& name, bool* needsLoad);
  static eng::Node* ScreenFromResource(const std::string& name, const UIView& view);
  static void LoadTemplateAsync(const std::string& name, const UIView& view,
                                std::function<void(eng::Node*)> done);
  // SetView, then the fields; false when there is no screen object.
  static bool Finish(UIBaseWindow& window, std::shared_ptr<UIView> view, eng::Node* screen);
};

template <class T>
std::shared_ptr<T> UILoader::Create(std::shared_ptr<UIView>& view) {
  static_assert(std::is_base_of_v<UIBaseWindow, T>, "a window derives from UIBaseWindow");
  static_assert(std::is_same_v<typename T::Self, T>, "declare the window with TM_UI_WINDOW(ItsName)");
  if (!CheckName(T::kTypeName)) return nullptr;
  if constexpr (!requires {
                  { T::ViewAttribute() } -> std::convertible_to<UIViewAttribute>;
                }) {
    LogNoAttribute(T::kTypeName);
    return nullptr;
  } else {
    UIViewAttribute attr = T::ViewAttribute();
    auto window = std::make_shared<T>();
    window->WindowStatus = UIWindowStatus::Closed;
    window->Layer = attr.Layer;
    try {
      view = attr.UIViewType ? attr.UIViewType() : nullptr;
    } catch (const std::exception&) {
      view = nullptr;
    }
    if (!view) {
      LogCreateError(T::kTypeName);
      return nullptr;
    }
    return window;
  }
}

template <class T>
std::shared_ptr<T> UILoader::LoadUIWindow() {
  std::shared_ptr<UIView> view;
  auto window = Create<T>(view);
  if (!window) return nullptr;
  const std::string name(T::kTypeName);
  bool needsLoad = false;
  eng::Node* screen = ScreenFromCache(name, &needsLoad);
  if (!screen && needsLoad) screen = ScreenFromResource(name, *view);
  if (!Finish(*window, std::move(view), screen)) return nullptr;
  return window;
}

template <class T>
void UILoader::LoadUIWindowAsync(std::function<void(std::shared_ptr<T>)> completion) {
  std::shared_ptr<UIView> view;
  auto window = Create<T>(view);
  auto give = [completion](std::shared_ptr<T> w) {
    if (completion) completion(std::move(w));
  };
  if (!window) return give(nullptr);
  const std::string name(T::kTypeName);
  bool needsLoad = false;
  eng::Node* screen = ScreenFromCache(name, &needsLoad);
  if (!needsLoad) return give(Finish(*window, view, screen) ? window : nullptr);
  LoadTemplateAsync(name, *view, [window, view, give](eng::Node* loaded) {
    give(Finish(*window, view, loaded) ? window : nullptr);
  });
}
