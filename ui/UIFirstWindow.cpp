/*
 * Starts page navigation by selecting the Home tab through UINavigation.
 */
#include "ui/UIFirstWindow.h"

#include "ui/UINavigation.h"

void UIFirstWindow::OpenFirstPage() { UINavigation::Get().InitTab(TabType::Home); }
