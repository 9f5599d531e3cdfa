/*
 * Picks the message by asking for reachability at call time, then hands it to the game context;
 * with no context, no toast appears.
 */
#include "app/RequestFailedToast.h"

#include "app/GameContext.h"
#include "audio_text/LocalizedString.h"
#include "engine/device/Device.h"

std::string RequestFailedText() {
  if (!eng::Network::Reachable()) return Localized("Request failed check the network");
  return Localized("No ad is available right now. Please try again later.");
}

void ShowRequestFailedToast() {
  if (auto* context = GameContext::GetOrCreate()) context->ShowToast(RequestFailedText());
}
