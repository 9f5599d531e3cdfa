#include "pages/GameModeWindow.h"

#include "engine/core/Input.h"
#include "ui/UINavigation.h"

void GameModeWindow::BackHome() {
  auto* nav = UINavigation::Get().CurNavigationController();
  if (!nav) return;
  // Only this window leaves; a stack whose top is something else stays as it is.
  if (dynamic_cast<GameModeWindow*>(nav->TopWindow().get()) == this) nav->Pop();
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
