#include "ui/UIHomePageWindow.h"

#include "engine/util/Log.h"

void UIHomePageWindow::OnOpen(const UIParams&) {
  if (!View) return;
  auto report = [](eng::Button* b, const char* what) {
    if (b) b->onClick.Add([what] { eng::Log::Infof("home: {0} tapped", what); });
  };
  report(View->btn_Classic, "Classic");
  report(View->btn_Mystery, "Mystery");
  report(View->btn_setting, "settings");
}

void UIHomePageWindow::OnShow() {
  // The wallet overlay is asked to open on the first show of the run only.
  if (!walletOpened) walletOpened = true;
}
