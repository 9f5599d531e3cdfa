#pragma once
// A text of the code in the player's language, the English text being its own key and fallback:
//
//   label->text = Localized("Claim");     // "Récupérer" in French, "Claim" without a translation
//
// tools/langcheck finds the string literals passed to Localized(...) and checks them against the key
// list, so pass the English text itself where it can be written out.
#include <string>

std::string Localized(const std::string& english);
