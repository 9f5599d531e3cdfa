#include "wallet/UIGoalsWindow.h"

#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/WalletShared.h"

std::vector<UIFieldAttribute> UIGoalsView::FieldAttributes() {
  return {UI_FIELD(btn_Close, "go_GoalsPanel/btn_Close")};
}

void UIGoalsWindow::OnOpen(const UIParams&) {
  eng::Log::Info("UIGoalsWindow: opened; the goal rows come with the goals window");
  if (View && View->btn_Close)
    View->btn_Close->onClick.Add([] {
      wallet::PlaySound(GameAudio::ClosePop);
      UIManager::CloseUI<UIGoalsWindow>();
    });
}
