#pragma once
// Opens an in-window pop-up: shows it and grows its card in from half size, the panel motion of
// PopupAnimation's open without its fade and backdrop.
//
//   PopIn(View->go_PropPop, "go_PropPanel");   // the card by name
//   PopIn(View->go_Revive);                    // every child named "...Panel"
//
// The card scales 0.5 -> 1 in 0.3 s (out-back); the tween is the card's, so it dies with it. A null
// pop-up is ignored; a pop-up without the card is only shown.
#include <string_view>

#include "engine/core/Node.h"

void PopIn(eng::Node* popup, std::string_view panel = {});
