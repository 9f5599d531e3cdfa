#include "wallet/WalletShared.h"

#include "app/GameContext.h"
#include "audio_text/LocalizedString.h"

namespace wallet {

void ShowAdFailedToast() {
  if (auto* context = GameContext::GetOrCreate())
    context->ShowToast(Localized("Request failed check the network"));
}

}  // namespace wallet
