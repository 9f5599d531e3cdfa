#include "pages/GameModeWindow.h"

#include "engine/core/Input.h"
#include "ui/UINavigation.h"

void GameModeWindow::BackHome() {
  auto* nav = UINavigation::Get().CurNavigationController();
  if (!nav) return;
  // Only this window leaves; a stack whose top is something else stays as it is.
  if (dynamic_cast<GameModeWindow*>(nav->TopWindow().get()) == this) nav->Pop();
}

void GameModeWindow::OnBackKey() {
  eng::Button* b = SettingsButton();
  eng::Node* n = b ? b->node() : nullptr;
  if (!n || !b->interactable || !n->activeInHierarchy()) return;
  const eng::Rect r = n->localRect();
  // Pressed as a tap at its middle would press it, so whatever covers it keeps it.
  if (eng::Input::TapTarget(n->root(), n->canvasMatrix().apply({r.x + r.w / 2, r.y + r.h / 2})) != n) return;
  b->onClick.Invoke();
}

GameModeWindow* GameModeWindow::Current() {
  auto* nav = UINavigation::Get().CurNavigationController();
  return nav ? dynamic_cast<GameModeWindow*>(nav->TopWindow().get()) : nullptr;
}

void GameModeWindow::ListenToBackKey(eng::Owner owner) {
  eng::Input::Get().onBack.Add(
      [] {
        if (GameModeWindow* w = Current()) w->OnBackKey();
      },
      std::move(owner));
}
