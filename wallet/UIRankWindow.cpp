#include "wallet/UIRankWindow.h"

#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/WalletShared.h"

std::vector<UIFieldAttribute> UIRankView::FieldAttributes() {
  return {UI_FIELD(btn_Close, "go_RankPanel/btn_Close")};
}

void UIRankWindow::OnOpen(const UIParams&) {
  eng::Log::Info("UIRankWindow: opened; the rank rows come with the rank window");
  if (View && View->btn_Close)
    View->btn_Close->onClick.Add([] {
      wallet::PlaySound(GameAudio::ClosePop);
      UIManager::CloseUI<UIRankWindow>();
    });
}
