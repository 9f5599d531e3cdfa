#include "wallet/WalletShared.h"

#include "app/GameContext.h"
#include "audio_text/LocalizedString.h"
#include "engine/tween/Tween.h"

namespace wallet {

void ShowAdFailedToast() {
  if (auto* context = GameContext::GetOrCreate())
    context->ShowToast(Localized("Request failed check the network"));
}

void PopIn(eng::Node* popup) {
  if (!popup) return;
  popup->setActive(true);
  for (auto& c : popup->children()) {
    const std::string& name = c->name();
    if (name.size() < 5 || name.compare(name.size() - 5, 5, "Panel") != 0) continue;
    c->rt.scale = {0.5f, 0.5f};
    eng::tween::Scale(c.get(), 1.f, 0.3f).SetEase(eng::EaseType::OutBack);
  }
  eng::Node::markChanged();
}

}  // namespace wallet
