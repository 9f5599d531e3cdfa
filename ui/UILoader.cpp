/*
 * Finds or creates the screen object for a window and ties it to the window's view.
 * ScreenFromCache tries a registered scene object first and then a stored template; when it asks
 * for a load, ScreenFromResource or LoadTemplateAsync fetches the template and stores it under the
 * screen name for next time. Finish takes the resulting screen, gives the view to the window and
 * fills the view's fields. The two maps are shared by all loads and filled as screens are
 * registered or loaded.
 */
#include "ui/UILoader.h"

#include <map>

#include "audio_text/LanguageManager.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"
#include "foundation/AsyncPrefabLoader.h"
#include "foundation/ResourcePaths.h"
#include "ui/UIErrorScreen.h"

namespace {

// Screen name -> a screen object already in the scene.
std::map<std::string, eng::NodeHandle>& s_CacheUIPrefabs() {
  static std::map<std::string, eng::NodeHandle> m;
  return m;
}

// Screen name -> its loaded template.
std::map<std::string, std::shared_ptr<const eng::Template>>& s_UIPrefabs() {
  static std::map<std::string, std::shared_ptr<const eng::Template>> m;
  return m;
}

eng::Node* instantiate(const eng::Template& t) {
  return eng::Templates::Instantiate(t, eng::Engine::Get().root());
}

// A missing child or component is logged and skipped, so one bad field does not stop the rest from
// being bound, and Finish still succeeds.
void bindFields(UIBaseWindow& window, UIView& view, eng::Node* root) {
  for (auto& f : view.FieldAttributes()) {
    eng::Node* child = root->find(f.path);
    if (!child) {
      eng::Log::Errorf("{0}: field {1}: no child \"{2}\"", window.TypeName(), f.field, f.path);
      continue;
    }
    if (!f.assign(child))
      eng::Log::Errorf("{0}: field {1}: \"{2}\" has no {3}", window.TypeName(), f.field, f.path, f.kind);
  }
}

}  // namespace

bool UILoader::CheckName(std::string_view name) {
  // The length test comes first because size() - 6 would wrap around for a shorter name. "Window"
  // alone passes.
  if (name.size() >= 6 && name.substr(name.size() - 6) == "Window") return true;
  eng::Log::Error("UI必须以Window作为结尾");
  return false;
}

void UILoader::LogNoAttribute(std::string_view name) { eng::Log::Errorf("{0}不包含UIViewAttribute", name); }

void UILoader::LogCreateError(std::string_view name) { eng::Log::Errorf("{0} Create Error", name); }

// needsLoad becomes true only when neither map can serve the name. Once a stored template has been
// used it stays false, whatever instantiating gave.
eng::Node* UILoader::ScreenFromCache(const std::string& name, bool* needsLoad) {
  *needsLoad = false;
  auto& cached = s_CacheUIPrefabs();
  if (auto it = cached.find(name); it != cached.end()) {
    if (eng::Node* n = it->second.get()) return n;
    cached.erase(it);  // destroyed with its window: fall back to the template
  }
  auto& prefabs = s_UIPrefabs();
  if (auto it = prefabs.find(name); it != prefabs.end()) return instantiate(*it->second);
  *needsLoad = true;
  return nullptr;
}

// A path without a resource key and a failed load both give null and store nothing, so a later
// call tries again.
eng::Node* UILoader::ScreenFromResource(const std::string& name, const UIView& view) {
  auto key = ToResourceKey(view.PrefabPath());
  auto t = key ? eng::Templates::Load(*key) : nullptr;
  if (!t) return nullptr;
  s_UIPrefabs()[name] = t;
  return instantiate(*t);
}

void UILoader::LoadTemplateAsync(const std::string& name, const UIView& view,
                                 std::function<void(eng::Node*)> done) {
  // The name is captured by value because the callback may run after the caller's string is gone.
  AsyncPrefabLoader::GetOrCreate()->LoadAsync(
      view.PrefabPath(), [name, done = std::move(done)](const AsyncPrefabLoader::Prefab& t) {
        if (!t) return done(nullptr);
        // Another window of this type may have stored it meanwhile; the first one stays.
        done(instantiate(*s_UIPrefabs().emplace(name, t).first->second));
      });
}

// A null screen is accepted: the window still receives its view, with an empty handle, and the
// missing root is reported afterwards.
bool UILoader::Finish(UIBaseWindow& window, std::shared_ptr<UIView> view, eng::Node* screen) {
  view->UIGo = screen ? screen->handle() : eng::NodeHandle();
  // Taken before the move empties view. The later uses of v rely on the window keeping the view
  // alive.
  UIView& v = *view;
  try {
    window.SetView(std::move(view));
  } catch (const std::exception& e) {
    eng::Log::Errorf("{0}: creating the window failed: {1}", window.TypeName(), e.what());
    eng::Node::Destroy(screen);
    return false;
  }
  eng::Node* root = v.UIGo.get();
  if (!root) {
    eng::Log::Errorf("{0} prefab Load Error", window.TypeName());
    // Never a black screen: the player is told, and given a way on.
    UIErrorScreen::Show(eng::Log::Format(
        LanguageManager::GetText("This screen cannot be shown: {0} is missing or damaged."), v.PrefabPath()));
    return false;
  }
  bindFields(window, v, root);
  return true;
}

// Does nothing for a null window or one whose screen object is gone.
void UILoader::DestroyUIWindow(UIBaseWindow* window) {
  if (eng::Node* go = window ? window->UIGo() : nullptr) eng::Node::Destroy(go);
}

void UILoader::RegisterCachedPrefabs(const std::vector<std::pair<std::string, eng::Node*>>& prefabs) {
  for (auto& [name, node] : prefabs) {
    if (!node) continue;
    // Registering a name again replaces the earlier object; null nodes are skipped.
    s_CacheUIPrefabs()[name] = node->handle();
    if (auto* c = node->get<eng::Canvas>()) c->enabled = false;
  }
}

// Empties the maps only; screen objects in the scene are not destroyed.
void UILoader::ResetForTests() {
  s_CacheUIPrefabs().clear();
  s_UIPrefabs().clear();
}
