#include "ui/UIManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/loop/Engine.h"
#include "ui/UIFirstWindow.h"
#include "ui/UINavigation.h"
#include "ui/widgets/Widgets.h"

namespace {

using Entry = std::pair<std::type_index, std::shared_ptr<UIBaseWindow>>;

// Window class -> its open window, in the order they were opened (the frame step follows it).
std::vector<Entry>& m_AllUIWindows() {
  static std::vector<Entry> windows;
  return windows;
}

}  // namespace

std::shared_ptr<UIBaseWindow> UIManager::Find(std::type_index type) {
  for (auto& [t, w] : m_AllUIWindows())
    if (t == type) return w;
  return nullptr;
}

std::vector<std::shared_ptr<UIBaseWindow>> UIManager::OpenWindows() {
  std::vector<std::shared_ptr<UIBaseWindow>> out;
  for (auto& e : m_AllUIWindows()) out.push_back(e.second);
  return out;
}

void UIManager::Register(std::type_index type, std::shared_ptr<UIBaseWindow> window) {
  for (auto& e : m_AllUIWindows())
    if (e.first == type) {
      e.second = std::move(window);
      return;
    }
  m_AllUIWindows().emplace_back(type, std::move(window));
}

bool UIManager::Attach(UIBaseWindow& window, const UIParams& uiParams, bool show) {
  try {
    UIManager* m = Instance();
    if (m && m->LayerManager) m->LayerManager->SetLayer(&window, window.Layer);
    if (window.WindowStatus == UIWindowStatus::Closed) window.OnOpen(uiParams);
    // A new window passes through Hide first: with show true the calls are OnOpen, Hide, Show.
    // OpenUIAsync leaves show false, registers the window and then shows it if asked.
    window.Hide();
    if (show) window.Show();
    return true;
  } catch (const std::exception& e) {
    eng::Log::Errorf("UIManager: opening {0} failed: {1}; closing it", window.TypeName(), e.what());
  } catch (...) {
    eng::Log::Errorf("UIManager: opening {0} failed; closing it", window.TypeName());
  }
  // Its screen goes with it now: listeners and components there may point at the window.
  try {
    // Guarded separately so that a throwing Close cannot keep the screen from being destroyed.
    window.Close();
  } catch (...) {
  }
  UILoader::DestroyUIWindow(&window);
  return false;
}

void UIManager::LogOpenFailed(std::string_view name) { eng::Log::Errorf("打开{0} 失败", name); }

void UIManager::CloseType(std::type_index type, const UIParams& uiParams) {
  auto window = Find(type);
  if (!window) return;
  window->Close(uiParams);
  UILoader::DestroyUIWindow(window.get());
  // Close may have changed the registry, so the entry is searched afresh; comparing the window too
  // spares a new one of the same class registered meanwhile.
  std::erase_if(m_AllUIWindows(), [&](const Entry& e) { return e.first == type && e.second == window; });
}

void UIManager::CloseUI(const std::shared_ptr<UIBaseWindow>& window, const UIParams& uiParams) {
  if (!window) return;
  const UIBaseWindow& w = *window;
  CloseType(typeid(w), uiParams);
}

void UIManager::Tick() {
  // A window opened or closed by another window's step changes the registry; the pass works on a
  // copy and skips windows closed meanwhile. The copy keeps its storage from frame to frame (a tick
  // inside a tick makes its own) and lets go of the windows once the pass ends.
  static std::vector<Entry> kept;
  static bool ticking = false;
  std::vector<Entry> own;
  std::vector<Entry>& pass = ticking ? own : kept;
  const bool outer = !ticking;
  ticking = true;
  struct Unwind {
    std::vector<Entry>& pass;
    bool outer;
    ~Unwind() {
      pass.clear();
      if (outer) ticking = false;
    }
  } unwind{pass, outer};
  pass.assign(m_AllUIWindows().begin(), m_AllUIWindows().end());
  for (auto& [type, window] : pass) {
    if (Find(type) != window) continue;
    try {
      window->OnUpdate();
    } catch (const std::exception& e) {
      eng::Log::Errorf("UIManager: {0}.OnUpdate failed: {1}", window->TypeName(), e.what());
      return;
    } catch (...) {
      eng::Log::Errorf("UIManager: {0}.OnUpdate failed", window->TypeName());
      return;
    }
  }
}

void UIManager::Awake() {
  RegisterWidgetComponents();
  UIRoot = node();
  LayerManager = node()->get<UILayerManager>();
  firstWindow = node()->get<UIFirstWindow>();
  if (!keptAcrossScenes) {
    keptAcrossScenes = true;
    eng::Engine::Get().KeepAcrossScenes(node());
  }
  if (firstWindow)
    firstWindow->OpenFirstPage();
  else
    eng::Log::Error("UIManager: the UI root has no first window");
}

void UIManager::ResetForTests() {
  while (!m_AllUIWindows().empty()) CloseType(m_AllUIWindows().front().first, {});
  UINavigation::ResetForTests();
  UILoader::ResetForTests();
  DestroyInstance();
  keptAcrossScenes = false;
  // Last, so that nodes destroyed by the steps above are flushed too.
  eng::Node::FlushDestroyed();
}
