#pragma once
// Opens an in-window pop-up: shows it, declares what the back key does to it while it shows, and grows
// its card in from half size, the panel motion of PopupAnimation's open without its fade and backdrop.
//
//   PopIn(View->go_PropPop, eng::BackKey::Press({View->btn_ClosePropPop}), "go_PropPanel");  // by name
//   PopIn(View->go_Clear12Pop, eng::BackKey::Swallow());   // every child named "...Panel"
//
// The pop-up is a modal (engine/core/Modal.h) until it is hidden: the back key goes to it and the
// focus ring stays in it. The card scales 0.5 -> 1 in 0.3 s (out-back); the tween is the card's, so it
// dies with it. A null pop-up is ignored; a pop-up without the card is only shown.
#include <string_view>

#include "engine/core/Modal.h"

void PopIn(eng::Node* popup, eng::BackKey back, std::string_view panel = {});
