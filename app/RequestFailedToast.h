#pragma once
// The toast of a request that did not go through: a rewarded ad that did not pay out, or a deal, a
// tap or an opening that needs the network. Every mode raises it here, so all say the same:
//
//   ads->ShowRewarded("TileUndo", [](bool paid) { if (!paid) ShowRequestFailedToast(); });
//
// Its words follow the network's reachability at the moment it is raised: while the network is down
// it asks the player to check it; while it is up the network is not to blame, so it says no ad is
// available now. The text is in the player's language; the toast is GameContext's (3 s, a second one
// while it shows is dropped).
#include <string>

// The localized text the toast would show now.
std::string RequestFailedText();
void ShowRequestFailedToast();
