#pragma once
// What the player sees when a window's screen cannot be built (its template missing, unreadable or no
// screen): a plain full-screen panel over everything, saying so, with one way on. The button goes to
// the home page; when the home page is what cannot be built, it quits instead. The reason in full is
// in the log; the panel is built from code, so it needs no file that may itself be damaged.
#include <string>

namespace eng {
class Node;
}

namespace UIErrorScreen {

// Shows the panel with message (or puts message on the one shown).
void Show(const std::string& message);
// The panel when shown, else none.
eng::Node* Shown();

}  // namespace UIErrorScreen
