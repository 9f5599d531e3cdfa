/*
 * Forwards the wallet's failed-ad message to the app's general request-failed toast.
 */
#include "wallet/WalletShared.h"

#include "app/RequestFailedToast.h"

namespace wallet {

void ShowAdFailedToast() { ShowRequestFailedToast(); }

}  // namespace wallet
