#include "ui/pages/GameModeWindow.h"

#include "ui/UINavigation.h"

void GameModeWindow::BackHome() {
  auto* nav = UINavigation::Get().CurNavigationController();
  if (!nav) return;
  // Only this window leaves; a stack whose top is something else stays as it is.
  if (dynamic_cast<GameModeWindow*>(nav->TopWindow().get()) == this) nav->Pop();
}
